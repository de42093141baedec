// The multi-line editor holding the statement text: plain text, both scroll
// bars, no wrapping, Enter inserts a line break and Tab moves the focus.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

class TPopupMenu;

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent);

    // The whole text, lines separated by CR LF.
    QString Text() const;
    void SetText(const QString& text);

    // The lines as a reader of the statement text sees them: split at each
    // line break, one empty last line not counted, an empty editor has none.
    QStringList Lines() const;
    // The same lines in the editor's 8-bit code page.
    QList<QByteArray> AnsiLines() const;

    // Replaces the selection (or inserts at the caret) without an undo record;
    // the undo memory held before is discarded.
    void SetSelText(const QString& text);

    TPopupMenu* PopupMenu = nullptr;
};
