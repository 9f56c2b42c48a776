// ledgerscope: the ledger browser the add-in starts from its folder. One
// instance at a time; it finds the current project through the project
// list in its own folder.

#include "engine/project_info.h"
#include "ledger/ledger_window.h"
#include "os/os.h"
#include "ui/translations.h"

#include <QApplication>

#include <optional>

int main(int argc, char** argv) {
    // A second start ends at once, before any window or message.
    std::optional<os::InstanceLock> lock;
    try {
        lock = os::InstanceLock::try_acquire("one");
        if (!lock) return 0;
    } catch (const os::Error&) {
        // Without a place for the lock the program runs unguarded.
    }
    QApplication app(argc, argv);
    ui::load_qt_translations();
    engine::apppath = QCoreApplication::applicationDirPath().toStdString();
    int result = 0;
    {
        ledger::Tfrmpzh frmpzh(engine::apppath);
        frmpzh.showMaximized();
        result = QApplication::exec();
    }
    engine::curxminfo = {};
    return result;
}
