// The cash-flow command.

#include "addin/addin_module.h"
#include "addin/fcash.h"
#include "ui/ui.h"

namespace addin {

void TAddInModule::moneysheet() {
    // Without a project the open dialog is offered; the window then opens on
    // whatever project is current, or not at all when it has no database.
    if (!checkxm()) doopendw();
    Tfmcash form(excel());
    if (form.ok()) ui::run_modal(form);
}

}  // namespace addin
