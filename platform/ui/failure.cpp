#include "ui/failure.h"

#include "doc/doc.h"
#include "jet/jet.h"
#include "os/os.h"
#include "text/text.h"
#include "ui/ui.h"
#include "xl/error.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace ui {

namespace {

// Lines of multi-line messages end in a line feed and a carriage return.
constexpr std::string_view kBreak = "\n\r";

// The layer a failure comes from: it decides what the thing concerned is
// called.
enum class Layer { database, workbook, document, file };

Layer layer_of(const std::exception& e) {
    if (dynamic_cast<const jet::Error*>(&e)) return Layer::database;
    if (dynamic_cast<const xl::Error*>(&e)) return Layer::workbook;
    if (dynamic_cast<const doc::Error*>(&e)) return Layer::document;
    return Layer::file;
}

// A known kind of failure: the layer it comes from (none: any), a piece of
// the layer's text that shows it, and the sentence told, "{}" standing for
// the thing concerned and "{q}" for the text the layer quoted.
struct Known {
    std::optional<Layer> layer;
    std::string_view marker;
    std::string_view sentence;
};

constexpr std::string_view kBusy = "{}正被其他程序使用，请稍后再试。";
constexpr std::string_view kReadOnly = "{}是只读的，不能写入，请检查文件及其文件夹的权限。";
constexpr std::string_view kDiskFull = "写入{}时磁盘已满，请腾出磁盘空间后再试。";
constexpr std::string_view kDiskError = "读写{}时磁盘出错，请检查磁盘后再试。";
constexpr std::string_view kDamagedDatabase = "{}已损坏，无法打开。";
constexpr std::string_view kDamagedWorkbook = "{}已损坏或不是 Excel 工作簿，无法打开。";
constexpr std::string_view kDamagedDocument = "{}已损坏或不是 Word 文档，无法打开。";

// In order: the first match tells.
constexpr Known kKnown[] = {
    {std::nullopt, "database is locked", kBusy},
    {std::nullopt, "database table is locked", kBusy},
    {std::nullopt, "the file is in use", kBusy},
    {std::nullopt, "readonly database", kReadOnly},
    {std::nullopt, "Permission denied", kReadOnly},
    {std::nullopt, "Read-only file system", kReadOnly},
    {std::nullopt, "database or disk is full", kDiskFull},
    {std::nullopt, "No space left on device", kDiskFull},
    {std::nullopt, "disk I/O error", kDiskError},
    {std::nullopt, "Input/output error", kDiskError},
    {Layer::database, "file is not a database", kDamagedDatabase},
    {Layer::database, "database disk image is malformed", kDamagedDatabase},
    {Layer::database, "could not find file", "找不到数据库文件{q}，请检查文件是否还在。"},
    {Layer::database, "unable to open database file", "无法打开数据库文件{q}，请检查文件及其文件夹的权限。"},
    {Layer::database, "no such table", "{}中没有数据表{q}，数据库可能不是本系统建立的或已损坏。"},
    {Layer::database, "no such column", "{}中没有字段{q}，数据库可能不是本系统建立的或已损坏。"},
    {Layer::database, "the connection is not open", "{}没有打开，请重新打开项目后再试。"},
    {Layer::database, "expected a number", "{}：{q}处应是一个数字，请检查输入的数字后再试。"},
    {Layer::workbook, "not a cell reference", "{}：{q}不是有效的单元格地址。"},
    {Layer::workbook, "损坏", kDamagedWorkbook},
    {Layer::workbook, "不是 Excel 工作簿", kDamagedWorkbook},
    {Layer::workbook, "不是工作簿", kDamagedWorkbook},
    {Layer::workbook, "缺少部件", kDamagedWorkbook},
    {Layer::document, "损坏", kDamagedDocument},
    {Layer::document, "不是 Word 文档", kDamagedDocument},
    {Layer::document, "缺少部件", kDamagedDocument},
    {Layer::document, "格式错误", kDamagedDocument},
    {Layer::document, "格式不受支持", kDamagedDocument},
    {Layer::document, "没有正文部件", kDamagedDocument},
    {Layer::document, "无法打开", kDamagedDocument},
};

std::string quoted(const std::filesystem::path& file) { return "“" + file.string() + "”"; }

// The thing concerned, named as the user knows it.
std::string thing(Layer layer, const Concerning& about) {
    const bool file = !about.file.empty();
    const bool project = !about.project.empty();
    switch (layer) {
        case Layer::database:
            if (project) return "项目“" + about.project + "”的数据库";
            return file ? "数据库文件" + quoted(about.file) : "项目数据库";
        case Layer::workbook: return file ? "工作簿" + quoted(about.file) : "工作簿";
        case Layer::document: return file ? "文档" + quoted(about.file) : "文档";
        case Layer::file: break;
    }
    if (file) return "文件" + quoted(about.file);
    return project ? "项目“" + about.project + "”的文件" : "文件";
}

// The text the layer quoted in its message ("near '5'", ": \"A0\""), else
// what follows its last ": " ("no such table: xjcount").
std::string quoted_part(std::string_view message) {
    const auto open = message.find_first_of("'\"");
    const auto close = open == std::string_view::npos ? open : message.find(message[open], open + 1);
    if (close != std::string_view::npos) return "“" + std::string(message.substr(open + 1, close - open - 1)) + "”";
    const auto colon = message.rfind(": ");
    return colon == std::string_view::npos ? "" : "“" + std::string(message.substr(colon + 2)) + "”";
}

std::string fill(std::string_view sentence, const std::string& subject, std::string_view message) {
    std::string out(sentence);
    if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, subject);
    if (const auto at = out.find("{q}"); at != std::string::npos) out.replace(at, 3, quoted_part(message));
    return out;
}

