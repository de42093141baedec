// The rows of a query, read forward through a cursor on the server and
// written to a RowSpool, from which any row is read again.
//
// Where the server can give any row again by its place (rereading()), the
// last rows are reached without sending the ones before: the cursor moves to
// the end on the server, and the rows beyond the spool are then read from the
// server by their place. Either the server keeps every row it has made (Kept:
// a cursor over the query materialized on the server, see PgStatement), so
// that volatile functions in the query (nextval, random, a function that
// writes) run once a row and every row keeps the values it showed first; or
// the query calls no volatile function, by the server's record, and the
// server makes the same rows again as the cursor goes back over them
// (Remade: a plain scrollable cursor, which moves to the end far quicker, as
// it keeps nothing it need not). Otherwise (a plain forward-only cursor)
// every row up to the last is read into the spool.
//
// The rows' invariant: a row shown after a jump (Ctrl+End, a far jump, a
// move back from the end) is exactly the row that reading forward would
// have shown at that place, on every revisit, whether it comes from the
// spool or from the server.
#pragma once

#include "core/timing.h"
#include "engine/engineerror.h"
#include "engine/postgres/columns.h"
#include "engine/postgres/link.h"
#include "engine/postgres/transaction.h"
#include "engine/spool/spooledcursor.h"

#include <limits>
#include <optional>

// Invariants: a row shown at a place is the row reading forward shows there;
// the server makes each row of the result once, save a Remade one's rows
// passed again (the same rows, by the server's record); rows come into
// the spool in order, each once, and only up to the last one asked for (or
// the end of a FETCH that a stop left under way: its rest is taken by the
// next read, or before the connection's next command); the server's cursor
// is open until its last row has been taken into the spool or the result is
// closed. Once the result has ended in the spool, the cursor is closed on the
// server and the transaction it began is committed, so a result read to its
// end holds nothing on the server (no snapshot, no locks) while it is browsed.
// Without a result the server gives again (rereading() None), fetchLast
// reads the rest of the result: going back to any row afterwards needs the
// server no more. With one (Kept or Remade, "by place" below), fetchLast reads
// one batch more and, when the result goes on, moves the server's cursor to
// the end: the rows from the spool's end on stay on the server (so does the
// cursor, and the transaction it began) until the result is closed.
//
// Its states (state()), each a reading of its fields:
//
//            FETCH stopped between rows          next read, or the link's next command
//   Reading -----------------------------> RowsUnderWay ----------------------------> Reading
//     |  \                                      |                                     or Ended
//     |   \ by place: moved to the end          | last row taken
//     |    `-------------------------> EndFound  v
//     |                                  |     Ended (cursor closed, its transaction committed)
//     `---- last row taken ----> Ended   `-- the spool reaches the end --> Ended
//
//   any state -- a failure of the server's cursor (a cancel, a lost connection,
//                rows that do not fit the columns) --> Failed, for good.
class PgFetchCursor : public SpooledCursor {
public:
    enum class State {
        Reading,        // the server's cursor is open and has rows to give
        RowsUnderWay,   // a FETCH a stop left under way: its rest comes first
        EndFound,       // by place: the cursor stands at the end; rows past the spool are read by their place
        Ended,          // every row is in the spool
        Failed,         // the server's cursor failed: every read from it reports that again
    };
    State state() const;
    bool invariantsHold() const;

    // How the server gives a row again by its place.
    enum class Rereading {
        None,     // forward only: every row up to the last is read into the spool
        Kept,     // the server keeps every row the cursor has passed (materialized)
        Remade,   // the server makes a row again as the cursor comes back to it
    };
    Rereading rereading() const { return m_rereading; }

    // name is a cursor declared on link within transaction: one of its own
    // (committed as the result ends or the cursor closes), or the user's,
    // which is left open. rereading: whether, and how, the cursor (SCROLL)
    // gives any row it has passed again by its place.
    // workMemBytes: the server's work_mem, which a FETCH's rows stay within
    // (see kBatchBytes).
    PgFetchCursor(std::shared_ptr<PgLink> link, QByteArray name, const std::vector<PgColumn>& columns,
                  qint64 moneyScale, PgCursorTransaction transaction, Rereading rereading = Rereading::None,
                  qint64 workMemBytes = 4 << 20);
    ~PgFetchCursor() override;

    int fetch(qint64 first, int count, std::vector<Row>& rows) override;
    qint64 fetchLast(int count, std::vector<Row>& rows) override;

    const std::vector<ColumnInfo>& columns() override { return m_info; }
    // Rows the server has sent: those in the spool, and those read by their place.
    qint64 rowsReadFromEngine() const override { return m_rowsTaken + m_rowsPlaced; }
    qint64 bytesHeld() const override;

