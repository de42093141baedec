// The rows of a SQLite statement. SQLite only steps forward, so every row
// stepped over goes into a RowSpool and is read back from there.
//
// A query that SQLite holds to give the same rows in the same places when it
// is read again (read-only, calling only functions SQLite records as
// deterministic, and planned by SQLite alike when read by position: see
// repeatable.h) is not stepped to its end for its last rows or for a row far
// ahead: within the read transaction that its first row opened, its rows are
// counted and the wanted ones read by position (the query as a subquery with
// LIMIT and OFFSET, on the same connection), and rows passed over are read by
// position again when they are wanted. Every other query is stepped forward.
#pragma once

#include "engine/engineerror.h"
#include "engine/spool/spooledcursor.h"

#include <QByteArray>
#include <QSet>
#include <optional>

class SqliteWatch;
struct sqlite3;
struct sqlite3_stmt;

// Invariants: every row stepped over is in the spool (m_rowsRead equals its
// row count), and the first row stepped settles every column's kind. A row
// read by position is exactly the row that stepping forward gives at that
// place, at every read: rows are read by position only while the statement's
// read transaction is open (the statement has given a row and not yet its
// last) and the connection has changed nothing since they were counted.
class SqliteCursor : public SpooledCursor {
public:
    // The statement is owned by the caller and outlives the cursor; the
    // watch is its connection's. A read the user stops raises EStopped
    // between two rows, and reading goes on from there at the next fetch.
    // functions: those the statement calls, as SQLite reported them while
    // preparing it.
    SqliteCursor(sqlite3* db, sqlite3_stmt* statement, SqliteWatch& watch, QSet<QByteArray> functions = {});
    ~SqliteCursor() override;

    // Steps every row now, as one piece of work that a stop interrupts (SQLite
    // then undoes the statement), not between two rows: for a statement that
    // writes, whose write would otherwise stay open while its rows are read.
    void runToEnd();

    const std::vector<ColumnInfo>& columns() override;
    int fetch(qint64 first, int count, std::vector<Row>& rows) override;
    qint64 fetchLast(int count, std::vector<Row>& rows) override;
    // Rows stepped, and rows read by position (each time they are read).
    qint64 rowsReadFromEngine() const override { return m_rowsRead + m_rowsReadAtPlace; }
    qint64 bytesHeld() const override;

    // Whether rows are read by position (decided at the first far read).
    bool readsByPosition() const { return m_byPosition == ByPosition::Yes; }

    // Rows read by position are read this many at a time, from a multiple of it.
    static constexpr int kBlockRows = 1024;
    // A read that far or less past the rows stepped steps forward to it.
    static constexpr qint64 kNearRows = 4096;
    // Blocks of rows read by position held at once, bytes (beyond the rows
    // last asked for, which are held whatever their size).
    static constexpr qint64 kBlockBytesKept = 8 << 20;

private:
    void readUpTo(qint64 rows) override;
    bool stepOne();
    // Whether the rows from first are to be read by position; decides,
    // counts nothing.
    bool farAhead(qint64 first);
    bool positionalReadable();
    void decideByPosition();
    void decideOnce();
    qint64 countRows();
    int readAtPlace(qint64 first, qint64 count, std::vector<Row>& rows);
    struct Block;
    // A block holding row at, read when none is kept, with the wanted rows
    // from at where the result has them.
    const Block& blockWith(qint64 at, qint64 wanted);
    void dropByPosition();

    sqlite3* m_db;
    sqlite3_stmt* m_statement;
    SqliteWatch& m_watch;
    int m_columnCount;
    std::vector<ColumnInfo> m_columns;
    bool m_kindsSettled = false;
    bool m_done = false;                     // SQLite has given its last row
    bool m_running = false;                  // runToEnd is stepping
    std::optional<EDBEngineError> m_failure; // stepping failed past its first row
    qint64 m_rowsRead = 0;

    enum class ByPosition { Undecided, Yes, No };
    QSet<QByteArray> m_functions;
    ByPosition m_byPosition = ByPosition::Undecided;
    sqlite3_stmt* m_atPlace = nullptr;   // the query LIMIT ?1 OFFSET ?2
    QByteArray m_countText;              // counts the query's rows
    qint64 m_rowCount = -1;              // -1 until counted
    qint64 m_changesCounted = 0;         // the connection's changes when counted
    qint64 m_rowsReadAtPlace = 0;
    struct Block {
        qint64 first = 0;
        std::vector<Row> rows;
        qint64 bytes = 0;
        quint64 used = 0;
        bool endsResult = false;   // the result has no rows past it
    };
    std::vector<Block> m_blocks;         // rows read by position, kept a while
    quint64 m_uses = 0;
    static constexpr int kBlocksKept = 4;
};
