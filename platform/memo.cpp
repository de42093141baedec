#include "memo.h"

#include "codepage.h"

#include <QScrollBar>
#include <QTextBlock>

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

QString TMemo::Text() const
{
    return toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void TMemo::SetText(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(plain);
}

QStringList TMemo::Lines() const
{
    QStringList lines = toPlainText().split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QList<QByteArray> TMemo::AnsiLines() const
{
    QList<QByteArray> lines;
    for (const QString& line : Lines())
        lines << codepage::fromUnicode(line);
    return lines;
}

void TMemo::SetSelText(const QString& text)
{
    setUndoRedoEnabled(false);
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    setUndoRedoEnabled(true);
    ensureCursorVisible();
}
