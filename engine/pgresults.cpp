// The one classifier of a server result's status and the one loop that takes
// a command's results.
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

PgResult takePgResults(PGconn* connection, const std::function<void(const PGresult*)>& onRow)
{
    PgResult last;
    PgResult failure;
    while (PGresult* next = PQgetResult(connection)) {
        PgResult result(next);
        switch (pgResultKind(next)) {
        case PgResultKind::Row:
            if (!failure && onRow)
                onRow(next);
            break;
        case PgResultKind::Completed:
            last = std::move(result);
            break;
        case PgResultKind::Failed:
            if (!failure)
                failure = std::move(result);
            break;
        }
    }
    if (failure)
        throw pgError(failure.get(), connection);
    return last;
}
