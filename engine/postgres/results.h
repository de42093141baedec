// What a server's answer to a command means, decided in one place: every
// result libpq hands back is classified here, and every command's results are
// taken by PgResults.
#pragma once

#include <libpq-fe.h>

#include <QtGlobal>
#include <functional>
#include <memory>

struct PgResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

enum class PgResultKind {
    Row,        // one row of single-row mode
    Completed,  // the command or query ended well (also an empty statement)
    Failed,     // the server's or libpq's failure, and what the driver cannot follow (pipelines)
    Copy,       // the copy protocol, which the program does not speak: ended at once, refused
};

PgResultKind pgResultKind(const PGresult* result);

using PgRowSink = std::function<void(const PGresult*)>;

// The results of the command sent last, taken as they arrive, also after a
// failure, so that the connection is ready for the next command. Taking may
// stop where nothing has arrived and go on later.
class PgResults {
public:
    // Takes the results libpq has whole, never waiting for the server; true
    // once the command's last result has been taken. Each row of single-row
    // mode before any failure goes to onRow.
    bool takeArrived(PGconn* connection, const PgRowSink& onRow);

    qint64 rows() const { return m_rows; }
    const PGresult* failure() const { return m_failure.get(); }

    // Once every result is taken: the last completed result (null when none
    // came); raises the first failure, or the refusal of a copy.
    PgResult outcome(PGconn* connection);

private:
    bool endCopy(PGconn* connection, ExecStatusType status);

    bool m_copyRefused = false;
    PgResult m_last;
    PgResult m_failure;
    qint64 m_rows = 0;
};
