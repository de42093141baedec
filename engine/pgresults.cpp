// The one classifier of a server result's status and the one taker of a
// command's results.
#include "pgresults.h"

#include "pgerror.h"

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
    // The driver speaks neither the copy protocol nor pipeline mode.
    case PGRES_COPY_OUT:
    case PGRES_COPY_IN:
    case PGRES_COPY_BOTH:
    case PGRES_PIPELINE_SYNC:
    case PGRES_PIPELINE_ABORTED: return PgResultKind::Failed;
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
        }
    }
    return false;
}

PgResult PgResults::outcome(PGconn* connection)
{
    if (m_failure)
        throw pgError(m_failure.get(), connection);
    return std::move(m_last);
}
