// The multi-line editor holding the statement text: 8-bit text in the program's
// code page, both scroll bars, no wrapping, every Enter key a CR LF line break,
// Tab moves the focus. Its context menu is the attached TPopupMenu.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

class TPopupMenu;

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent);

    // The most characters the editor holds: the text document counts its
    // positions in int. The program sets no smaller limit of its own.
    static constexpr qsizetype Capacity = 0x7FFFFFFE;

    // The whole text, lines separated by CR LF.
    QString Text() const;
    // Replaces the whole text: caret at the start, first line shown, undo
    // memory empty. Characters the code page cannot hold become '?'.
    void SetText(const QString& text);

    // The lines as a reader of the statement text sees them: split at each
    // line break, one empty last line not counted, an empty editor has none.
    // Lines are read whole, whatever their length.
    QStringList Lines() const;
    // The same lines in the editor's 8-bit code page.
    QList<QByteArray> AnsiLines() const;

    // Replaces the selection (or inserts at the caret) without an undo record;
    // the undo memory held before is discarded. The caret ends after the text.
    void SetSelText(const QString& text);

    // The context menu; with its AutoPopup on it replaces the editor's own.
    TPopupMenu* PopupMenu = nullptr;

    // The text as the editor takes it: a character the code page cannot hold
    // becomes '?', and a line or paragraph separator or NEL a CR LF.
    static QString Representable(const QString& text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void openPopupFromKeyboard();
    void hideSelectionWhileUnfocused();
    bool m_adjustingPalette = false;
};
