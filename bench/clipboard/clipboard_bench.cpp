// The clipboard on the 1,000,000 voucher lines of the demonstration ledger
// (9 columns, as the voucher sheet lays them out): opening them from .xlsx,
// copying them (the tab-separated text a copy puts on the clipboard; the
// HTML, which the host writes only when another program asks for it, is
// timed apart), pasting that text into a new workbook as typed input, and
// the memory the undo history holds meanwhile, beside the size of the text
// pasted.
//
//   clipboard_bench [BOOKS_DIR] [RUNS]   (defaults: a temporary folder, 3)
//
// The book is written into BOOKS_DIR once (vouchers-1000000.xlsx). Each
// figure is the best of the runs. Lines a script reads: name<TAB>value.

#include "demo_ledger.h"
#include "xl/clipboard.h"
#include "xl/undo.h"
#include "xl/xl.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr long long voucher_lines = 1000000;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::filesystem::path voucher_book(const std::filesystem::path& books) {
    std::filesystem::create_directories(books);
    const auto book = books / ("vouchers-" + std::to_string(voucher_lines) + ".xlsx");
    if (std::filesystem::exists(book)) return book;
    demo::Options options;
    options.accounts = 20000;
    options.lines = voucher_lines;
    xl::Application app;
    xl::Workbook& workbook = app.workbooks().add();
    demo::fill_vouchers(demo::make_ledger(options), workbook.sheets().item(1));
    auto partial = book;
    partial += ".part.xlsx";
    workbook.save_as(partial);
    std::filesystem::rename(partial, book);
    return book;
}

struct Run {
    double open = 0;
    double copy_text = 0;
    double copy_html = 0;
    double paste = 0;
    double undo = 0;
    std::size_t text_bytes = 0;
    std::size_t undo_bytes = 0;  // the most the history held
};

Run run_once(const std::filesystem::path& book) {
    Run run;
    xl::Application app;
    auto start = Clock::now();
    xl::Worksheet& sheet = app.workbooks().open(book).sheets().item(1);
    run.open = seconds_since(start);
    const xl::Range lines = sheet.range(sheet.cells(2, 1), sheet.cells(sheet.used_range().last_row(), 9));

    start = Clock::now();
    const std::string text = xl::block_text(lines);
    run.copy_text = seconds_since(start);
    start = Clock::now();
    const std::size_t html_bytes = xl::block_html(lines).size();
    run.copy_html = seconds_since(start);
    run.text_bytes = text.size();

    xl::Worksheet& target = app.workbooks().add().sheets().item(1);
    xl::UndoHistory history(app);
    start = Clock::now();
    xl::paste_text(target.cells(1, 1), text, history);
    run.paste = seconds_since(start);
    run.undo_bytes = history.bytes();
    start = Clock::now();
    history.undo();
    run.undo = seconds_since(start);
    run.undo_bytes = std::max(run.undo_bytes, history.bytes());  // the redo side holds the pasted cells
    history.redo();
    xl::paste_text(target.cells(1, 1), text, history);  // over the lines pasted: the history keeps them
    run.undo_bytes = std::max(run.undo_bytes, history.bytes());
    if (target.cells(int(voucher_lines), 9).text() != sheet.cells(int(voucher_lines) + 1, 9).text() || html_bytes == 0)
        throw std::runtime_error("the pasted lines differ from the copied ones");
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const auto work = std::filesystem::temp_directory_path() / ("clipboard_bench_" + std::to_string(getpid()));
        const auto books = argc > 1 ? std::filesystem::path(argv[1]) : work;
        const int runs = argc > 2 ? std::stoi(argv[2]) : 3;
        const auto book = voucher_book(books);
        Run best;
        for (int i = 0; i < runs; ++i) {
            const Run run = run_once(book);
            if (i == 0) {
                best = run;
                continue;
            }
            best.open = std::min(best.open, run.open);
            best.copy_text = std::min(best.copy_text, run.copy_text);
            best.copy_html = std::min(best.copy_html, run.copy_html);
            best.paste = std::min(best.paste, run.paste);
            best.undo = std::min(best.undo, run.undo);
            best.undo_bytes = std::max(best.undo_bytes, run.undo_bytes);
        }
        const double copy = best.copy_text;
        std::printf("%s: %lld voucher lines x 9 columns, %.0f MB of text; best of %d runs\n", book.c_str(), voucher_lines,
                    best.text_bytes / 1e6, runs);
        std::printf("open  %6.2f s   from .xlsx\n", best.open);
        std::printf("copy  %6.2f s   the text   (%.2fx the open; goal <= 1x)\n", copy, copy / best.open);
        std::printf("html  %6.2f s   when another program asks for it\n", best.copy_html);
        std::printf("paste %6.2f s   as typed input into a new workbook   (%.2fx the open; goal <= 1.5x)\n", best.paste,
                    best.paste / best.open);
        std::printf("undo  %6.2f s   of that paste\n", best.undo);
        std::printf("undo history at most %.0f MB   (%.2fx the text pasted; goal < 2x)\n", best.undo_bytes / 1e6,
                    double(best.undo_bytes) / double(best.text_bytes));
        std::printf("paste-ratio\t%.3f\ncopy-ratio\t%.3f\nundo-memory-ratio\t%.3f\n", best.paste / best.open,
                    copy / best.open, double(best.undo_bytes) / double(best.text_bytes));
        std::filesystem::remove_all(work);
    } catch (const std::exception& e) {
        std::cerr << "clipboard_bench: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
