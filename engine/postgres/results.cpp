// The one classifier of a server result's status and the one taker of a
// command's results.
#include "engine/postgres/results.h"
#include "engine/sqlstate.h"

#include "engine/postgres/error.h"

PgResultKind pgResultKind(const PGresult* result)
{
    // No default: a status added to libpq is a warning here until it is placed.
    switch (PQresultStatus(result)) {
    case PGRES_SINGLE_TUPLE: return PgResultKind::Row;
    case PGRES_EMPTY_QUERY:
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK: return PgResultKind::Completed;
    case PGRES_BAD_RESPONSE:
    case PGRES_NONFATAL_ERROR:
    case PGRES_FATAL_ERROR:
    // The driver does not speak pipeline mode.
    case PGRES_PIPELINE_SYNC:
    case PGRES_PIPELINE_ABORTED: return PgResultKind::Failed;
    case PGRES_COPY_OUT:
    case PGRES_COPY_IN:
    case PGRES_COPY_BOTH: return PgResultKind::Copy;
    }
    return PgResultKind::Failed;
}

bool PgResults::takeArrived(PGconn* connection, const PgRowSink& onRow)
{
    // Once the connection is lost libpq answers at once with its failure.
    while (!PQisBusy(connection) || PQstatus(connection) == CONNECTION_BAD) {
        PGresult* next = PQgetResult(connection);
        if (!next)
            return true;
        PgResult result(next);
        switch (pgResultKind(next)) {
        case PgResultKind::Row:
            if (!m_failure) {
                ++m_rows;
                if (onRow)
                    onRow(next);
            }
            break;
        case PgResultKind::Completed:
            m_last = std::move(result);
            break;
        case PgResultKind::Failed:
            if (!m_failure)
                m_failure = std::move(result);
            break;
        case PgResultKind::Copy:
            m_copyRefused = true;
            if (!endCopy(connection, PQresultStatus(next)))
                return false;
            break;
        }
    }
    return false;
}

// Ends a copy the server began: the server's side is told that no data
// comes, and what it sends is taken and dropped. Until then libpq answers
// every look at the results with the copy again. False while the server's
// data is still on its way, or the end could not be sent yet.
bool PgResults::endCopy(PGconn* connection, ExecStatusType status)
{
    if (status == PGRES_COPY_IN || status == PGRES_COPY_BOTH) {
        if (PQputCopyEnd(connection, "the program sends no copy data") != 1)
            return false;
    }
    if (status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
        for (;;) {
            char* data = nullptr;
            const int got = PQgetCopyData(connection, &data, 1);
            if (data)
                PQfreemem(data);
            if (got == 0)
                return false;   // more is coming
            if (got < 0)
                break;          // the copy has ended (or failed); its result follows
        }
    }
    return true;
}

PgResult PgResults::outcome(PGconn* connection)
{
    if (m_copyRefused)
        throw pgRefusal(sqlstate::kFeatureNotSupported, QStringLiteral("The program does not copy data to or from the server"),
                        QStringLiteral("COPY ... FROM STDIN and COPY ... TO STDOUT are not supported, and nothing "
                                       "was copied. Copy to or from a file on the server, or use INSERT and SELECT."));
    if (m_failure)
        throw pgError(m_failure.get(), connection);
    return std::move(m_last);
}
