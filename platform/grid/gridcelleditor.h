// The grid's in-place editor: shows the current cell's text for selecting and
// copying and refuses every change. A character the column's kind would not
// take as input sounds the default beep. However long the value, it measures
// and draws only the part its width shows, so opening it and repainting it
// cost the same for a value of ten characters or of a hundred million: the
// value is read from its source a part at a time, and made whole only when
// it is copied whole.
#pragma once

#include "platform/textview/caretblink.h"

#include "gridkeys.h"
#include "core/textsource.h"
#include "platform/textview/charadvances.h"

#include <QWidget>
#include <functional>
#include <memory>

template <class Editor>
class EditorAccessible;

class GridCellEditor : public QWidget {
    Q_OBJECT
public:
    explicit GridCellEditor(QWidget* parent);
    ~GridCellEditor() override;

    // Whether the column's kind takes a character; others beep.
    std::function<bool(QChar)> takesChar;

    // Answers a character typed to the cell: refused, with a beep when the
    // kind would not take it.
    void refuseChar(QChar c);

    // The value; the caret goes to its end with nothing selected.
    void setSource(TextSourcePtr source);
    void setText(const QString& text) { setSource(WholeTextSource(text)); }
    // The whole value, made whole.
    QString text() const { return m_source->text(); }
    // A value that fits is placed by the alignment; a longer one starts at the left.
    void setAlignment(Qt::Alignment alignment);
    void selectAll();
    QString selectedText() const;
    void copy() const;

signals:
    void charRefused(QChar c, bool beeped);
    // A key that is the grid's (closing, rows, Tab, a typed character): the
    // grid performs it, closing the editor first unless a character was typed.
    void keyAction(gridkeys::Action action, QChar typed);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend class EditorAccessible<GridCellEditor>;

    bool moveKey(QKeyEvent* event);
    void moveCaret(qsizetype caret, bool keepAnchor);
    void scrollToCaret();
    // The most characters the width can show, and those from a place on.
    qsizetype mostShown() const { return width() + 2; }
    QString shownFrom(qsizetype from) const { return m_source->mid(from, mostShown()); }
    // Left edge of the text in the widget.
    double textLeft() const;
    double textWidth(qsizetype from, qsizetype to) const;
    qsizetype positionAt(double x) const;
    // From at, over characters that are (word) or are not part of words.
    qsizetype skip(qsizetype at, int step, bool word) const;
    qsizetype wordEdge(qsizetype from, int direction) const;
    void restartBlink();

    static constexpr int kMargin = 2;

    TextSourcePtr m_source = WholeTextSource(QString());
    std::unique_ptr<CharAdvances> m_advances;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    qsizetype m_first = 0;        // the first character in view
    CaretBlink m_blink;
    qsizetype m_toldCaret = 0;    // as assistive technology last heard
    qsizetype m_toldAnchor = 0;
};
