#include "pgspoolcursor.h"

#include "pgerror.h"
#include "pglink.h"
#include "pgresults.h"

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
        spool.add(pgValue(column, PQgetvalue(result, row, c), PQgetlength(result, row, c), moneyScale));
    }
    spool.endRow();
}

Row pgRow(const PGresult* result, int row, const std::vector<PgColumn>& columns, qint64 moneyScale)
{
    const int width = std::min<int>(PQnfields(result), int(columns.size()));
    Row values;
    values.reserve(size_t(width));
    for (int c = 0; c < width; ++c)
        values.push_back(PQgetisnull(result, row, c) ? Value::null()
                                                     : pgValue(columns[size_t(c)], PQgetvalue(result, row, c),
                                                               PQgetlength(result, row, c), moneyScale));
    return values;
}

PgSpoolCursor::PgSpoolCursor(const std::vector<PgColumn>& columns, qint64 moneyScale)
    : m_columns(columns), m_moneyScale(moneyScale)
{
    for (const PgColumn& column : m_columns)
        m_info.push_back(column.info);
}

void PgSpoolCursor::readAll(PgLink& link, const QByteArray& text)
{
    ServerCall call(link.report());
    std::optional<EDatabaseError> spoolFailure;
    link.command(
        [&text](PGconn* connection) {
            return PQsendQueryParams(connection, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        },
        [&](const PGresult* row) {
            if (spoolFailure)
                return;
            try {
                spoolPgRow(m_spool, row, 0, m_columns, m_moneyScale);
            } catch (const EDatabaseError& e) {
                spoolFailure = e;   // the statement still runs to its end: its effect is not undone
            }
        });
    if (spoolFailure)
        throw *spoolFailure;
}
