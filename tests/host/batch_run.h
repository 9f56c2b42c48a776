#pragma once
// Runs a batch script as `sheethost --batch` does, in a fresh session: the
// registered add-ins loaded, start-up reported, the script run and the
// session shut down. Returns what it printed; a failing line ends the
// script with "failed: reason".

#include "batch.h"
#include "com/loader.h"
#include "os/os.h"
#include "session.h"
#include "ui/scripted.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace host_test {

inline std::string run_batch(const std::shared_ptr<ui::ScriptedServices>& messages,
                             const std::shared_ptr<os::Desktop>& desktop,
                             const std::filesystem::path& registry_file, const std::string& script) {
    std::ostringstream printed;
    host::Session session(messages, desktop);
    host::Batch batch(session, *messages, printed);
    session.load_addins(com::Registry::load(registry_file));
    session.startup_complete();
    try {
        batch.run(host::parse_script(script));
    } catch (const host::ScriptError& e) {
        printed << "failed: " << e.what() << '\n';
    }
    session.shutdown();
    return printed.str();
}

}  // namespace host_test
