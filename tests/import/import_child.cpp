// The importing program of the crash tests:
//   import_child HOME WORKBOOK STATEMENT [pause]
// imports the sheets 科目表样7列 and 凭证表 of WORKBOOK into the busy
// project of the add-in folder HOME, as the 7-column command does, and
// kills itself the moment the database is handed the first statement whose
// text holds STATEMENT: a crash at that point of the import. With "pause"
// it prints "importing" there instead and goes on when a line comes on its
// standard input. It exits with 0 when the import ends, 1 when it failed.

#include "engine/importer.h"
#include "engine/project_registry.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

namespace {

const char* stop_at = nullptr;
bool pausing = false;

int on_statement(unsigned, void*, void*, void* text) {
    if (!stop_at || !std::strstr(static_cast<const char*>(text), stop_at)) return 0;
    if (!pausing) std::raise(SIGKILL);
    stop_at = nullptr;
    std::cout << "importing" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

// Every connection the import opens reports its statements.
int watch(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, on_statement, nullptr);
    return SQLITE_OK;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::string_view(argv[4]) == "pause")) return 2;
    stop_at = argv[3];
    pausing = argc == 5;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watch));
    try {
        ui::ServicesScope scope(std::make_shared<ui::ScriptedServices>());
        engine::apppath = argv[1];
        xl::Application excel;
        excel.workbooks().open(argv[2]);
        engine::DgSys registry(engine::apppath);
        registry.ReopenBusy();
        engine::DGImport importer(registry.record, &excel);
        return importer.ImportWithVouchers(engine::DGImport::Balance::seven_column) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
