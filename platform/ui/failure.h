#pragma once
// What the user is told when an operation fails. The layers throw with
// texts meant for developers, many of them English (SQLite's, the SQL
// translator's, the address parser's). Every place that shows a failure in
// a box (the add-in's command dispatcher, ledgerscope's handlers, the
// host's file commands) passes the exception here: a known kind of failure
// becomes one Chinese sentence naming the project or file concerned, and
// the layer's own text goes to the trace file for the developers.
//
// It lives with the message boxes because every program that shows one
// links this layer, and no layer below it may know about boxes. It tells
// the database, workbook and document errors apart by their types, which
// their headers declare completely (plain std::runtime_error subclasses),
// so it needs none of those layers' code.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace ui {

// What the failed operation worked on, as far as the place showing the box
// knows it.
struct Concerning {
    std::string project;         // the project's name
    std::filesystem::path file;  // the file concerned
};

// The text the user reads about e.
std::string failure_text(const std::exception& e, const Concerning& about = {});
// failure_text after the line lead when one is given, with the layer's
// text written to the trace file: for a place that tells it in a box of
// its own.
std::string traced_failure_text(const std::exception& e, const Concerning& about = {}, std::string_view lead = {});
// traced_failure_text in the application's error box; the lead tells what
// did not happen.
void show_failure(const std::exception& e, const Concerning& about = {}, std::string_view lead = {});

}  // namespace ui
