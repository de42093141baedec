// The multi-line editor holding the statement text: 8-bit text in the program's
// code page, both scroll bars, no wrapping, every Enter key a CR LF line break,
// Tab moves the focus. Its context menu is the attached TPopupMenu.
//
// It draws and measures only what is in view: a key, a repaint or a scroll
// costs the same in a text of a few lines as in one of a hundred megabytes or
// in a line of fifty. Positions (caret, anchor, selection) count each line
// break as one character.
#pragma once

#include "platform/textview/caretblink.h"

#include "memotext.h"
#include "memoundo.h"
#include "memowidths.h"
#include "platform/textview/charadvances.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QStringList>

#include <memory>
#include <utility>

class QMimeData;
class TPopupMenu;
template <class Editor>
class EditorAccessible;

class TMemo : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent);
    ~TMemo() override;

    // The most characters the editor holds, counting a line break as two, as
    // the text read from it does. The program sets no smaller limit.
    static constexpr qsizetype Capacity = MemoText::Capacity;

    // The whole text, lines separated by CR LF.
    QString Text() const;
    // The same in the editor's 8-bit code page.
    QByteArray AnsiText() const;
    // Replaces the whole text: caret at the start, first line shown, undo
    // memory empty. Characters the code page cannot hold become '?'.
    void SetText(const QString& text);
    // The same with a text already in the editor's own form (code page bytes,
    // one '\n' per line break), which it takes over.
    void SetContent(MemoText text);
    const MemoText& Content() const { return m_text; }

    // The lines as a reader of the statement text sees them: split at each
    // line break, one empty last line not counted, an empty editor has none.
    // Lines are read whole, whatever their length.
    QStringList Lines() const;
    // The same lines in the editor's 8-bit code page.
    QList<QByteArray> AnsiLines() const;

    // The selection: from the anchor to the caret, either way round.
    qsizetype CaretPos() const { return m_caret; }
    qsizetype AnchorPos() const { return m_anchor; }
    qsizetype SelStart() const { return qMin(m_anchor, m_caret); }
    qsizetype SelLength() const { return qAbs(m_caret - m_anchor); }
    QString SelText() const;
    // Selects from anchor to caret (clamped to the text) and shows the caret.
    void Select(qsizetype anchor, qsizetype caret);
    void SelectAll();
    // Replaces the selection (or inserts at the caret) without an undo record;
    // the undo memory held before is discarded. The caret ends after the text.
    void SetSelText(const QString& text);

    bool CanUndo() const { return m_undo.canUndo(); }
    void Undo();
    void Redo();
    void CopyToClipboard() const;
    void CutToClipboard();
    // The clipboard's text replaces the selection, as an edit Undo takes back;
    // without text on the clipboard nothing changes.
    void PasteFromClipboard();

    // The space between the viewport's edges and the text.
    static constexpr int ContentMargin = 4;
    static constexpr int TopMargin = 2;

    // Where the caret stands, in the viewport's coordinates.
    QRect CaretRect() const;
    void SetCaretWidth(int width);

    // Whether a drag with the button held outside the text keeps scrolling
    // the view and the selection's end that way, a step at a time, until
    // the pointer comes back or the button is let go.
    bool AutoScrolling() const { return m_dragScroll.isActive(); }
    // How often the view takes such a step; the farther out the pointer,
    // the more lines a step goes.
    static constexpr int AutoScrollEveryMs = 50;

    // The context menu; with its AutoPopup on it replaces the editor's own.
    TPopupMenu* PopupMenu = nullptr;

    // The text as the editor takes it: a character the code page cannot hold
    // becomes '?', and a line or paragraph separator or NEL a CR LF.
    static QString Representable(const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // Paste and drop: only text enters, as the code page holds it.
    virtual void insertFromMimeData(const QMimeData* source);

private:
    friend class EditorAccessible<TMemo>;

    // Editing (memo.cpp).
    void replaceSelection(const QByteArray& bytes, MemoUndo::Kind kind);
    void replace(qsizetype from, qsizetype to, const QByteArray& bytes, MemoUndo::Kind kind);
    void insertTyped(const QString& text, MemoUndo::Kind kind = MemoUndo::Kind::Typing);
    void apply(qsizetype position, qsizetype removed, const QByteArray& inserted);
    void moveCaret(qsizetype caret, bool keepAnchor);
    void remeasure();
    void updateScrollBars();
    void scrollToCaret();
    void restartBlink();
    // Tells assistive technology where the caret and the selection went.
    void tellCaret();

    // Keys and words (memoinput.cpp).
    bool editKey(QKeyEvent* event);
    bool moveKey(QKeyEvent* event);
    bool isEditingKey(QKeyEvent* event) const;
    qsizetype wordEnd(qsizetype from) const;
    qsizetype wordStart(qsizetype from) const;
    std::pair<qsizetype, qsizetype> wordAround(qsizetype at) const;
    qsizetype lineMove(int lines) const;
    qsizetype positionAt(const QPoint& viewportPoint) const;
    void dragTo(const QPoint& viewportPoint);
    void followDrag(const QPoint& viewportPoint);
    void openPopupFromKeyboard();

    // Geometry (memopaint.cpp).
    int visibleLines() const;
    int lineTop(int line) const;
    double horizontalOffset() const;
    double caretX() const;
    void paintLine(QPainter& painter, int line, int top) const;

    MemoText m_text;
    std::unique_ptr<CharAdvances> m_advances;
    MemoWidths m_widths;
    MemoUndo m_undo;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    double m_goalX = -1;          // where Up and Down keep the caret across; -1: from the caret
    int m_lineHeight = 1;
    int m_horizontalUnit = 1;     // pixels per step of the horizontal scroll bar
    int m_caretWidth = 1;
    bool m_selectionShown = false;   // focused, or its context menu open
    bool m_selectingWords = false;   // after a double click, until the button is let go
    qsizetype m_wordStart = 0;       // the word that double click selected
    qsizetype m_wordEnd = 0;
    CaretBlink m_blink;
    qsizetype m_toldCaret = 0;    // as assistive technology last heard
    qsizetype m_toldAnchor = 0;
    QBasicTimer m_dragScroll;        // runs while a drag holds the pointer outside the text
    QPoint m_dragPoint;              // where that pointer is, in the viewport
};
