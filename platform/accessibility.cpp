#include "accessibility.h"

#include "accessiblegrid.h"
#include "accessibletext.h"
#include "dbgrid.h"
#include "gridcelleditor.h"
#include "memo.h"

#include <QAccessible>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

qsizetype bounded(qsizetype min, qsizetype value, qsizetype max)
{
    return std::clamp(value, min, max);
}

QAccessibleInterface* makeInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("TMemo"))
        return new MemoAccessible(static_cast<TMemo*>(object));
    if (className == QLatin1String("GridCellEditor"))
        return new CellEditorAccessible(static_cast<GridCellEditor*>(object));
    if (className == QLatin1String("TDBGrid"))
        return new GridAccessible(static_cast<TDBGrid*>(object));
    return nullptr;
}

std::function<void(QAccessibleEvent*)>& interceptor()
{
    static std::function<void(QAccessibleEvent*)> held;
    return held;
}

void tell(QAccessibleEvent* event)
{
    if (interceptor())
        interceptor()(event);
    else
        QAccessible::updateAccessibility(event);
}

int clampedOffset(qsizetype position)
{
    return int(bounded(0, position, std::numeric_limits<int>::max()));
}

}  // namespace

namespace accessibility {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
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

void currentCellMoved(TDBGrid* grid)
{
    if (!listening())
        return;
    auto* table = static_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(grid));
    const auto [row, column] = table->currentCell();
    QAccessibleInterface* cell = table->cellAt(row, column);
    if (!cell)
        return;
    QAccessibleEvent selection(cell, QAccessible::Selection);
    tell(&selection);
    if (grid->hasFocus()) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        tell(&focus);
    }
}

void tableReset(TDBGrid* grid)
{
    if (!listening())
        return;
    QAccessibleTableModelChangeEvent reset(grid, QAccessibleTableModelChangeEvent::ModelReset);
    tell(&reset);
}

}  // namespace accessibility

void SetAccessibilityInterceptor(std::function<void(QAccessibleEvent*)> interceptor)
{
    ::interceptor() = std::move(interceptor);
}
