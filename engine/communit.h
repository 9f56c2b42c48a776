#pragma once
// Small helpers shared by the units: the project-database opener, a
// statement put into a query, field tests, the file copy and the
// information box.

#include "jet/jet.h"
#include "ui/ui.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace communit {

// The Jet connection text every database of the system is opened with.
std::string JetConnectionString(const std::filesystem::path& file);

// (Re)opens the connection on the file with that text. Raises jet::Error on
// a missing or locked file; callers that must not fail test for it first.
void OpenAccessDb(jet::Connection& connection, const std::filesystem::path& file);

// Empties the query (closed, its text and parameter values gone) and gives
// it the statement's lines. ":name" stands for a parameter, unless the
// statement is to run as it stands (the statement runner's).
enum class Colon { parameter, text };
void Prepare(jet::Query& query, std::initializer_list<std::string_view> lines, Colon colon = Colon::parameter);

// True when one of the table's field names, trimmed, equals the trimmed
// name: an exact, case-sensitive compare ("zdwide" is not "ZDWIDE").
bool TableHasField(const jet::Connection& connection, std::string_view table, std::string_view field);
// The same test over an open query's fields.
bool QueryHasField(const jet::Query& query, std::string_view field);

// Copies a file, replacing the target; the target appears whole or not at
// all. False when the copy failed (the target is then as it was).
bool CopyFileShell(const std::filesystem::path& from, const std::filesystem::path& to);

// An amount rounded to the cent (halves away from zero), as the papers and
// statements show amounts: a sum of many amounts carries no float dust.
double RoundToCents(double amount);

// The information box: caption "提示", information icon, OK.
using ui::ShowInfo;

}  // namespace communit
