#include "accessibility.h"

#include <QAccessible>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

qsizetype bounded(qsizetype min, qsizetype value, qsizetype max)
{
    return std::clamp(value, min, max);
}

std::function<void(QAccessibleEvent*)>& interceptor()
{
    static std::function<void(QAccessibleEvent*)> held;
    return held;
}

int clampedOffset(qsizetype position)
{
    return int(bounded(0, position, std::numeric_limits<int>::max()));
}

}  // namespace

namespace accessibility {

void install(QAccessible::InterfaceFactory factory)
{
    // Widgets are built on the window's thread only.
    static std::vector<QAccessible::InterfaceFactory> installed;
    if (std::find(installed.begin(), installed.end(), factory) != installed.end())
        return;
    installed.push_back(factory);
    QAccessible::installFactory(factory);
}

void tell(QAccessibleEvent* event)
{
    if (interceptor())
        interceptor()(event);
    else
        QAccessible::updateAccessibility(event);
}

bool listening()
{
    return interceptor() || QAccessible::isActive();
}

void caretMoved(QWidget* widget, qsizetype oldCaret, qsizetype oldAnchor, qsizetype caret, qsizetype anchor)
{
    if (!listening())
        return;
    // An empty selection that only moves with the caret is no news.
    const bool wasSelected = oldCaret != oldAnchor;
    const bool selected = caret != anchor;
    if ((wasSelected || selected) &&
        (qMin(oldCaret, oldAnchor) != qMin(caret, anchor) || qMax(oldCaret, oldAnchor) != qMax(caret, anchor))) {
        QAccessibleTextSelectionEvent selection(widget, clampedOffset(qMin(caret, anchor)),
                                                clampedOffset(qMax(caret, anchor)));
        selection.setCursorPosition(clampedOffset(caret));
        tell(&selection);
    }
    if (oldCaret != caret) {
        QAccessibleTextCursorEvent cursor(widget, clampedOffset(caret));
        tell(&cursor);
    }
}

void textReplaced(QWidget* widget, qsizetype position, const QString& removed, const QString& inserted)
{
    if (!listening() || (removed.isEmpty() && inserted.isEmpty()))
        return;
    const int at = clampedOffset(position);
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(widget, at, inserted);
        tell(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(widget, at, removed);
        tell(&event);
    } else {
        QAccessibleTextUpdateEvent event(widget, at, removed, inserted);
        tell(&event);
    }
}

void currentCellMoved(QWidget* table)
{
    if (!listening())
        return;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(table);
    QAccessibleTableInterface* cells = face ? face->tableInterface() : nullptr;
    const QList<QAccessibleInterface*> current = cells ? cells->selectedCells() : QList<QAccessibleInterface*>();
    if (current.isEmpty())
        return;
    QAccessibleEvent selection(current.first(), QAccessible::Selection);
    tell(&selection);
    if (table->hasFocus()) {
        QAccessibleEvent focus(current.first(), QAccessible::Focus);
        tell(&focus);
    }
}

void tableReset(QWidget* table)
{
    if (!listening())
        return;
    QAccessibleTableModelChangeEvent reset(table, QAccessibleTableModelChangeEvent::ModelReset);
    tell(&reset);
}

}  // namespace accessibility

void SetAccessibilityInterceptor(std::function<void(QAccessibleEvent*)> interceptor)
{
    ::interceptor() = std::move(interceptor);
}
