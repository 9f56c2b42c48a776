// sheethost: the spreadsheet host that loads the registered add-ins.
//
//   sheethost [--app-version TEXT] [FILE...]                the window
//   sheethost [--app-version TEXT] --batch SCRIPT [FILE...]  a script, no window
//   sheethost --register LIBRARY | --unregister LIBRARY

#include <QApplication>

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "batch.h"
#include "com/loader.h"
#include "main_window.h"
#include "os/os.h"
#include "session.h"
#include "ui/qt_services.h"
#include "ui/scripted.h"
#include "ui/translations.h"

namespace {

struct Options {
    std::string register_library;
    std::string unregister_library;
    std::string batch_script;
    std::string version = host::default_version;
    std::vector<std::string> files;
};

const char* const usage =
    "usage: sheethost [--app-version TEXT] [--batch SCRIPT] [FILE...]\n"
    "       sheethost --register LIBRARY | --unregister LIBRARY\n";

bool parse(int argc, char** argv, Options& o) {
    const std::pair<std::string_view, std::string*> valued[] = {
        {"--register", &o.register_library},
        {"--unregister", &o.unregister_library},
        {"--batch", &o.batch_script},
        {"--app-version", &o.version},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        bool known = false;
        for (const auto& [name, target] : valued) {
            if (arg != name) continue;
            if (++i == argc) return false;
            *target = argv[i];
            known = true;
        }
        if (known) continue;
        if (arg.starts_with("--")) return false;
        o.files.emplace_back(arg);
    }
    return true;
}

// Desktop requests of a batch run are printed instead of carried out.
class PrintingDesktop final : public os::Desktop {
public:
    explicit PrintingDesktop(std::ostream& out) : out_(out) {}
    void open(const std::filesystem::path& target) override { out_ << "desktop open " << target << '\n'; }
    void start(const std::filesystem::path& program, const std::vector<std::string>& args) override {
        out_ << "desktop start " << program;
        for (const std::string& a : args) out_ << ' ' << std::quoted(a);
        out_ << '\n';
    }

private:
    std::ostream& out_;
};

int register_library(const std::string& library, bool add) {
    try {
        com::Library lib(library);
        if (add)
            lib.register_server();
        else
            lib.unregister_server();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "sheethost: " << e.what() << '\n';
        return 1;
    }
}

void start(host::Session& session, const Options& o) {
    session.application().version_text = o.version;
    session.load_addins(com::Registry::load(com::Registry::default_path()));
    for (const std::string& file : o.files) session.run_action([&] { session.open(file); });
    session.startup_complete();
}

int run_batch(const Options& o) {
    std::ifstream in(o.batch_script, std::ios::binary);
    if (!in) {
        std::cerr << "sheethost: cannot read " << o.batch_script << '\n';
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto messages = std::make_shared<ui::ScriptedServices>();
    int status = 0;
    {
        host::Session session(messages, std::make_shared<PrintingDesktop>(std::cout));
        host::Batch batch(session, *messages, std::cout);
        try {
            // The script is read first: a typo stops it before anything runs.
            const auto script = host::parse_script(text.str());
            start(session, o);
            batch.run(script);
        } catch (const std::exception& e) {
            std::cout.flush();
            std::cerr << "sheethost: " << o.batch_script << ": " << e.what() << '\n';
            status = 1;
        }
        session.shutdown();
    }
    std::cout.flush();
    return status;
}

int run_window(const Options& o) {
    host::Session session(std::make_shared<ui::QtServices>(), nullptr);
    start(session, o);
    host::MainWindow window(session);
    window.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::cerr << usage;
        return 2;
    }
    if (!o.register_library.empty()) return register_library(o.register_library, true);
    if (!o.unregister_library.empty()) return register_library(o.unregister_library, false);
    // A batch run has no window: it needs no display.
    if (!o.batch_script.empty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::load_qt_translations();
    return o.batch_script.empty() ? run_window(o) : run_batch(o);
}
