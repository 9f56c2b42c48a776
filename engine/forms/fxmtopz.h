#pragma once
// The auxiliary-item types merged into the trial balance ("项目核算设置"):
// one grid row per account and item type of the export's item balances,
// each chosen "yes" or "no"; "确认" stores the chosen pairs in tmp_xm, which
// the confirmation of the mapping dialog merges (DgHandle::MergeAuxItems).

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TForm9;
}  // namespace Ui

namespace engine {

class DgHandle;

class TForm9 : public QDialog {
public:
    // Borrows the mapping dialog's worker for its connection.
    explicit TForm9(DgHandle& worker, QWidget* parent = nullptr);
    ~TForm9() override;

    // Grid columns (the grid's fixed column is its row header).
    enum Column { kAccountName, kAccountNumber, kTypeName, kChoice };

    void FormCreate();
    // Lists the accounts and item types; a worker without a database
    // closes the form.
    void FormShow();
    // Toggles the choice of the current row (type or choice column).
    void advgrid1DblClick();
    // "全选" / "全不选": every row that has a type.
    void btn1Click();
    void btn2Click();
    // Toggles the type's tick and chooses or unchooses its rows.
    void chklst1DblClick();
    // "确认": checks every choice, then rebuilds tmp_xm from them.
    void btn3Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose_all(const std::string& choice);

    std::unique_ptr<Ui::TForm9> ui_;
    DgHandle& worker_;
};

}  // namespace engine
