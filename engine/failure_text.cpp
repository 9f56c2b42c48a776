#include "engine/failure_text.h"

#include "doc/doc.h"
#include "jet/jet.h"
#include "os/os.h"
#include "text/text.h"
#include "ui/ui.h"
#include "xl/error.h"

#include <optional>
#include <stdexcept>
#include <system_error>

namespace engine {

namespace {

namespace fs = std::filesystem;
using Kind = os::FailureKind;

// Lines of multi-line messages end in a line feed and a carriage return.
constexpr std::string_view kBreak = "\n\r";

// The layer a failure comes from: it decides what the thing concerned is
// called.
enum class Layer { database, workbook, document, file };

// The sentence told for a kind of failure. "{}" stands for the thing
// concerned; "{place}" for the same and "：" when the thing is known by
// name, else for nothing; "{file}" for the file concerned and "{item}" for
// what the failure names, each in quotes.
struct Sentence {
    Kind kind;
    std::optional<Layer> layer;  // none: any layer
    std::string_view text;
};

// The first sentence of the failure's kind and layer tells.
constexpr Sentence kSentences[] = {
    {Kind::busy, std::nullopt, "{}正被其他程序使用，请稍后再试。"},
    {Kind::read_only, std::nullopt, "{}是只读的，不能写入，请检查文件及其文件夹的权限。"},
    {Kind::disk_full, std::nullopt, "写入{}时磁盘已满，请腾出磁盘空间后再试。"},
    {Kind::disk_error, std::nullopt, "读写{}时磁盘出错，请检查磁盘后再试。"},
    {Kind::damaged, Layer::workbook, "{}已损坏或不是 Excel 工作簿，无法打开。"},
    {Kind::damaged, Layer::document, "{}已损坏或不是 Word 文档，无法打开。"},
    {Kind::damaged, std::nullopt, "{}已损坏，无法打开。"},
    {Kind::missing, Layer::database, "找不到数据库文件{file}，请检查文件是否还在。"},
    {Kind::missing, std::nullopt, "找不到{}，请检查文件是否还在。"},
    {Kind::no_folder, std::nullopt, "{}所在的文件夹不存在，无法写入。"},
    {Kind::cannot_open, Layer::database, "无法打开数据库文件{file}，请检查文件及其文件夹的权限。"},
    {Kind::cannot_open, std::nullopt, "无法打开{}，请检查文件及其文件夹的权限。"},
    {Kind::exists, std::nullopt, "{}已经存在，没有覆盖。"},
    {Kind::not_open, Layer::database, "{}没有打开，请重新打开项目后再试。"},
    {Kind::no_table, Layer::database, "{}中没有数据表{item}，数据库可能不是本系统建立的或已损坏。"},
    {Kind::no_field, Layer::database, "{}中没有字段{item}，数据库可能不是本系统建立的或已损坏。"},
    {Kind::bad_number, std::nullopt, "{}：{item}处应是一个数字，请检查输入的数字后再试。"},
    {Kind::bad_cell, std::nullopt, "{place}{item}不是有效的单元格地址。"},
    {Kind::bad_range, std::nullopt, "{place}{item}不是有效的单元格区域。"},
};

// What a failure is, as far as its type tells.
struct Failure {
    Layer layer = Layer::file;
    Kind kind = Kind::other;
    fs::path file;
    std::string item;
};

Layer layer_of(const std::exception& e) {
    if (dynamic_cast<const jet::Error*>(&e)) return Layer::database;
    if (dynamic_cast<const xl::Error*>(&e)) return Layer::workbook;
    if (dynamic_cast<const doc::Error*>(&e)) return Layer::document;
    return Layer::file;
}

// The standard library's own runtime errors, whose texts are English.
bool from_standard_library(const std::exception& e) {
    return dynamic_cast<const std::range_error*>(&e) || dynamic_cast<const std::overflow_error*>(&e) ||
           dynamic_cast<const std::underflow_error*>(&e);
}

Failure classify(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const os::Failure*>(&e))
        return {layer_of(e), failure->kind(), failure->file(), failure->item()};
    if (const auto* fault = dynamic_cast<const fs::filesystem_error*>(&e))
        return {Layer::file, os::failure_kind(fault->code()), fault->path1(), {}};
    if (const auto* fault = dynamic_cast<const std::system_error*>(&e))
        return {Layer::file, os::failure_kind(fault->code()), {}, {}};
    // The program's own failures are worded for the user.
    if (dynamic_cast<const std::runtime_error*>(&e) && !from_standard_library(e))
        return {Layer::file, Kind::stated, {}, {}};
    return {};
}

std::string in_quotes(std::string_view text) { return "“" + std::string(text) + "”"; }

// The thing concerned, named as the user knows it.
std::string thing(Layer layer, const Concerning& about) {
    const bool file = !about.file.empty();
    const bool project = !about.project.empty();
    switch (layer) {
    case Layer::database:
        if (project) return "项目" + in_quotes(about.project) + "的数据库";
        return file ? "数据库文件" + in_quotes(about.file.string()) : "项目数据库";
    case Layer::workbook: return file ? "工作簿" + in_quotes(about.file.string()) : "工作簿";
    case Layer::document: return file ? "文档" + in_quotes(about.file.string()) : "文档";
    case Layer::file: break;
    }
    if (file) return "文件" + in_quotes(about.file.string());
    return project ? "项目" + in_quotes(about.project) + "的文件" : "文件";
}

bool known_by_name(Layer layer, const Concerning& about) {
    return !about.file.empty() || (layer == Layer::database && !about.project.empty());
}

void put(std::string& text, std::string_view placeholder, const std::string& value) {
    if (const auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
}

std::string told(const Failure& failure, const Concerning& about) {
    const std::string subject = thing(failure.layer, about);
    for (const Sentence& sentence : kSentences) {
        if (sentence.kind != failure.kind || (sentence.layer && *sentence.layer != failure.layer)) continue;
        std::string text(sentence.text);
        put(text, "{place}", known_by_name(failure.layer, about) ? subject + "：" : "");
        put(text, "{}", subject);
        put(text, "{file}", in_quotes(about.file.string()));
        put(text, "{item}", in_quotes(failure.item));
        return text;
    }
    return subject + "处理失败（详细信息已写入跟踪文件 " + os::trace_path().string() + "）。";
}

// The layer's text with the statement it concerned, for the trace.
std::string detail(const std::exception& e) {
    if (const auto* database = dynamic_cast<const jet::Error*>(&e))
        return database->message() + " [" + database->statement() + "]";
    return e.what();
}

}  // namespace

std::string traced_failure_text(const std::exception& e, const Concerning& given, std::string_view lead) {
    const Failure failure = classify(e);
    Concerning about = given;
    if (about.file.empty()) about.file = failure.file;
    const std::string text = failure.kind == Kind::stated ? std::string(e.what()) : told(failure, about);
    const std::string shown = lead.empty() ? text : std::string(lead) + std::string(kBreak) + text;
    os::append_trace(text::to_gbk("错误: " + shown + " | " + detail(e)));
    return shown;
}

void show_failure(const std::exception& e, const Concerning& about, std::string_view lead) {
    ui::show_error(traced_failure_text(e, about, lead));
}

}  // namespace engine
