#pragma once
// The statement corpus (data/statements.sql) and the fresh databases its
// statements run on: copies of the shipped dginfo.mdb and MB.DAT with the
// sample rows of data/*_rows.sql in them.

#include "jet/jet.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace corpus {

enum class Database { Project, Registry };

struct Entry {
    std::string name;  // where the statement is used
    Database database = Database::Project;
    std::vector<std::string> setup;  // run directly before the statement
    std::vector<std::pair<std::string, jet::Value>> params;
    std::vector<std::string> lines;  // the statement, line by line
};

// Test output names an entry by its name.
void PrintTo(const Entry& entry, std::ostream* out);

// Every entry of the corpus file, in file order. Throws std::runtime_error
// on a malformed entry.
std::vector<Entry> read(const std::filesystem::path& file);

// A name made of [a-z0-9_] for the test of an entry.
std::string test_name(const std::string& entry_name);

// The shipped database file of the add-in folder.
std::filesystem::path shipped(Database database);

// A new scratch folder, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Opens a connection on the file the way the system does (Jet connection
// string with Data Source=).
jet::Connection open(const std::filesystem::path& file);

// Copies the shipped database into the folder and fills it with the sample
// rows; returns the copy's path.
std::filesystem::path sample_copy(Database database, const std::filesystem::path& folder);

}  // namespace corpus
