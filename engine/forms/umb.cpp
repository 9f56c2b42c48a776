/*
 * Lays out the bare form, or for derived dialogs leaves ui_ empty; pnl1 and pnl2 are found by
 * object name, so a derived form's panels answer.
 */
#include "engine/forms/umb.h"

#include "ui_umb.h"

namespace engine {

Tfm_mb::Tfm_mb(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::Tfm_mb>()) { ui_->setupUi(this); }

Tfm_mb::Tfm_mb(Derived, QWidget* parent) : QDialog(parent) {}

Tfm_mb::~Tfm_mb() = default;

QFrame* Tfm_mb::pnl1() const { return findChild<QFrame*>(QStringLiteral("pnl1")); }

QFrame* Tfm_mb::pnl2() const { return findChild<QFrame*>(QStringLiteral("pnl2")); }

}  // namespace engine