// The layers write their texts for the user in Chinese; English texts
// (which may quote Chinese names) are for developers and begin with a word.
bool meant_for_user(std::string_view message) {
    const auto chinese = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    return !message.empty() && !std::isalpha(static_cast<unsigned char>(message.front())) &&
           std::any_of(message.begin(), message.end(), chinese);
}

// The layer's text with the statement it concerned, for the trace.
std::string detail(const std::exception& e) {
    if (const auto* database = dynamic_cast<const jet::Error*>(&e))
        return database->message() + " [" + database->statement() + "]";
    return e.what();
}

}  // namespace

std::string failure_text(const std::exception& e, const Concerning& given) {
    Concerning about = given;
    // A failure of the file system names its file itself.
    if (const auto* fault = dynamic_cast<const std::filesystem::filesystem_error*>(&e); fault && about.file.empty())
        about.file = fault->path1();
    const Layer layer = layer_of(e);
    const std::string_view message = e.what();
    const std::string subject = thing(layer, about);
    // The layers' own Chinese texts are meant for the user already and
    // often name what the place showing the box does not know: they are
    // told as they are, after the sentence of a known kind.
    const bool chinese = meant_for_user(message);
    for (const Known& known : kKnown)
        if ((!known.layer || *known.layer == layer) && message.find(known.marker) != std::string_view::npos)
            return fill(known.sentence, subject, message) +
                   (chinese ? std::string(kBreak) + "（" + std::string(message) + "）" : std::string());
    if (chinese) return std::string(message);
    return subject + "处理失败（详细信息已写入跟踪文件 " + os::trace_path().string() + "）。";
}

std::string traced_failure_text(const std::exception& e, const Concerning& about, std::string_view lead) {
    const std::string told = (lead.empty() ? std::string() : std::string(lead) + std::string(kBreak)) + failure_text(e, about);
    os::append_trace(text::to_gbk("错误: " + told + " | " + detail(e)));
    return told;
}

void show_failure(const std::exception& e, const Concerning& about, std::string_view lead) {
    show_error(traced_failure_text(e, about, lead));
}

}  // namespace ui
