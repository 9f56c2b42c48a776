#include "copied_cells.h"

#include <QCoreApplication>

namespace host {
namespace {

const QString html_format = QStringLiteral("text/html");
const QString own_format = QStringLiteral("application/x-sheethost-cells");

// Another host's copy is text to this one.
QByteArray own_mark() { return QByteArray::number(QCoreApplication::applicationPid()); }

}  // namespace

CopiedCells::CopiedCells(const std::string& text, std::function<std::string()> html) : html_(std::move(html)) {
    setText(QString::fromStdString(text));
    setData(own_format, own_mark());
}

bool CopiedCells::is_own(const QMimeData& data) { return data.data(own_format) == own_mark(); }

QStringList CopiedCells::formats() const { return QMimeData::formats() << html_format; }

bool CopiedCells::hasFormat(const QString& type) const { return type == html_format || QMimeData::hasFormat(type); }

QVariant CopiedCells::retrieveData(const QString& type, QMetaType preferred) const {
    if (type == html_format) return QString::fromStdString(html_());
    return QMimeData::retrieveData(type, preferred);
}

}  // namespace host
