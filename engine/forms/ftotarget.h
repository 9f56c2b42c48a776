#pragma once
// "当前表匹配复制到目标表": the columns of a template sheet (the target)
// paired with the columns of the current sheet by their header texts; the
// auditor corrects the pairing by hand, then the paired columns are copied
// under the target's own header row.

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ui {
class Tfmtotarget;
}  // namespace Ui

namespace xl {
class Application;
class Worksheet;
}  // namespace xl

namespace engine {

class CompareArray;

// Told when the sheet to copy from is one to copy into.
inline constexpr std::string_view kSourceIsTarget = "当前表是我们欲复制到的目标表，请另外选定原始表";

class Tfmtotarget : public QDialog {
public:
    explicit Tfmtotarget(QWidget* parent = nullptr);
    ~Tfmtotarget() override;

    // fxlsapp: starts the trace afresh; the current sheet is the worksheet
    // of the active cell; the target list offers every sheet of the active
    // workbook.
    void setfxlsapp(xl::Application& excel);
    // TargetSheetName: the active workbook's sheet of that name becomes the
    // target and the columns are paired. A name that is no sheet raises
    // xl::Error and leaves the previous target as it was.
    void setTargetSheetName(const std::string& name);
    const std::string& TargetSheetName() const { return target_name_; }
    // The names offered in ComboBox1, replacing the sheet names.
    void SetTargetNames(const std::vector<std::string>& names);

    void LoadCurrentHeaders();
    // Pairs the columns anew; ejungrid1 column 2 shows the pairing.
    void MatchColumns();
    // "自动匹配".
    void btn2Click();
    // "选定为目标表".
    void Button2Click();
    // A double click on a current-sheet header pairs it with the selected
    // target row.
    void ejungrid2DblClick();
    // "复制到目标表".
    void Button1Click();
    // Refused when the target is the current sheet itself: clearing it
    // would lose the columns to be copied.
    void CopyColumns();

private:
    std::unique_ptr<Ui::Tfmtotarget> ui_;
    xl::Application* fxlsapp_ = nullptr;
    xl::Worksheet* current_ = nullptr;
    xl::Worksheet* target_ = nullptr;
    std::vector<std::string> target_headers_;
    std::vector<std::string> current_headers_;
    std::string target_name_;
    std::unique_ptr<CompareArray> compare_;
};

}  // namespace engine
