// What the editor, the grid's in-place editor and the grid tell assistive
// technology (screen readers, through Qt's accessibility bridge): each widget
// has an accessible interface (accessibletext.h, accessiblegrid.h), made by
// one factory that the widgets install when the first of them is built. An
// interface reads the widget's text only as far as a reader asks; the change
// notices below are sent only while assistive technology listens, so a text
// of a hundred megabytes costs nothing until it is read.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QAccessibleEvent;
class QWidget;
class TDBGrid;

namespace accessibility {

// Installs the factory of the program's interfaces; later calls do nothing.
void install();

// Whether assistive technology listens (or a test's interceptor): only then
// are the texts of changes worth making.
bool listening();

// The caret or the anchor moved (positions in the text interface's offsets).
void caretMoved(QWidget* widget, qsizetype oldCaret, qsizetype oldAnchor, qsizetype caret, qsizetype anchor);
// Characters at position were replaced: removed (the text that was there)
// and inserted. Callers make the texts only while listening().
void textReplaced(QWidget* widget, qsizetype position, const QString& removed, const QString& inserted);

// The grid's current cell moved, or its rows or columns were built anew.
void currentCellMoved(TDBGrid* grid);
void tableReset(TDBGrid* grid);

}  // namespace accessibility

// Hands every notice to the interceptor instead of assistive technology, for
// tests on platforms without a reader; an empty one ends that.
void SetAccessibilityInterceptor(std::function<void(QAccessibleEvent*)> interceptor);
