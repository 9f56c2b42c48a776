#pragma once
// The new-project and open-project dialogs on the project list: modal
// forms, created for one showing, working on the registry and the current
// project record curxminfo.

#include "engine/project_info.h"
#include "jet/jet.h"

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class Tfmadddw;
class Tfmopendw;
}  // namespace Ui

namespace engine {

class DgSys;
class JetTableModel;

// "建立新审计项目": a new project's header, created through the registry.
class Tfmadddw : public QDialog {
public:
    explicit Tfmadddw(DgSys& registry, QWidget* parent = nullptr);
    ~Tfmadddw() override;

    // Lists the template sets of table mb, read through the registry's
    // connection, in cbb1.
    void Setconnection(const jet::Connection& connection);

    // The project was created (curxminfo then holds its registry record).
    bool created() const { return created_; }

    void FormCreate();
    // ">>>": picks the folder shown in edtpath.
    void btn3Click();
    // "确定 ": checks the input and creates the project.
    void btn1Click();
    void btn2Click();

protected:
    // Enter in a field does what "确定 " does; on a button it does nothing
    // (no button is the dialog's default).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::Tfmadddw> ui_;
    DgSys& registry_;
    bool created_ = false;
};

// "打开审计项目": lists the projects, opens one as the current project or
// deletes one from the list.
class Tfmopendw : public QDialog {
public:
    enum class Outcome {
        cancelled,  // closed without choosing: nothing changed
        opened,     // curxminfo holds the chosen project
        failed,     // the chosen row could not be loaded: nothing changed
    };

    explicit Tfmopendw(DgSys& registry, QWidget* parent = nullptr);
    ~Tfmopendw() override;

    Outcome outcome() const { return outcome_; }
    // The name of the project chosen to open.
    const std::string& chosen() const { return chosen_; }

    void FormShow();
    // "打开项目" and a double click on a row.
    void XMopen();
    // "删除项目": two confirmations, then the row goes (folder and files stay).
    void btn4Click();
    void btn2Click();

protected:
    void showEvent(QShowEvent* event) override;
    // Enter in the list opens the selected project, as a double click does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The selected row's field, "" when the list is empty.
    std::string selected(std::string_view field) const;

    std::unique_ptr<Ui::Tfmopendw> ui_;
    DgSys& registry_;
    JetTableModel* qry1_;
    Outcome outcome_ = Outcome::cancelled;
    std::string chosen_;
};

}  // namespace engine
