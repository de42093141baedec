// The accessible face of the program's text editors: the statement editor
// (TMemo) and the grid's in-place editor. A reader gets the text it asks for,
// the caret, the selection and where characters stand; words and lines are
// found from the text around the place asked about, never from the whole.
// Offsets are the editors' own positions (a line break is one character).
#pragma once

#include <QAccessibleWidget>

#include <utility>

class TextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    TextAccessible(QWidget* widget, QAccessible::Role role);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;

    // QAccessibleTextInterface.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

protected:
    // What each editor supplies, in its own positions and widget coordinates.
    virtual qsizetype length() const = 0;
    virtual QString textBetween(qsizetype from, qsizetype to) const = 0;
    virtual qsizetype caret() const = 0;
    virtual qsizetype anchor() const = 0;
    virtual void select(qsizetype anchor, qsizetype caret) = 0;
    // The line holding position: its start and its end, with its line break.
    virtual std::pair<qsizetype, qsizetype> lineAround(qsizetype position) const = 0;
    virtual QRect characterRectInWidget(qsizetype position) const = 0;
    virtual qsizetype positionAtWidgetPoint(const QPoint& point) const = 0;
    virtual void scrollTo(qsizetype position) = 0;

private:
    // The unit of the boundary type that holds offset; nullopt-like (-1, -1)
    // for an offset outside the text.
    std::pair<qsizetype, qsizetype> unitAt(qsizetype offset, QAccessible::TextBoundaryType type) const;
    QString unitText(std::pair<qsizetype, qsizetype> unit, int* startOffset, int* endOffset) const;
};

// The face of one editor, declared once for both: each editor's room defines
// its members for its own widget (memo/accessiblememo.cpp,
// grid/accessiblecelleditor.cpp), and the editor makes its face with this
// declaration alone, so the face's file includes the editor and not the
// reverse. There is no general definition, so a face of any other widget
// does not link.
template <class Editor>
class EditorAccessible final : public TextAccessible {
public:
    explicit EditorAccessible(Editor* editor);
    QAccessible::State state() const override;

protected:
    qsizetype length() const override;
    QString textBetween(qsizetype from, qsizetype to) const override;
    qsizetype caret() const override;
    qsizetype anchor() const override;
    void select(qsizetype anchor, qsizetype caret) override;
    std::pair<qsizetype, qsizetype> lineAround(qsizetype position) const override;
    QRect characterRectInWidget(qsizetype position) const override;
    qsizetype positionAtWidgetPoint(const QPoint& point) const override;
    void scrollTo(qsizetype position) override;

private:
    Editor* editor() const { return static_cast<Editor*>(widget()); }
};
