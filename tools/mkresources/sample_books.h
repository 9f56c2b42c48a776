#pragma once
// The sample workbooks of the import layouts (resources/templates/samples.txt):
// example rows of a small demonstration company and a sheet of notes.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace samples {

struct Book {
    std::string file;
    std::vector<std::string> sheets;  // 科目表样7列, 科目表样9列, 凭证表
    std::vector<std::string> notes;
};

inline constexpr std::string_view notes_sheet = "使用说明";

std::vector<Book> read_books(const std::filesystem::path& description);
void write_book(const Book& book, const std::filesystem::path& file);

}  // namespace samples
