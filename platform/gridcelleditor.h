// The grid's in-place editor: shows the current cell's text for selecting and
// copying and refuses every change. A character the column's kind would not
// take as input sounds the default beep.
#pragma once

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
    // Esc or Enter: the grid closes the editor.
    void closeRequested();
    // A key that moves in the grid (rows, Tab): the grid closes the editor
    // and carries the key out.
    void gridKey(QKeyEvent* event);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
