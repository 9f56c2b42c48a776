#include "batch.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

#include "printing.h"
#include "session.h"
#include "ui/scripted.h"

namespace host {
namespace {

using Args = std::vector<std::string>;

std::string escaped(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out + '"';
}

const char* kind_name(ui::Kind kind) {
    static constexpr const char* names[] = {"info",   "plain",     "error",      "yes_no",      "ok_cancel",
                                            "open_file", "open_files", "save_file", "pick_folder", "form",
                                            "save_changes"};
    return names[static_cast<int>(kind)];
}

std::string read_file(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("cannot read " + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool truth(std::string_view v) { return v == "1" || v == "true" || v == "yes"; }

// The model index of the first item whose text is `text`.
QModelIndex find_item(QAbstractItemView& view, const std::string& text) {
    const QAbstractItemModel* model = view.model();
    const QString wanted = QString::fromStdString(text);
    if (model)
        for (int r = 0; r < model->rowCount(view.rootIndex()); ++r)
            for (int c = 0; c < model->columnCount(view.rootIndex()); ++c) {
                const QModelIndex i = model->index(r, c, view.rootIndex());
                if (model->data(i).toString() == wanted) return i;
            }
    throw Error("no item \"" + text + "\" in " + view.objectName().toStdString());
}

void set_widget(QWidget& w, const std::string& value) {
    const QString v = QString::fromStdString(value);
    if (auto* e = qobject_cast<QLineEdit*>(&w)) {
        e->setText(v);
    } else if (auto* c = qobject_cast<QComboBox*>(&w)) {
        const int i = c->findText(v);
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(v);
        else
            throw Error("no item \"" + value + "\" in " + w.objectName().toStdString());
    } else if (auto* b = qobject_cast<QAbstractButton*>(&w); b && b->isCheckable()) {
        b->setChecked(truth(value));
    } else if (auto* s = qobject_cast<QSpinBox*>(&w)) {
        s->setValue(v.toInt());
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(&w)) {
        d->setValue(v.toDouble());
    } else if (auto* de = qobject_cast<QDateEdit*>(&w)) {
        de->setDate(QDate::fromString(v, "yyyy-MM-dd"));
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(&w)) {
        p->setPlainText(v);
    } else if (auto* t = qobject_cast<QTextEdit*>(&w)) {
        t->setPlainText(v);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(&w)) {
        view->setCurrentIndex(find_item(*view, value));
    } else {
        throw Error("cannot set " + w.objectName().toStdString());
    }
}

template <class W>
W& widget_as(QDialog& form, const std::string& name) {
    W* w = form.findChild<W*>(QString::fromStdString(name));
    if (!w) throw Error("form " + form.objectName().toStdString() + " has no widget " + name);
    return *w;
}

void check_item(QDialog& form, const std::string& widget, const std::string& item, bool on) {
    auto& view = widget_as<QAbstractItemView>(form, widget);
    view.model()->setData(find_item(view, item), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

}  // namespace

// The batch commands, one row each.
struct BatchCommands {
    struct Command {
        std::string_view name;
        std::size_t min_args;
        std::size_t max_args;
        std::function<void(Batch&, const Args&)> run;
    };

    static const std::vector<Command>& table() {
        static const std::vector<Command> commands = {
            {"open", 1, 1, [](Batch& b, const Args& a) { b.session_.open(a[0]); }},
            {"new", 0, 0, [](Batch& b, const Args&) { b.session_.new_workbook(); }},
            {"save", 0, 0, [](Batch& b, const Args&) { b.session_.application().active_workbook().save(); }},
            {"save-as", 1, 1, [](Batch& b, const Args& a) { b.session_.application().active_workbook().save_as(a[0]); }},
            {"close", 0, 0, [](Batch& b, const Args&) { b.session_.close_without_saving(); }},
            {"quit", 0, 0,
             [](Batch& b, const Args&) {
                 if (!b.session_.close_all()) b.out_ << "quit cancelled\n";
             }},
            {"sheet", 1, 1, [](Batch& b, const Args& a) { b.session_.select_sheet(a[0]); }},
            {"cell", 1, 1, [](Batch& b, const Args& a) { b.session_.select_cell(a[0]); }},
            // An edit the sheet refuses is told in a box, as the window tells it.
            {"type", 2, 2,
             [](Batch& b, const Args& a) {
                 const xl::Range cell = b.session_.application().active_sheet().range(a[0]);
                 b.session_.run_action([&] { b.session_.type(cell, a[1]); });
             }},
            {"copy", 0, 0, [](Batch& b, const Args&) { b.session_.copy(); }},
            {"cut", 0, 0, [](Batch& b, const Args&) { b.session_.cut(); }},
            {"paste", 0, 1,
             [](Batch& b, const Args& a) {
                 if (a.empty()) return b.session_.run_action([&] { b.session_.paste(); });
                 const std::string text = read_file(a[0]);
                 b.session_.run_action([&] { b.session_.paste_tsv(text); });
             }},
            {"clear", 0, 0, [](Batch& b, const Args&) { b.session_.run_action([&] { b.session_.clear(); }); }},
            {"undo", 0, 0, [](Batch& b, const Args&) { b.session_.undo(); }},
            {"redo", 0, 0, [](Batch& b, const Args&) { b.session_.redo(); }},
            {"cells", 1, 1, [](Batch& b, const Args& a) { print_cells(b, a[0]); }},
            {"print", 1, 1,
             [](Batch& b, const Args& a) {
                 b.out_ << "pages " << print_to_pdf(b.session_.application().active_sheet(), a[0]) << '\n';
             }},
            {"click", 2, 2, click},
            {"answer", 1, 99, answer},
            {"form", 3, 4, form},
            {"dump", 1, 1, dump},
        };
        return commands;
    }

    // Formulas as the formula bar shows them, tab-separated, one line per row.
    static void print_cells(Batch& b, const std::string& address) {
        const xl::Range range = b.session_.application().active_sheet().range(address);
        for (int r = 1; r <= range.row_count(); ++r) {
            for (int c = 1; c <= range.column_count(); ++c) {
                if (c > 1) b.out_ << '\t';
                b.out_ << range.cells(r, c).formula();
            }
            b.out_ << '\n';
        }
    }

    static void click(Batch& b, const Args& a) {
        if (a[0] == "ribbon")
            b.session_.click_ribbon(a[1]);
        else if (a[0] == "bar")
            b.session_.click_bar(a[1]);
        else
            throw Error("click ribbon or click bar");
    }

    static void answer(Batch& b, const Args& a) {
        const std::string& what = a[0];
        const auto one_path = [&](ui::Kind kind) {
            if (a.size() != 2) throw Error("answer " + what + " takes one path");
            b.messages_.answer_path(kind, a[1]);
        };
        if (what == "yes" || what == "no") {
            b.messages_.answer_yes_no(what == "yes");
        } else if (what == "ok" || what == "cancel") {
            b.messages_.answer_ok_cancel(what == "ok");
        } else if (what == "open") {
            one_path(ui::Kind::open_file);
        } else if (what == "save") {
            one_path(ui::Kind::save_file);
        } else if (what == "folder") {
            one_path(ui::Kind::pick_folder);
        } else if (what == "files") {
            b.messages_.answer_files({a.begin() + 1, a.end()});
        } else {
            throw Error("answer yes, no, ok, cancel, open, save, folder or files");
        }
    }

    static void form(Batch& b, const Args& a) {
        // Each action and whether it takes a value.
        static const std::map<std::string_view, bool> actions = {
            {"set", true},      {"select", true}, {"check", true}, {"uncheck", true},
            {"dblclick", true}, {"press", false}, {"enter", false}};
        const auto action = actions.find(a[1]);
        if (action == actions.end())
            throw Error("form NAME set|select|check|uncheck|dblclick|press|enter WIDGET [VALUE]");
        const bool has_value = action->second;
        if (has_value != (a.size() == 4)) throw Error("form " + a[1] + (has_value ? " needs" : " takes no") + " value");
        auto [it, fresh] = b.forms_.try_emplace(a[0]);
        it->second.push_back({a[1], a[2], has_value ? a[3] : std::string()});
        if (fresh) b.messages_.on_form(a[0], [&b](QDialog& f) { b.drive_form(f); });
    }

    static void dump(Batch& b, const Args& a) {
        if (a[0] == "ribbon")
            b.out_ << b.session_.dump_ribbon();
        else if (a[0] == "bars")
            b.out_ << b.session_.dump_bars();
        else
            throw Error("dump ribbon or dump bars");
    }
};

Batch::Batch(Session& session, ui::ScriptedServices& messages, std::ostream& out)
    : session_(session), messages_(messages), out_(out), printer_(out) {
    session_.application().set_printer(&printer_);
    messages_.on_record([this](const ui::Message& m) {
        out_ << "message " << kind_name(m.kind) << ' ' << escaped(m.caption) << ' ' << escaped(m.text) << '\n';
    });
}

Batch::~Batch() {
    if (session_.application().printer() == &printer_) session_.application().set_printer(nullptr);
}

void Batch::run(const std::vector<ScriptLine>& script) {
    for (const ScriptLine& line : script) run_line(line);
}

void Batch::run_line(const ScriptLine& line) {
    const std::string where = "line " + std::to_string(line.number) + ": ";
    const auto& table = BatchCommands::table();
    const auto command = std::find_if(table.begin(), table.end(), [&](const auto& c) { return c.name == line.words[0]; });
    if (command == table.end()) throw ScriptError(where + "unknown command " + line.words[0]);
    const Args args(line.words.begin() + 1, line.words.end());
    if (args.size() < command->min_args || args.size() > command->max_args)
        throw ScriptError(where + "wrong number of words for " + line.words[0]);
    try {
        command->run(*this, args);
    } catch (const ScriptError&) {
        throw;
    } catch (const std::exception& e) {
        throw ScriptError(where + e.what());
    }
}

void Batch::drive_form(QDialog& form) {
    const auto it = forms_.find(form.objectName().toStdString());
    if (it == forms_.end()) return;
    std::vector<FormStep> steps = std::move(it->second);
    it->second.clear();
    for (const FormStep& step : steps) {
        // A failing step is told and the form goes on, as a user would.
        try {
            if (step.action == "set") {
                set_widget(widget_as<QWidget>(form, step.widget), step.value);
            } else if (step.action == "select") {
                auto& view = widget_as<QAbstractItemView>(form, step.widget);
                view.setCurrentIndex(find_item(view, step.value));
            } else if (step.action == "check" || step.action == "uncheck") {
                check_item(form, step.widget, step.value, step.action == "check");
            } else if (step.action == "dblclick") {
                auto& view = widget_as<QAbstractItemView>(form, step.widget);
                const QModelIndex index = find_item(view, step.value);
                view.setCurrentIndex(index);
                emit view.doubleClicked(index);
            } else if (step.action == "enter") {
                QWidget& w = widget_as<QWidget>(form, step.widget);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(&w, &press);
            } else {
                widget_as<QAbstractButton>(form, step.widget).click();
            }
        } catch (const std::exception& e) {
            out_ << "form " << escaped(form.objectName().toStdString()) << ": " << e.what() << '\n';
        }
    }
}

}  // namespace host
