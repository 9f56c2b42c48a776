// mkresources: builds the workbooks that ship in the add-in folder from their
// text descriptions (resources/templates/).
//
//   mkresources papers ADDIN_DIR SHEETS.txt
//       For every template set of ADDIN_DIR/dginfo.mdb (table mb), one
//       working-paper workbook per paper that ADDIN_DIR/MB.DAT lists for it
//       (table dgfileinfo), in the set's folder under ADDIN_DIR.
//   mkresources samples SAMPLES.txt OUT_DIR
//       The sample workbooks of the import layouts.
//   mkresources letters LETTERS.txt OUT_DIR
//       The confirmation lists and their letter templates.
//   mkresources reports REPORTS.txt OUT_DIR
//       The trial-balance and statements workbooks projects start from.

#include <iostream>
#include <set>
#include <string>

#include "letter_books.h"
#include "paper_sheets.h"
#include "report_books.h"
#include "sample_books.h"
#include "template_sets.h"

namespace {

int papers(const std::filesystem::path& addin_dir, const std::filesystem::path& sheets) {
    const auto description = paper::read_description(sheets);
    for (const auto& set : paper::read_template_sets(addin_dir)) {
        std::filesystem::create_directories(set.folder);
        // A paper dropped from dgfileinfo leaves no stale workbook behind.
        std::set<std::string> names;
        for (const auto& p : set.papers) names.insert(p.name);
        for (const auto& entry : std::filesystem::directory_iterator(set.folder))
            if (entry.is_regular_file() && !names.count(entry.path().filename().string()))
                std::filesystem::remove(entry.path());
        for (const auto& p : set.papers) paper::write_paper(description, p, set.folder / p.name);
        std::cout << set.folder.string() << ": " << set.papers.size() << " working papers\n";
    }
    return 0;
}

int sample_books(const std::filesystem::path& description, const std::filesystem::path& out_dir) {
    std::filesystem::create_directories(out_dir);
    for (const auto& book : samples::read_books(description)) samples::write_book(book, out_dir / book.file);
    return 0;
}

int letter_books(const std::filesystem::path& description, const std::filesystem::path& out_dir) {
    std::filesystem::create_directories(out_dir);
    for (const auto& letter : letters::read_letters(description)) letters::write_letter(letter, out_dir);
    return 0;
}

int report_books(const std::filesystem::path& description, const std::filesystem::path& out_dir) {
    std::filesystem::create_directories(out_dir);
    for (const auto& book : reports::read_books(description)) reports::write_book(book, out_dir / book.file);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "papers" && argc == 4) return papers(argv[2], argv[3]);
        if (command == "samples" && argc == 4) return sample_books(argv[2], argv[3]);
        if (command == "letters" && argc == 4) return letter_books(argv[2], argv[3]);
        if (command == "reports" && argc == 4) return report_books(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "mkresources: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: mkresources papers ADDIN_DIR SHEETS.txt | samples SAMPLES.txt OUT_DIR | letters LETTERS.txt OUT_DIR | reports REPORTS.txt OUT_DIR\n";
    return 2;
}
