#include "pgscrollcursor.h"

#include "pgerror.h"

#include <algorithm>

PgScrollCursor::PgScrollCursor(std::shared_ptr<PgLink> link, QByteArray name, const std::vector<PgColumn>& columns,
                               qint64 moneyScale, bool ownTransaction)
    : m_link(std::move(link)), m_name(std::move(name)), m_columns(columns), m_moneyScale(moneyScale),
      m_ownTransaction(ownTransaction)
{
    for (const PgColumn& column : m_columns)
        m_info.push_back(column.info);
}

PgScrollCursor::~PgScrollCursor()
{
    // Ending the transaction closes the cursor with it; within the user's own
    // transaction only the cursor is closed. After a failure COMMIT rolls back.
    m_link->execQuietly(m_ownTransaction ? QByteArray("COMMIT") : "CLOSE " + m_name);
}

std::vector<PgResult> PgScrollCursor::run(const QByteArray& commands)
{
    if (m_failure)
        throw *m_failure;
    PGconn* connection = m_link->handle();
    std::vector<PgResult> results;
    PgResult failure;
    {
        ServerCall call(m_link->report());
        if (!PQsendQuery(connection, commands.constData())) {
            m_failure = pgError(nullptr, connection);
            throw *m_failure;
        }
        while (PGresult* next = PQgetResult(connection)) {
            PgResult result(next);
            const ExecStatusType status = PQresultStatus(next);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                if (!failure)
                    failure = std::move(result);
            } else {
                results.push_back(std::move(result));
            }
        }
    }
    if (failure) {
        m_failure = pgError(failure.get(), connection);
        throw *m_failure;
    }
    return results;
}

void PgScrollCursor::append(const PGresult* result, bool backward, std::vector<Row>& rows)
{
    const int count = PQntuples(result);
    const int width = std::min<int>(PQnfields(result), int(m_columns.size()));
    for (int r = 0; r < count; ++r) {
        const int row = backward ? count - 1 - r : r;
        Row values;
        values.reserve(size_t(width));
        for (int c = 0; c < width; ++c) {
            if (PQgetisnull(result, row, c))
                values.push_back(Value::null());
            else
                values.push_back(pgValue(m_columns[size_t(c)], PQgetvalue(result, row, c),
                                         PQgetlength(result, row, c), m_moneyScale));
        }
        rows.push_back(std::move(values));
    }
    m_rowsRead += count;
}

int PgScrollCursor::fetch(qint64 first, int count, std::vector<Row>& rows)
{
    if (first < 0 || count <= 0 || (m_rowCount >= 0 && first >= m_rowCount))
        return 0;
    const QByteArray fetchRows = "FETCH FORWARD " + QByteArray::number(count) + " FROM " + m_name;
    const bool moving = m_position != first;
    const std::vector<PgResult> results =
        run(moving ? "MOVE ABSOLUTE " + QByteArray::number(first) + " FROM " + m_name + ";" + fetchRows : fetchRows);
    const PGresult* fetched = results.back().get();
    const int got = PQntuples(fetched);
    append(fetched, false, rows);
    if (got == count) {
        m_position = first + count;
    } else {
        // The cursor stands after the last row.
        const bool onFirst = first == 0 || (moving && QByteArray(PQcmdTuples(results.front().get())) == "1");
        if (got > 0 || onFirst)
            m_rowCount = first + got;
        m_position = m_rowCount >= 0 ? m_rowCount + 1 : -1;
    }
    return got;
}

qint64 PgScrollCursor::fetchLast(int count, std::vector<Row>& rows)
{
    count = std::max(count, 1);
    if (m_rowCount >= 0) {
        const qint64 first = std::max<qint64>(0, m_rowCount - count);
        fetch(first, int(m_rowCount - first), rows);
        return first;
    }
    // Counts the rest on the server (nothing crosses the network), then reads
    // the last rows backwards from the end.
    QByteArray commands;
    if (m_position < 0)
        commands = "MOVE ABSOLUTE 0 FROM " + m_name + ";";
    commands += "MOVE FORWARD ALL FROM " + m_name + ";FETCH BACKWARD " + QByteArray::number(count) + " FROM " + m_name;
    const std::vector<PgResult> results = run(commands);
    const qint64 from = std::max<qint64>(m_position, 0);
    const qint64 moved = QByteArray(PQcmdTuples(results[results.size() - 2].get())).toLongLong();
    const PGresult* fetched = results.back().get();
    m_rowCount = from + moved;
    const int got = PQntuples(fetched);
    append(fetched, true, rows);
    m_position = m_rowCount - got + 1;
    return m_rowCount - got;
}
