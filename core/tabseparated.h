// Rows of texts made into tab-separated text (UTF-8) as spreadsheets read it
// from the clipboard: fields apart by a tab, rows ended by a line feed, and a
// field holding a tab, a line break or a double quote put in double quotes,
// its quotes doubled. The text never grows past a limit given up front: a
// row that would take it past is refused, and the text stays as it was.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

class TabSeparatedText {
public:
    // What the clipboard takes at most, in bytes of UTF-8.
    static constexpr qint64 kClipboardLimit = qint64(256) * 1024 * 1024;

    explicit TabSeparatedText(qint64 limitBytes) : m_limit(limitBytes) {}

    // Appends one row; false, appending nothing, when the text would pass
    // the limit.
    bool addRow(const QStringList& fields);

    const QByteArray& text() const { return m_text; }
    QByteArray takeText() { return std::move(m_text); }
    qint64 limit() const { return m_limit; }

    // One field as the text holds it.
    static QByteArray field(const QString& value);

private:
    qint64 m_limit;
    QByteArray m_text;
};
