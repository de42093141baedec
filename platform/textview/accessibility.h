// What the editor, the grid's in-place editor and the grid tell assistive
// technology (screen readers, through Qt's accessibility bridge): each widget
// has an accessible interface (the text face of accessibletext.h; the grid's,
// platform/grid/accessiblegrid.h), made by a factory that the widget's room
// installs when the first of its widgets is built. An interface reads the
// widget's text only as far as a reader asks; the change notices below are
// sent only while assistive technology listens, so a text of a hundred
// megabytes costs nothing until it is read.
#pragma once

#include <QAccessible>
#include <QString>
#include <QtGlobal>

#include <functional>

class QAccessibleEvent;
class QWidget;

namespace accessibility {

// Installs a room's factory of interfaces; later calls with it do nothing.
void install(QAccessible::InterfaceFactory factory);

// The factory that makes a Face for each widget of the class Widget.
template <class Widget, class Face>
QAccessibleInterface* faceOf(const QString& className, QObject* object)
{
    if (className != QLatin1String(Widget::staticMetaObject.className()))
        return nullptr;
    return new Face(static_cast<Widget*>(object));
}

// Hands a notice to assistive technology (or the test's interceptor).
void tell(QAccessibleEvent* event);

// Whether assistive technology listens (or a test's interceptor): only then
// are the texts of changes worth making.
bool listening();

// The caret or the anchor moved (positions in the text interface's offsets).
void caretMoved(QWidget* widget, qsizetype oldCaret, qsizetype oldAnchor, qsizetype caret, qsizetype anchor);
// Characters at position were replaced: removed (the text that was there)
// and inserted. Callers make the texts only while listening().
void textReplaced(QWidget* widget, qsizetype position, const QString& removed, const QString& inserted);

// A table's current cell (the one cell its face has selected) moved, or its
// rows or columns were built anew.
void currentCellMoved(QWidget* table);
void tableReset(QWidget* table);

}  // namespace accessibility

// Hands every notice to the interceptor instead of assistive technology, for
// tests on platforms without a reader; an empty one ends that.
void SetAccessibilityInterceptor(std::function<void(QAccessibleEvent*)> interceptor);
