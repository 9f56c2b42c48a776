#pragma once
// The batch window over the sheets of the active workbook and over several
// workbook files: the user ticks sheets and presses a button. Its mode
// (cztype), set before it is shown, decides which buttons it offers:
// 1 printing, 2 several files into one workbook, 3 sheet upkeep (values,
// hide, show, delete, save as), 4 several sheets into one sheet. The
// selection tools and "多文件打印-标签彩色表" are there in every mode.

#include "engine/forms/umb.h"

#include <memory>
#include <string_view>

class QPushButton;

namespace Ui {
class Tfmmanysheet;
}  // namespace Ui

namespace xl {
class Application;
}  // namespace xl

namespace addin {

class SheetList;

class Tfmmanysheet : public engine::Tfm_mb {
public:
    explicit Tfmmanysheet(QWidget* parent = nullptr);
    ~Tfmmanysheet() override;

    // aworkbook: the Excel instance every later call of the window goes to;
    // its alert setting is left as it is.
    void set_aworkbook(xl::Application& excel);
    int cztype() const { return cztype_; }
    // Stores the mode and shows its buttons; another value shows nothing more.
    void set_cztype(int mode);

    QPushButton& BitBtn1() const;
    QPushButton& BitBtn2() const;

    void FormCreate();
    void FormActivate();
    // The worksheets of the active workbook, anew and unticked.
    void listsheets();

    // Selection tools.
    void BitBtn7Click();  // 全选
    void BitBtn8Click();  // 全不选
    void edt1KeyPress();
    void btn2Click();  // 选彩色标签的表

    // Printing; each closes the window with "后台打印完毕！".
    void BitBtn1Click();  // 直接打印
    void BitBtn2Click();  // 自动适配页面后打印
    void Button3Click();  // 打印可见表
    void Button4Click();  // 打印多文件可见表
    void btn1Click();     // 多文件打印-标签彩色表

    // Sheet upkeep.
    void BitBtn3Click();  // 隐藏
    void BitBtn4Click();  // 取消隐藏
    void BitBtn5Click();  // 删除表
    void BitBtn6Click();  // 另存为文件
    void Button1Click();  // 公式转化值
    void Button2Click();  // 表外链接转化为值

    // Merging.
    void Button6Click();  // 多个文件合并为一个
    void Button5Click();  // 多表合并为一表

protected:
    void showEvent(QShowEvent* event) override;

private:
    xl::Application& excel() const;
    // Shows every ticked sheet (or hides it) until Excel refuses one.
    void set_ticked_visible(bool visible);
    // Opens the chosen files one by one and fits and prints their visible
    // sheets (only those with a coloured tab when asked), closing each
    // without saving.
    void print_files(bool coloured_only);
    // Every formula of the ticked sheets' used ranges (only those naming
    // another sheet when asked) replaced by its value.
    void formulas_to_values(bool outside_links_only, std::string_view done);
    void printed();

    std::unique_ptr<Ui::Tfmmanysheet> ui_;
    std::unique_ptr<SheetList> list_;
    xl::Application* excel_ = nullptr;
    int cztype_ = 0;
};

}  // namespace addin
