// A dataset over rows of texts kept in memory, for grid tests that need no
// engine: the row window as the grid expects it, a count of rows that becomes
// known once the last row has been reached, and a move that can be made to
// fail the way an engine's read can.
#pragma once

#include "core/dataset.h"
#include "core/exception.h"

#include <QStringList>
#include <memory>
#include <vector>

class ListField : public TField {
public:
    QString nullText;
    bool numeric = false;

    QString NullText() const override { return nullText; }
    bool IsValidChar(QChar c) const override { return !numeric || c.isDigit() || c == u'-' || c == u'+'; }
};

class ListDataSet : public TDataSet {
public:
    using TDataSet::TDataSet;

    std::vector<std::unique_ptr<ListField>> fields;
    QList<QStringList> rows;
    bool failNextMove = false;   // the next move raises, as a failed read would
    int largestWindow = 0;       // the most rows the window ever held

    ListField* AddField(const QString& name, int width = 10)
    {
        auto field = std::make_unique<ListField>();
        field->FieldName = name;
        field->DisplayWidth = width;
        fields.push_back(std::move(field));
        return fields.back().get();
    }

    // Rows "r0", "r1", ... with one text per field: "<field>-<row>".
    void AddRows(int count)
    {
        for (int r = 0; r < count; ++r) {
            QStringList row;
            for (const auto& field : fields)
                row << QStringLiteral("%1-%2").arg(field->FieldName).arg(rows.size());
            rows << row;
        }
    }

    void Open()
    {
        m_active = true;
        m_first = 0;
        m_current = 0;
        m_reachedEnd = false;
        note();
        emit activeChanged();
    }

    void Close()
    {
        m_active = false;
        emit activeChanged();
    }

    bool Active() const override { return m_active; }
    int FieldCount() const override { return m_active ? int(fields.size()) : 0; }
    TField* Field(int index) const override { return fields.at(index).get(); }

    void SetWindowSize(int size) override
    {
        m_windowSize = qMax(1, size);
        if (!m_active)
            return;
        if (m_current >= m_first + m_windowSize)
            m_first = m_current - m_windowSize + 1;
        note();
        emit windowChanged();
    }
    int WindowSize() const override { return m_windowSize; }
    int WindowRowCount() const override
    {
        return m_active ? int(qMin<qint64>(m_windowSize, rows.size() - m_first)) : 0;
    }
    int CurrentWindowRow() const override { return int(m_current - m_first); }
    QString CellText(int windowRow, int field) const override { return rows.at(m_first + windowRow).at(field); }

    // Puts the current row on a line of the window, as earlier moves would have.
    void Place(qint64 row, int line)
    {
        m_current = row;
        m_first = row - line;
        note();
        emit windowChanged();
    }

    void MoveBy(int n) override
    {
        fail();
        moveTo(qBound<qint64>(0, m_current + n, qMax<qint64>(0, rows.size() - 1)));
    }
    void First() override
    {
        fail();
        moveTo(0);
    }
    void Last() override
    {
        fail();
        moveTo(qMax<qint64>(0, rows.size() - 1));
    }
    qint64 RecNo() const override { return m_active ? m_current : -1; }
    qint64 RecordCount() const override { return m_reachedEnd ? rows.size() : -1; }

private:
    void fail()
    {
        if (failNextMove) {
            failNextMove = false;
            throw Exception(QStringLiteral("Cannot read the row"));
        }
    }

    void moveTo(qint64 row)
    {
        m_current = row;
        if (m_current < m_first)
            m_first = m_current;
        if (m_current >= m_first + m_windowSize)
            m_first = m_current - m_windowSize + 1;
        if (m_current == rows.size() - 1 || rows.isEmpty())
            m_reachedEnd = true;
        note();
        emit windowChanged();
    }

    void note() { largestWindow = qMax(largestWindow, WindowRowCount()); }

    bool m_active = false;
    int m_windowSize = 1;
    qint64 m_first = 0;
    qint64 m_current = 0;
    bool m_reachedEnd = false;
};
