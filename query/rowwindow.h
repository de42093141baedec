// The rows of an open result that a grid shows: at most size() consecutive
// rows, one of them current. Rows are read from the cursor only when a move
// needs them; nothing is read ahead. Every operation either completes or
// raises and leaves the window as it was.
//
// Invariants after every operation: the window holds at most size() rows,
// consecutive from firstRow(); current() indexes one of them (0 when none);
// without rows the window starts at row 0; once rowCount() is known the
// window lies within the result.
#pragma once

#include "engine/value.h"

#include <vector>

class Cursor;

class RowWindow {
public:
    // Reads nothing; fill() reads the first rows. The cursor outlives the window.
    RowWindow(Cursor& cursor, int size);

    void fill();

    int size() const { return m_size; }
    // Grows or shrinks the window to rows (at least 1), keeping the current
    // row in it; growing reads the rows that come into it.
    void setSize(int rows);

    // The rows held: none only for a result without rows.
    const std::vector<Row>& rows() const { return m_rows; }
    qint64 firstRow() const { return m_first; }   // absolute position of rows()[0]
    int current() const { return m_current; }
    qint64 currentRow() const { return m_first + m_current; }
    // The result's number of rows once its end has been seen, otherwise -1.
    qint64 rowCount() const { return m_rowCount; }

    // Moves stop at the first and the last row of the result.
    void moveBy(qint64 rows);
    void first();
    void last();

    // Memory held by the window and its cursor, in bytes.
    qint64 bytesHeld() const;

private:
    // Checks the invariants when an operation ends, also by a raise.
    struct Checked {
        const RowWindow& window;
        ~Checked() { Q_ASSERT(window.invariantsHold()); }
    };
    bool invariantsHold() const;
    void show(qint64 start, qint64 end, qint64 currentRow, std::vector<Row> read = {}, qint64 readFirst = 0);

    Cursor& m_cursor;
    int m_size;
    std::vector<Row> m_rows;
    qint64 m_first = 0;
    int m_current = 0;
    qint64 m_rowCount = -1;   // known once the end of the result has been seen
};
