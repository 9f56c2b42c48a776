#pragma once
// Qt's own texts (Yes/No/OK/Cancel, the file dialogs) in Chinese, from the
// translations Qt ships; without them installed the texts stay English.

namespace ui {

// Installs the translations in the running application; false when they
// are not found.
bool load_qt_translations();

}  // namespace ui
