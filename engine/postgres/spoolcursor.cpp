#include "engine/postgres/spoolcursor.h"
#include "engine/sqlstate.h"

#include "engine/postgres/error.h"
#include "engine/postgres/link.h"
#include "engine/postgres/results.h"

#include <algorithm>
#include <optional>

bool pgRowsFit(const PGresult* result, const std::vector<PgColumn>& columns)
{
    if (PQnfields(result) != int(columns.size()))
        return false;
    for (int c = 0; c < PQnfields(result); ++c)
        if (PQftype(result, c) != columns[size_t(c)].type)
            return false;
    return true;
}

EDBEngineError pgRowsMismatch(const PGresult* result, const std::vector<PgColumn>& columns)
{
    return pgRefusal(sqlstate::kInternalError, QStringLiteral("The rows do not match the statement's columns"),
                     QStringLiteral("The statement was described with %1 columns and its rows came with %2 columns "
                                    "of other types; a table it reads may have changed meanwhile. Run it again.")
                         .arg(columns.size())
                         .arg(PQnfields(result)));
}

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
        if (column.reading == PgColumn::Reading::Text && !column.encoding) {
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
    std::optional<EDBEngineError> mismatch;
    link.command(
        [&text](PGconn* connection) {
            return PQsendQueryParams(connection, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        },
        [&](const PGresult* row) {
            if (spoolFailure || mismatch)
                return;
            if (!pgRowsFit(row, m_columns)) {
                mismatch = pgRowsMismatch(row, m_columns);
                return;
            }
            try {
                spoolPgRow(m_spool, row, 0, m_columns, m_moneyScale);
            } catch (const EDatabaseError& e) {
                spoolFailure = e;   // the statement still runs to its end: its effect is not undone
            }
        });
    if (mismatch)
        throw *mismatch;
    if (spoolFailure)
        throw *spoolFailure;
}
