#pragma once
// What the user is told when an operation fails. The platform layers throw
// errors that carry a kind (busy, read-only, disk full, damaged, missing,
// not a number, ...), the file concerned and the item they name; the table
// in failure_text.cpp turns the kind into one Chinese sentence naming the
// project, database, workbook, document or file concerned. The layer's own
// text, often English and meant for developers, goes to the trace file.
//
// The sentences may name the audit project, so the table sits here and not
// in a platform layer. It needs nothing else of the engine: it is its own
// library (failure_text), which the spreadsheet host links for its file
// commands as the add-in and ledgerscope do for theirs, so every program
// words a failure the same way.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// What the failed operation worked on, as far as the place showing the box
// knows it. A file the error names itself is used when none is given.
struct Concerning {
    std::string project;         // the project's name
    std::filesystem::path file;  // the file concerned
};

// The text the user reads about e, after the line lead when one is given
// (it tells what did not happen). The layer's text goes to the trace file.
std::string traced_failure_text(const std::exception& e, const Concerning& about = {}, std::string_view lead = {});
// traced_failure_text in the application's error box.
void show_failure(const std::exception& e, const Concerning& about = {}, std::string_view lead = {});

}  // namespace engine
