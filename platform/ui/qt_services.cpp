#include "ui/qt_services.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace ui {

namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
std::filesystem::path fspath(const QString& s) { return std::filesystem::path(s.toStdString()); }

std::optional<std::filesystem::path> chosen(const QString& s) {
    if (s.isEmpty()) return std::nullopt;
    return fspath(s);
}

void need_application() {
    if (!QApplication::instance()) throw Error("no Qt application to show a dialog");
}

struct Look {
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button;
    QMessageBox::StandardButton yes;  // the answer ask() reports as true
};

Look look_of(const Message& m) {
    static constexpr std::pair<Icon, QMessageBox::Icon> icons[] = {
        {Icon::none, QMessageBox::NoIcon},
        {Icon::information, QMessageBox::Information},
        {Icon::question, QMessageBox::Question},
        {Icon::warning, QMessageBox::Warning},
        {Icon::stop, QMessageBox::Critical},
    };
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    for (const auto& [ours, qt] : icons)
        if (ours == m.icon) icon = qt;
    switch (m.kind) {
    case Kind::info:
    case Kind::plain:
    case Kind::error:
        return {icon, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
    case Kind::yes_no:
        return {icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Yes};
    case Kind::ok_cancel:
        return {icon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Ok};
    case Kind::save_changes:
        return {icon, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save,
                QMessageBox::Save};
    default:
        throw Error("not a message box: " + m.text);
    }
}

// A box, picker or form shown while a command runs takes the ordinary
// pointer until it closes (the window shows the busy one meanwhile).
class OrdinaryPointer {
public:
    OrdinaryPointer() : busy_(QApplication::overrideCursor() != nullptr) {
        if (busy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~OrdinaryPointer() {
        if (busy_) QApplication::restoreOverrideCursor();
    }
    OrdinaryPointer(const OrdinaryPointer&) = delete;
    OrdinaryPointer& operator=(const OrdinaryPointer&) = delete;

private:
    bool busy_;
};

}  // namespace

QString display_text(std::string_view text) {
    QString s = qstr(text);
    s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

QString qt_filter(const Filter& filter) {
    const QStringList parts = qstr(filter).split(QChar('|'));
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString patterns = i + 1 < parts.size() ? parts[i + 1] : description;
        const QStringList list = patterns.split(QChar(';'), Qt::SkipEmptyParts);
        if (description.isEmpty() && list.isEmpty()) continue;
        out << description + QStringLiteral(" (") + list.join(QChar(' ')) + QChar(')');
    }
    return out.join(QStringLiteral(";;"));
}

std::unique_ptr<QMessageBox> make_box(const Message& m) {
    need_application();
    const Look look = look_of(m);
    auto box = std::make_unique<QMessageBox>(QApplication::activeWindow());
    box->setWindowTitle(m.caption.empty() ? QApplication::applicationDisplayName() : qstr(m.caption));
    box->setText(display_text(m.text));
    box->setIcon(look.icon);
    box->setStandardButtons(look.buttons);
    box->setDefaultButton(look.default_button);
    if (m.kind == Kind::save_changes) {
        // The texts of this question, whatever Qt's translation calls them.
        box->button(QMessageBox::Save)->setText(QStringLiteral("保存"));
        box->button(QMessageBox::Discard)->setText(QStringLiteral("不保存"));
        box->button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    }
    return box;
}

void QtServices::show(const Message& m) {
    const OrdinaryPointer pointer;
    make_box(m)->exec();
}

bool QtServices::ask(const Message& m) {
    const Look look = look_of(m);
    const OrdinaryPointer pointer;
    return make_box(m)->exec() == look.yes;
}

SaveReply QtServices::ask_save(const Message& m) {
    const OrdinaryPointer pointer;
    switch (make_box(m)->exec()) {
    case QMessageBox::Save: return SaveReply::save;
    case QMessageBox::Discard: return SaveReply::discard;
    default: return SaveReply::cancel;
    }
}

std::optional<std::filesystem::path> QtServices::open_file(const Filter& filter,
                                                           const std::filesystem::path& folder) {
    need_application();
    const OrdinaryPointer pointer;
    return chosen(QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), qpath(folder),
                                               qt_filter(filter)));
}

std::vector<std::filesystem::path> QtServices::open_files(const Filter& filter,
                                                          const std::filesystem::path& folder) {
    need_application();
    const OrdinaryPointer pointer;
    std::vector<std::filesystem::path> out;
    for (const QString& s : QFileDialog::getOpenFileNames(QApplication::activeWindow(), QString(), qpath(folder),
                                                          qt_filter(filter)))
        out.push_back(fspath(s));
    return out;
}

std::optional<std::filesystem::path> QtServices::save_file(const Filter& filter,
                                                           const std::filesystem::path& folder) {
    need_application();
    const OrdinaryPointer pointer;
    return chosen(QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), qpath(folder),
                                               qt_filter(filter)));
}

std::optional<std::filesystem::path> QtServices::pick_folder(const std::filesystem::path& start) {
    need_application();
    const OrdinaryPointer pointer;
    return chosen(QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString(), qpath(start)));
}

int QtServices::run_modal(QDialog& form) {
    const OrdinaryPointer pointer;
    return form.exec();
}

}  // namespace ui
