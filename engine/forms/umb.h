#pragma once
// The base of the dialogs with a header panel pnl1 across the top and a work
// panel pnl2 filling the rest (the mapping, cash-flow mapping and batch-sheet
// dialogs): 880 by 600, centred. A derived dialog lays itself out from its
// own .ui, which repeats pnl1 and pnl2 with its own settings, and sets its
// caption.

#include <QDialog>

#include <memory>

class QFrame;

namespace Ui {
class Tfm_mb;
}  // namespace Ui

namespace engine {

class Tfm_mb : public QDialog {
public:
    // The bare form, from umb.ui.
    explicit Tfm_mb(QWidget* parent = nullptr);
    ~Tfm_mb() override;

    QFrame* pnl1() const;
    QFrame* pnl2() const;

protected:
    // For derived dialogs: nothing is laid out here.
    struct Derived {};
    Tfm_mb(Derived, QWidget* parent);

private:
    std::unique_ptr<Ui::Tfm_mb> ui_;
};

}  // namespace engine
