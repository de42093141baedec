#include "pgspoolcursor.h"

#include "pgerror.h"
#include "pglink.h"

#include <algorithm>
#include <optional>

void spoolPgRow(RowSpool& spool, const PGresult* result, int row, const std::vector<PgColumn>& columns,
                qint64 moneyScale)
{
    const int width = std::min<int>(PQnfields(result), int(columns.size()));
    spool.beginRow();
    for (int c = 0; c < width; ++c) {
        if (PQgetisnull(result, row, c)) {
            spool.addNull();
            continue;
        }
        const PgColumn& column = columns[size_t(c)];
        if (column.reading == PgColumn::Reading::Text) {
            // As pgValue gives it, straight from libpq's buffer: a large
            // result's text is not copied twice.
            spool.addText(PQgetvalue(result, row, c), PQgetlength(result, row, c));
            continue;
        }
        const Value v = pgValue(column, PQgetvalue(result, row, c), PQgetlength(result, row, c), moneyScale);
        switch (v.type) {
        case Value::Type::Null: spool.addNull(); break;
        case Value::Type::Integer: spool.addInteger(v.integer); break;
        case Value::Type::Real: spool.addReal(v.real); break;
        case Value::Type::Text: spool.addText(v.bytes.constData(), v.bytes.size()); break;
        case Value::Type::Blob: spool.addBlob(v.bytes.constData(), v.bytes.size()); break;
        }
    }
    spool.endRow();
}

PgSpoolCursor::PgSpoolCursor(const std::vector<PgColumn>& columns, qint64 moneyScale)
    : m_columns(columns), m_moneyScale(moneyScale)
{
    for (const PgColumn& column : m_columns)
        m_info.push_back(column.info);
}

void PgSpoolCursor::readAll(PgLink& link, const QByteArray& text)
{
    PGconn* connection = link.handle();
    ServerCall call(link.report());
    if (!PQsendQueryParams(connection, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        throw pgError(nullptr, connection);
    PQsetSingleRowMode(connection);
    PgResult failure;
    std::optional<EDatabaseError> spoolFailure;
    // Every result is taken, also after a failure, so the connection is ready
    // for the next statement.
    while (PGresult* next = PQgetResult(connection)) {
        PgResult result(next);
        const ExecStatusType status = PQresultStatus(next);
        if (status == PGRES_SINGLE_TUPLE) {
            if (failure || spoolFailure)
                continue;
            try {
                spoolPgRow(m_spool, next, 0, m_columns, m_moneyScale);
            } catch (const EDatabaseError& e) {
                spoolFailure = e;   // the statement still runs to its end: its effect is not undone
            }
        } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && !failure) {
            failure = std::move(result);
        }
    }
    if (failure)
        throw pgError(failure.get(), connection);
    if (spoolFailure)
        throw *spoolFailure;
}

int PgSpoolCursor::fetch(qint64 first, int count, std::vector<Row>& rows)
{
    if (first < 0 || count <= 0 || first >= m_spool.rowCount())
        return 0;
    const qint64 available = std::min<qint64>(count, m_spool.rowCount() - first);
    m_spool.read(first, available, rows);
    return int(available);
}

qint64 PgSpoolCursor::fetchLast(int count, std::vector<Row>& rows)
{
    const qint64 first = std::max<qint64>(0, m_spool.rowCount() - std::max(count, 0));
    m_spool.read(first, m_spool.rowCount() - first, rows);
    return first;
}
