#pragma once
// "选择项目": one choice from a list of texts. The caller runs it modally and
// reads the chosen text, empty unless a line was taken.

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class Tfmselectxm;
}  // namespace Ui

namespace engine {

class Tfmselectxm : public QDialog {
public:
    explicit Tfmselectxm(const std::vector<std::string>& items, QWidget* parent = nullptr);
    ~Tfmselectxm() override;

    const std::string& chosen() const { return chosen_; }

    // "确认" and a double click: the selected line is the choice (none
    // selected: nothing is chosen).
    void btn1Click();
    void chklst1DblClick();
    // "取消".
    void btn2Click();

private:
    std::unique_ptr<Ui::Tfmselectxm> ui_;
    std::string chosen_;
};

}  // namespace engine
