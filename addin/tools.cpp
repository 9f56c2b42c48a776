// The ledger program, the web-page items and the handlers that no control
// names.

#include "addin/addin_module.h"
#include "addin/work_steps.h"
#include "engine/project_info.h"
#include "os/os.h"

#include <cstdlib>

namespace addin {

namespace {

// The address the update and download items open; empty (nothing opens)
// until the user's environment sets it.
std::string web_page() {
    const char* address = std::getenv("WPFORGE_WEB_PAGE");
    return address ? address : "";
}

void open_web_page() {
    const std::string address = web_page();
    if (!address.empty()) os::open_with_desktop(address);
}

}  // namespace

// The ledger program lies beside the add-in and finds the current project
// itself; the add-in neither waits for it nor tells a failed start.
void TAddInModule::pzb_toexcel() {
    try {
        os::start_program(engine::apppath / "ledgerscope");
    } catch (const os::Error&) {
    }
}

void TAddInModule::adxCommandBar1Controls0Controls21Click() { open_web_page(); }

void TAddInModule::adxRibbonTab1Controls2Controls1Click() { open_web_page(); }

void TAddInModule::adxRibbonTab1Controls2Controls2Click() { open_web_page(); }

void TAddInModule::adxRibbonTab1Controls0Controls0Controls0Click() {}

void TAddInModule::adxRibbonTab1Controls0Controls5Click() {}

void TAddInModule::adxRibbonTab1Controls0Controls1Click() { openinfo(registry()); }

void TAddInModule::adxRibbonTab1Controls1Controls2Click() { opensample("底稿基本信息.xlsx"); }

}  // namespace addin
