#pragma once
// Batch mode: runs a script of host actions without a window, through the
// same Session operations the window uses, with the scripted message
// services (every message printed as it is shown, answers queued by the
// script, forms filled by their widgets' object names). The README
// describes the commands.

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printing.h"
#include "script.h"

class QDialog;

namespace ui {
class ScriptedServices;
}

namespace host {

class Session;

class Batch {
public:
    // Prints messages and dumps to out; print jobs are reported there too.
    Batch(Session& session, ui::ScriptedServices& messages, std::ostream& out);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Runs every line; stops at the first failing one and throws
    // ScriptError "line N: reason".
    void run(const std::vector<ScriptLine>& script);
    void run_line(const ScriptLine& line);

private:
    struct FormStep {
        std::string action;  // set, press, check, uncheck, select, dblclick, enter
        std::string widget;
        std::string value;
    };
    // Applies the steps queued for the form, in order, then forgets them.
    void drive_form(QDialog& form);

    Session& session_;
    ui::ScriptedServices& messages_;
    std::ostream& out_;
    std::map<std::string, std::vector<FormStep>> forms_;
    ReportingPrinter printer_;
    friend struct BatchCommands;
};

}  // namespace host
