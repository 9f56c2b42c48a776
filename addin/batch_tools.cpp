// The batch-print window and the two merge windows, opened from the tool
// menu.

#include "addin/addin_module.h"
#include "addin/fbatsheethb.h"
#include "addin/fbatxlshb.h"
#include "addin/fmanysheet.h"
#include "ui/ui.h"

#include <QPushButton>

#include <exception>

namespace addin {

namespace {

constexpr int kPrintMode = 1;

template <class Window>
void run_merge_window(xl::Application& excel) {
    Window window;
    window.setbook(excel);
    ui::run_modal(window);
}

}  // namespace

void TAddInModule::adxRibbonTab1Controls0Controls5Controls4Click() {
    try {
        Tfmmanysheet window;
        window.BitBtn1().show();
        window.BitBtn2().show();
        window.set_aworkbook(excel());
        window.set_cztype(kPrintMode);
        ui::run_modal(window);
    } catch (const std::exception&) {
        // The batch window's failures are dropped.
    }
}

void TAddInModule::adxRibbonTab1Controls0Controls8Controls0Click() { run_merge_window<Tfmbatxlshb>(excel()); }

void TAddInModule::adxRibbonTab1Controls0Controls8Controls1Click() { run_merge_window<Tfmbatsheethb>(excel()); }

}  // namespace addin
