#include "package_fixture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>

namespace xltest::package {

Entry plain(std::string name, const std::string& text) {
    auto crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
    return {std::move(name), text, false, std::uint32_t(text.size()), crc};
}

std::string deflated(const std::string& text, bool last) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

namespace {

void put16(std::string& out, std::uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

void write_zip(const std::filesystem::path& path, const std::vector<Entry>& entries) {
    std::string file, directory;
    for (auto& e : entries) {
        const auto offset = std::uint32_t(file.size());
        auto header = [&](std::string& out, bool central) {
            put32(out, central ? 0x02014b50 : 0x04034b50);
            if (central) put16(out, 20);  // made by
            put16(out, 20);               // needed
            put16(out, 0x0800);           // names in UTF-8
            put16(out, e.deflated ? 8 : 0);
            put32(out, 0);  // time and date
            put32(out, e.crc);
            put32(out, std::uint32_t(e.stored.size()));
            put32(out, e.size);
            put16(out, std::uint32_t(e.name.size()));
            put16(out, 0);  // extra
            if (central) {
                put16(out, 0);  // comment
                put16(out, 0);  // disk
                put16(out, 0);  // internal attributes
                put32(out, 0);  // external attributes
                put32(out, offset);
            }
            out += e.name;
        };
        header(file, false);
        file += e.stored;
        header(directory, true);
    }
    const auto directory_offset = std::uint32_t(file.size());
    file += directory;
    put32(file, 0x06054b50);
    put32(file, 0);
    put16(file, std::uint32_t(entries.size()));
    put16(file, std::uint32_t(entries.size()));
    put32(file, std::uint32_t(directory.size()));
    put32(file, directory_offset);
    put16(file, 0);
    std::ofstream(path, std::ios::binary) << file;
}

std::vector<Entry> workbook_with(Entry sheet) {
    return {plain("[Content_Types].xml",
                  R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                  R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                  R"(<Default Extension="xml" ContentType="application/xml"/></Types>)"),
            plain("_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                 R"(<Relationship Id="r1" Type=")" + kRels +
                                     R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"),
            plain("xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRels +
                                         "\"><sheets><sheet name=\"凭证表\" sheetId=\"1\" r:id=\"s\"/></sheets></workbook>"),
            plain("xl/_rels/workbook.xml.rels",
                  R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                  R"(<Relationship Id="s" Type=")" + kRels + R"(/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"),
            std::move(sheet)};
}

std::vector<Entry> sheet_xml(const std::string& inside) {
    return workbook_with(plain("xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + kMain + "\">" + inside + "</worksheet>"));
}

std::vector<Entry> rows(const std::string& rows_xml) { return sheet_xml("<sheetData>" + rows_xml + "</sheetData>"); }

Outcome open_in_child(const std::filesystem::path& path) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
#if !defined(__SANITIZE_ADDRESS__)
        const rlimit memory{1ul << 30, 1ul << 30};
        setrlimit(RLIMIT_AS, &memory);
#endif
        const rlimit cpu{20, 20};
        setrlimit(RLIMIT_CPU, &cpu);
        std::string result;
        try {
            xl::Application app;
            app.workbooks().open(path);
            result = "opened";
        } catch (const xl::DamagedWorkbook& e) {
            result = std::string("damaged:") + e.what();
        } catch (const std::exception& e) {
            result = std::string("other:") + e.what();
        }
        auto written = write(fds[1], result.data(), result.size());
        _exit(written == ssize_t(result.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome outcome;
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.opened = output == "opened";
    outcome.message = output;
    return outcome;
}

}  // namespace xltest::package
