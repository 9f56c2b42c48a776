#pragma once
// "选择您要生成的底稿名称": the papers to generate, ticked in a list of
// paper lines. "确定" takes the ticked lines; closing the window takes none.

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class Tfmselectdg;
}  // namespace Ui

namespace engine {

class Tfmselectdg : public QDialog {
public:
    explicit Tfmselectdg(QWidget* parent = nullptr);
    ~Tfmselectdg() override;

    // Appends each line, in order, as an item without a tick.
    void setKmlist(const std::vector<std::string>& lines);
    // The ticked items' texts in list order. Empty unless the dialog was
    // closed by "确定".
    std::vector<std::string> kmlist() const;

    // "确定".
    void btn1Click();
    // "全选 " and "全部取消".
    void btn2Click();
    void btn3Click();
    // A double click toggles the current item's tick.
    void schecklistbox1DblClick();

private:
    void TickAll(bool ticked);

    std::unique_ptr<Ui::Tfmselectdg> ui_;
};

}  // namespace engine