    // One FETCH asks for about this many bytes of rows at most (judged by the
    // rows spooled so far), so that the rows a full disk leaves in the spool's
    // memory stay few; the server sends them as it makes them (libpq's
    // single-row mode), while the program keeps the ones before. The server
    // holds a FETCH's rows whole before it sends them, in a temporary file
    // once they outgrow its work_mem, which a temp_file_limit may refuse: a
    // batch stays within a quarter of work_mem too.
    static constexpr qint64 kBatchBytes = 4 << 20;
    static constexpr qint64 kMinBatchBytes = 16 << 10;
    static constexpr qint64 kWorkMemShare = 4;   // a batch within work_mem / 4
    // What the server holds for each row of a FETCH beside the row's values
    // (the tuple's header, its memory's bookkeeping): for narrow rows far
    // more than the values, which the spool's bytes alone would miss.
    static constexpr qint64 kServerRowBytes = 64;
    // Rows of the first FETCH, before the rows' size is known, and of any FETCH at most.
    static constexpr qint64 kFirstBatchRows = 1000;
    static constexpr qint64 kMaxBatchRows = 100000;

    // A step of a move is paced by the server's work in it, its time beyond
    // the round trip (the quickest step seen so far): a step whose work took
    // less than its goal passes kPaceGrowth times the rows next time (up to
    // kMaxMoveRows), one whose work took more than kSlowShare goals half. The
    // goal is the round trip, within kQuickStepMs and kLongestGoalMs: across
    // a network each round trip then carries at least as much of the
    // server's work as it costs, and a step stays short of the stop's half
    // second however slow the link.
    static constexpr qint64 kQuickStepMs = timing::kMoveStepQuickestMs;
    static constexpr qint64 kLongestGoalMs = timing::kMoveStepLongestMs;
    static constexpr qint64 kSlowShare = 4;
    static constexpr qint64 kMaxMoveRows = 1 << 22;
    static constexpr qint64 kPaceGrowth = 4;
    // The first step of each kind of move: towards the end the server makes
    // rows (slow), forward and back it passes rows made.
    static constexpr qint64 kFirstEndStepRows = 16;
    static constexpr qint64 kFirstForwardStepRows = 4096;
    static constexpr qint64 kFirstBackwardStepRows = 1024;
    // How many rows forward cost as much as one back, on the rows a server keeps.
    static constexpr qint64 kBackwardCost = 64;

private:
    void readUpTo(qint64 rows) override;
    qint64 batchRows() const;
    void fetchBatch(qint64 count);
    void takeFetch();
    void endFetch();
    void endFetchQuietly(bool spoolRows);
    void spoolRow(const PGresult* row);
    void finish();
    bool pastSpool() const { return m_total && m_rowsTaken < *m_total; }
    void findEnd();
    void moveTo(qint64 place);
    void moveForwardTo(qint64 place);
    // How many rows a step of a move on the server passes: grown while the
    // server's work in a step is quick against the round trip, shrunk when
    // slow, so that a stop is never long in coming.
    struct StepPace {
        qint64 rows;
        void after(qint64 workUs, qint64 roundTripUs);
    };
    void paceAfter(StepPace& pace, qint64 stepUs);
    int readPlaced(qint64 first, qint64 count, std::vector<Row>& rows);
    PgLink::Step step(const QByteArray& sql);

    std::shared_ptr<PgLink> m_link;
    QByteArray m_name;
    std::vector<PgColumn> m_columns;
    std::vector<ColumnInfo> m_info;
    qint64 m_moneyScale;
    PgCursorTransaction m_transaction;
    Rereading m_rereading;
    bool m_byPlace;   // rereading is not None: rows past the spool are read by their place
    qint64 m_batchBytes;
    bool m_open = true;       // the server's cursor (and the transaction it began) is open
    bool m_ended = false;     // the server has given its last row
    qint64 m_rowsTaken = 0;   // rows the server has given, all in the spool
    // With a result read by place: the place of the row the server's next FETCH
    // FORWARD gives (rows before the cursor), the number of rows once a move
    // has passed the end, the rows sent by their place, and the pace of the
    // three kinds of move: towards the end (making rows), forward and back
    // over rows made.
    qint64 m_serverPlace = 0;
    std::optional<qint64> m_total;
    qint64 m_rowsPlaced = 0;
    // Remade: the rows last read in a block on a way back, from m_blockFirst on.
    std::vector<Row> m_block;
    qint64 m_blockFirst = 0;
    qint64 m_blockBytes = 0;
    StepPace m_endPace{kFirstEndStepRows};
    StepPace m_forwardPace{kFirstForwardStepRows};
    StepPace m_backwardPace{kFirstBackwardStepRows};
    // The quickest step taken (microseconds): the link's round trip with
    // hardly any work of the server's in it.
    qint64 m_roundTripUs = std::numeric_limits<qint64>::max();
    // The FETCH sent last: whether its rows are still under way, how many it
    // asked for and how many have come.
    bool m_inFlight = false;
    qint64 m_asked = 0;
    qint64 m_got = 0;
    std::optional<EDatabaseError> m_spoolFailure;
    std::optional<EDBEngineError> m_mismatch;   // rows that came with other columns than described
    // A failure of the server's cursor: its transaction is aborted or the
    // connection is gone, so every later read from the server reports it again.
    std::optional<EDBEngineError> m_failure;
};
