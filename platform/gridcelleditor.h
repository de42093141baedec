// The grid's in-place editor: shows the current cell's text for selecting and
// copying and refuses every change. A character the column's kind would not
// take as input sounds the default beep.
#pragma once

#include "gridkeys.h"

#include <QLineEdit>
#include <functional>

class GridCellEditor : public QLineEdit {
    Q_OBJECT
public:
    explicit GridCellEditor(QWidget* parent);

    // Whether the column's kind takes a character; others beep.
    std::function<bool(QChar)> takesChar;

    // Answers a character typed to the cell: refused, with a beep when the
    // kind would not take it.
    void RefuseChar(QChar c);

signals:
    void charRefused(QChar c, bool beeped);
    // A key that is the grid's (closing, rows, Tab, a typed character): the
    // grid performs it, closing the editor first unless a character was typed.
    void keyAction(gridkeys::Action action, QChar typed);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
