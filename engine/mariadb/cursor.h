// The rows of one result, read from the server as the window asks for them
// (mysql_use_result: the server sends them as it makes them, the library
// keeps none) and kept in the spool, so that each row is made and sent once
// and browsing back never runs anything again. While rows remain unread the
// connection is busy with them: the next statement on it, or closing the
// result, ends the result first (see end()).
#pragma once

#include "columns.h"

#include "engine/spool/spooledcursor.h"

#include <memory>

class MariaLink;
struct st_mysql_res;

// Its states (state()), each a reading of its fields:
//
//            a stop while a row is awaited            the next read, or end()
//   Reading ------------------------------> RowUnderWay -------------------> Reading
//     |                                          |
//     `-- the last row read, a failure, end() ---+--> Ended: the result freed (or let go
//                                                     with its connection), for good
//
// Invariants: the spool holds every row read, in order, each once; while the
// result is open the link has a handle and the cursor owns the link's open
// result, so the next statement ends it first; a row under way is one the
// library awaits the socket for; once ended the cursor owns nothing of the
// link.
class MariaCursor : public SpooledCursor {
public:
    enum class State {
        Reading,       // rows remain on the server, none under way
        RowUnderWay,   // a row's read that a stop left under way: it comes first
        Ended,         // every row read, or the result ended unfinished
    };
    State state() const;
    bool invariantsHold() const;

    // Over the result the link's last statement gave; takes it.
    MariaCursor(std::shared_ptr<MariaLink> link, st_mysql_res* result);
    ~MariaCursor() override;

    const std::vector<ColumnInfo>& columns() override { return m_info; }
    qint64 rowsReadFromEngine() const override { return m_spool.rowCount(); }
    qint64 bytesHeld() const override { return qint64(sizeof(*this)) + m_spool.bytesHeld(); }

    // Reads every row now (a statement whose results are not known ahead,
    // such as CALL).
    void readAll();
    bool ended() const { return !m_result; }

    // Ends an unfinished result at once: the rest the server still sends is
    // read and dropped for a moment; a result larger than that is stopped by
    // KILL QUERY, and a server that does not answer even that loses the
    // connection. Never raises; within MariaLink::kStopCapMs and a little.
    // takeRest: the answers that may follow the result are taken too.
    void end(bool takeRest = true);

private:
    void readUpTo(qint64 rows) override;
    void readRow();
    void finished();

    std::shared_ptr<MariaLink> m_link;
    st_mysql_res* m_result;   // null once every row has been read, or the result ended
    int m_pending = 0;        // a row's read left under way by a stop
    std::vector<MariaColumn> m_columns;
    std::vector<ColumnInfo> m_info;
};
