// The grid's keys in two stages: what a key asks of the grid, decided here
// once for the grid and its in-place editor alike, and TDBGrid::perform, the
// one place that does it.
#pragma once

#include <QChar>
#include <QObject>

class QKeyEvent;

namespace gridkeys {
Q_NAMESPACE

enum class Action {
    None,             // not the grid's: the key goes on (in the editor, to the line edit)
    Nothing,          // taken and dropped: nothing can be added or deleted
    PreviousRow,
    NextRow,
    PreviousPage,     // a page is the rows the grid shows
    NextPage,
    FirstRow,         // the column stays
    LastRow,
    Home,             // the first column; in a one-column grid the first row
    End,              // the last column; in a one-column grid the last row
    PreviousColumn,
    NextColumn,
    PreviousCell,     // Tab's stops, wrapping to the row before
    NextCell,         // Tab's stops, wrapping to the next row
    PreviousControl,  // out of the grid, the way Tab goes elsewhere
    NextControl,
    OpenEditor,
    CloseEditor,
    TypeChar,         // a printable character: refused by the editor, which it opens
    CopyCell,         // the current cell's whole value to the clipboard
    CopyResult,       // the whole result, with a title line, to the clipboard
};
Q_ENUM_NS(Action)

// Where the key arrived: the grid itself or its open in-place editor.
enum class Target { Grid, Editor };
Q_ENUM_NS(Target)

Action actionOf(const QKeyEvent& key, Target target);

// The character a TypeChar key types.
QChar typedChar(const QKeyEvent& key);

}  // namespace gridkeys
