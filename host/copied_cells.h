#pragma once
// What a copy in the grid puts on the system clipboard: the cells' tab-
// separated text, their HTML (made only when another program asks for it:
// a big block's HTML takes long to write), and a mark by which this host
// knows its own copy, so that a paste takes the cells themselves from the
// host's clipboard instead of reading the text.

#include <QMimeData>

#include <functional>
#include <string>

namespace host {

class CopiedCells final : public QMimeData {
    Q_OBJECT
public:
    // html: the cells' HTML when it is asked for ("" once they are gone).
    CopiedCells(const std::string& text, std::function<std::string()> html);
    // Whether the data is a copy of this process's own.
    static bool is_own(const QMimeData& data);

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override;

private:
    std::function<std::string()> html_;
};

}  // namespace host
