#include "rowwindow.h"

#include "engine/engine.h"

#include <algorithm>

RowWindow::RowWindow(Cursor& cursor, int size) : m_cursor(cursor), m_size(std::max(1, size)) {}

void RowWindow::fill()
{
    const Checked checked{*this};
    show(0, m_size - 1, 0);
}

// Makes rows start..end the window (fewer when the result ends before end)
// with currentRow current, taking rows from those just read, those held, and
// the cursor for the rest. Commits only when everything has been read.
void RowWindow::show(qint64 start, qint64 end, qint64 currentRow, std::vector<Row> read, qint64 readFirst)
{
    if (m_rowCount >= 0)
        end = std::min(end, m_rowCount - 1);
    const qint64 readEnd = readFirst + qint64(read.size());
    const qint64 heldEnd = m_first + qint64(m_rows.size());
    const auto have = [&](qint64 r) { return (r >= readFirst && r < readEnd) || (r >= m_first && r < heldEnd); };

    std::vector<Row> rows;
    rows.reserve(size_t(std::max<qint64>(0, end - start + 1)));
    for (qint64 r = start; r <= end;) {
        if (r >= readFirst && r < readEnd) {
            rows.push_back(std::move(read[size_t(r - readFirst)]));
            ++r;
        } else if (r >= m_first && r < heldEnd) {
            rows.push_back(m_rows[size_t(r - m_first)]);
            ++r;
        } else {
            qint64 runEnd = r;
            while (runEnd < end && !have(runEnd + 1))
                ++runEnd;
            const int wanted = int(runEnd - r + 1);
            const int got = m_cursor.fetch(r, wanted, rows);
            if (got < wanted) {
                m_rowCount = r + got;
                break;
            }
            r = runEnd + 1;
        }
    }
    m_rows = std::move(rows);
    m_first = m_rows.empty() ? 0 : start;
    m_current = int(std::clamp<qint64>(currentRow - m_first, 0, std::max<qint64>(0, qint64(m_rows.size()) - 1)));
}

void RowWindow::setSize(int rows)
{
    const Checked checked{*this};
    rows = std::max(1, rows);
    if (rows == m_size)
        return;
    if (!m_rows.empty()) {
        const qint64 current = currentRow();
        if (rows < qint64(m_rows.size())) {
            const qint64 start = std::max(m_first, current - rows + 1);
            show(start, start + rows - 1, current);
        } else {
            show(m_first, m_first + rows - 1, current);
            // At the end of the result the window grows upwards.
            if (qint64(m_rows.size()) < rows && m_first > 0) {
                const qint64 end = m_first + qint64(m_rows.size()) - 1;
                show(std::max<qint64>(0, end - rows + 1), end, current);
            }
        }
    }
    m_size = rows;
}

void RowWindow::moveBy(qint64 rows)
{
    const Checked checked{*this};
    if (m_rows.empty())
        return;
    const qint64 end = m_first + qint64(m_rows.size()) - 1;
    qint64 target = std::max<qint64>(0, currentRow() + rows);
    if (m_rowCount >= 0)
        target = std::min(target, m_rowCount - 1);
    if (target >= m_first && target <= end) {
        m_current = int(target - m_first);
        return;
    }
    if (target < m_first) {
        show(target, target + m_size - 1, target);
        return;
    }
    // Forward past the window: read only the rows that will be in it (the
    // cursor passes over the others).
    const qint64 from = std::max(end + 1, target - m_size + 1);
    const int wanted = int(target - from + 1);
    std::vector<Row> read;
    const int got = m_cursor.fetch(from, wanted, read);
    if (got < wanted) {
        if (got == 0 && from > end + 1) {   // the result ends before from
            last();
            return;
        }
        m_rowCount = from + got;
        target = m_rowCount - 1;
    }
    show(std::max<qint64>(0, target - m_size + 1), target, target, std::move(read), from);
}

void RowWindow::first()
{
    const Checked checked{*this};
    if (m_rows.empty())
        return;
    if (m_first == 0) {
        m_current = 0;
        return;
    }
    show(0, m_size - 1, 0);
}

void RowWindow::last()
{
    const Checked checked{*this};
    if (m_rows.empty())
        return;
    const qint64 heldEnd = m_first + qint64(m_rows.size());
    if (m_rowCount >= 0 && heldEnd == m_rowCount) {
        m_current = int(m_rows.size()) - 1;
        return;
    }
    std::vector<Row> read;
    const qint64 first = m_cursor.fetchLast(m_size, read);
    m_rowCount = first + qint64(read.size());
    m_rows = std::move(read);
    m_first = first;
    m_current = std::max(0, int(m_rows.size()) - 1);
}

bool RowWindow::invariantsHold() const
{
    const qint64 held = qint64(m_rows.size());
    const bool rows = m_size >= 1 && held <= m_size && m_first >= 0;
    const bool current = held == 0 ? m_current == 0 && m_first == 0 : m_current >= 0 && m_current < held;
    const bool count = m_rowCount < 0 || m_first + held <= m_rowCount;
    return rows && current && count;
}

qint64 RowWindow::bytesHeld() const
{
    qint64 bytes = qint64(sizeof(*this)) + qint64(m_rows.capacity() * sizeof(Row));
    for (const Row& row : m_rows) {
        bytes += qint64(row.capacity() * sizeof(Value));
        for (const Value& v : row)
            bytes += v.bytes.capacity();
    }
    return bytes + m_cursor.bytesHeld();
}
