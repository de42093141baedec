#include "accessibletext.h"

#include <QTextBoundaryFinder>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

qsizetype bounded(qsizetype min, qsizetype value, qsizetype max)
{
    return std::clamp(value, min, max);
}

// Words and sentences are looked for in this many characters either side of
// the place asked about, within its line.
constexpr qsizetype kAround = 4096;

int offsetOf(qsizetype position)
{
    return int(bounded(-1, position, std::numeric_limits<int>::max()));
}

}  // namespace

TextAccessible::TextAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

void* TextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TextAccessible::text(QAccessible::Text type) const
{
    // The value is the whole text: asked for, it is made.
    if (type == QAccessible::Value)
        return textBetween(0, length());
    return QAccessibleWidget::text(type);
}

void TextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || caret() == anchor())
        return;
    *startOffset = offsetOf(qMin(caret(), anchor()));
    *endOffset = offsetOf(qMax(caret(), anchor()));
}

int TextAccessible::selectionCount() const
{
    return caret() == anchor() ? 0 : 1;
}

void TextAccessible::addSelection(int startOffset, int endOffset)
{
    // One selection at most: a new one takes the place of the old.
    setSelection(0, startOffset, endOffset);
}

void TextAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        select(caret(), caret());
}

void TextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    select(bounded(0, startOffset, length()), bounded(0, endOffset, length()));
}

int TextAccessible::cursorPosition() const
{
    return offsetOf(caret());
}

void TextAccessible::setCursorPosition(int position)
{
    const qsizetype at = bounded(0, position, length());
    select(at, at);
}

QString TextAccessible::text(int startOffset, int endOffset) const
{
    const qsizetype from = bounded(0, startOffset, length());
    const qsizetype to = bounded(from, endOffset, length());
    return textBetween(from, to);
}

int TextAccessible::characterCount() const
{
    return offsetOf(length());
}

std::pair<qsizetype, qsizetype> TextAccessible::unitAt(qsizetype offset, QAccessible::TextBoundaryType type) const
{
    const qsizetype size = length();
    if (offset < 0 || offset > size)
        return {-1, -1};
    switch (type) {
    case QAccessible::CharBoundary: {
        if (offset == size)
            return {size, size};
        const QString pair = textBetween(offset, qMin(size, offset + 2));
        return {offset, offset + (pair.size() == 2 && pair.at(0).isHighSurrogate() ? 2 : 1)};
    }
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return lineAround(offset);
    case QAccessible::NoBoundary:
        return {0, size};
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        break;
    }
    // Words and sentences: from the text around offset within its line.
    const auto [lineStart, lineEnd] = lineAround(offset);
    const qsizetype from = qMax(lineStart, offset - kAround);
    const qsizetype to = qMin(lineEnd, offset + kAround);
    if (from == to)
        return {offset, offset};
    const QString around = textBetween(from, to);
    QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                  : QTextBoundaryFinder::Sentence,
                               around);
    finder.setPosition(qMin(offset, to - 1) - from);
    qsizetype start = finder.position();
    if (!finder.isAtBoundary() || finder.position() == around.size())
        start = finder.toPreviousBoundary();
    finder.setPosition(start);
    qsizetype end = finder.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = around.size();
    return {from + start, from + end};
}

QString TextAccessible::unitText(std::pair<qsizetype, qsizetype> unit, int* startOffset, int* endOffset) const
{
    *startOffset = offsetOf(unit.first);
    *endOffset = offsetOf(unit.second);
    if (unit.first < 0)
        return QString();
    return textBetween(unit.first, unit.second);
}

QString TextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                     int* endOffset) const
{
    return unitText(unitAt(offset, boundaryType), startOffset, endOffset);
}

QString TextAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    const auto unit = unitAt(offset, boundaryType);
    if (unit.first <= 0)
        return unitText({-1, -1}, startOffset, endOffset);
    return unitText(unitAt(unit.first - 1, boundaryType), startOffset, endOffset);
}

QString TextAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const
{
    const auto unit = unitAt(offset, boundaryType);
    if (unit.first < 0 || unit.second >= length())
        return unitText({-1, -1}, startOffset, endOffset);
    return unitText(unitAt(unit.second, boundaryType), startOffset, endOffset);
}

QRect TextAccessible::characterRect(int offset) const
{
    if (offset < 0 || offset > length())
        return QRect();
    const QRect rect = characterRectInWidget(offset);
    return rect.isNull() ? QRect() : QRect(widget()->mapToGlobal(rect.topLeft()), rect.size());
}

int TextAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = widget()->mapFromGlobal(point);
    if (!widget()->rect().contains(local))
        return -1;
    return offsetOf(positionAtWidgetPoint(local));
}

void TextAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex);
    scrollTo(bounded(0, startIndex, length()));
}

QString TextAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One font and colour throughout: no attributes of parts.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}
