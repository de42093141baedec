// What a server's answer to a command means, decided in one place: every
// result libpq hands back is classified here, and every loop over a command's
// results is the one in takePgResults.
#pragma once

#include "pglink.h"

#include <functional>

enum class PgResultKind {
    Row,        // one row of single-row mode
    Completed,  // the command or query ended well (also an empty statement)
    Failed,     // the server's or libpq's failure, and what the driver cannot follow (COPY, pipelines)
};

PgResultKind pgResultKind(const PGresult* result);

// Takes every result of the command sent last, also after a failure, so the
// connection is ready for the next command. Each row of single-row mode before
// any failure goes to onRow. Returns the last completed result (null when
// none came); raises the first failure once all results are taken.
PgResult takePgResults(PGconn* connection, const std::function<void(const PGresult*)>& onRow = {});
