#include "engine/sqlite/cursor.h"

#include "engine/sqlite/columnkind.h"
#include "engine/sqlite/error.h"
#include "engine/sqlite/repeatable.h"
#include "engine/sqlite/watch.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// The current row of statement, value by value; adds its size to bytes.
Row rowOf(sqlite3_stmt* statement, int columns, qint64& bytes)
{
    Row row;
    row.reserve(size_t(columns));
    bytes += qint64(sizeof(Row) + size_t(columns) * sizeof(Value));
    for (int i = 0; i < columns; ++i) {
        switch (sqlite3_column_type(statement, i)) {
        case SQLITE_INTEGER:
            row.push_back(Value::fromInteger(sqlite3_column_int64(statement, i)));
            break;
        case SQLITE_FLOAT:
            row.push_back(Value::fromReal(sqlite3_column_double(statement, i)));
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            row.push_back(Value::fromText(QByteArray(text, sqlite3_column_bytes(statement, i))));
            bytes += row.back().bytes.size();
            break;
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, i));
            row.push_back(Value::fromBlob(QByteArray(data, sqlite3_column_bytes(statement, i))));
            bytes += row.back().bytes.size();
            break;
        }
        default:
            row.push_back(Value::null());
            break;
        }
    }
    return row;
}

}  // namespace

SqliteCursor::SqliteCursor(sqlite3* db, sqlite3_stmt* statement, SqliteWatch& watch, QSet<QByteArray> functions)
    : m_db(db), m_statement(statement), m_watch(watch), m_columnCount(sqlite3_column_count(statement)),
      m_functions(std::move(functions))
{
    m_columns.reserve(size_t(m_columnCount));
    for (int i = 0; i < m_columnCount; ++i) {
        const char* declared = sqlite3_column_decltype(statement, i);
        m_columns.push_back(sqliteColumn(QString::fromUtf8(sqlite3_column_name(statement, i)),
                                         QByteArray(declared ? declared : "")));
    }
}

SqliteCursor::~SqliteCursor()
{
    sqlite3_finalize(m_atPlace);
}

const std::vector<ColumnInfo>& SqliteCursor::columns()
{
    if (!m_kindsSettled) {
        const bool open = std::any_of(m_columns.begin(), m_columns.end(),
                                      [](const ColumnInfo& c) { return c.kind == FieldKind::Unknown; });
        // The first row settles what the declared types leave open (the row is
        // kept, so nothing is read twice).
        if (open && m_spool.rowCount() == 0) {
            m_watch.begin(WorkStage::Running, 0);
            stepOne();
        }
        for (ColumnInfo& c : m_columns)
            if (c.kind == FieldKind::Unknown)  // no row to tell
                settleFromStoredValue(c, SQLITE_NULL);
        m_kindsSettled = true;
    }
    return m_columns;
}

// Steps to the next row and keeps it; false at the end of the result.
bool SqliteCursor::stepOne()
{
    if (m_failure)
        throw *m_failure;
    if (m_done)
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        ++m_rowsRead;
        const bool first = m_rowsRead == 1;
        m_spool.beginRow();
        for (int i = 0; i < m_columnCount; ++i) {
            const int type = sqlite3_column_type(m_statement, i);
            if (first && m_columns[size_t(i)].kind == FieldKind::Unknown)
                settleFromStoredValue(m_columns[size_t(i)], type);
            switch (type) {
            case SQLITE_INTEGER:
                m_spool.addInteger(sqlite3_column_int64(m_statement, i));
                break;
            case SQLITE_FLOAT:
                m_spool.addReal(sqlite3_column_double(m_statement, i));
                break;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, i));
                m_spool.addText(text, sqlite3_column_bytes(m_statement, i));
                break;
            }
            case SQLITE_BLOB: {
                const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, i));
                m_spool.addBlob(data, sqlite3_column_bytes(m_statement, i));
                break;
            }
            default:
                m_spool.addNull();
                break;
            }
        }
        m_spool.endRow();
        if (!m_running)
            m_watch.reading(m_rowsRead);
        Q_ASSERT(!first || std::none_of(m_columns.begin(), m_columns.end(),
                                        [](const ColumnInfo& c) { return c.kind == FieldKind::Unknown; }));
        return true;
    }
    if (rc == SQLITE_DONE) {
        m_done = true;
        // Ends the statement's read transaction, so other writers are not held up.
        sqlite3_reset(m_statement);
        return false;
    }
    // Stepping again after a failure would start the result over; before the
    // first row that is a clean retry, after it the result is broken off.
    sqlite3_reset(m_statement);
    if (m_rowsRead > 0) {
        m_failure = m_watch.stoppedBy(rc)
                        ? EDBEngineError(rc, QStringLiteral("The result was broken off by a stop"),
                                         {{QString(), QStringLiteral("A row took long to make and was stopped; run "
                                                                     "the statement again to read past row %1")
                                                          .arg(m_rowsRead)}})
                        : sqliteError(rc, m_db);
    }
    m_watch.raise(rc);
}

void SqliteCursor::runToEnd()
{
    m_running = true;
    m_watch.begin(WorkStage::Running, 0);
    try {
        while (stepOne()) {
        }
    } catch (...) {
        m_running = false;
        throw;
    }
    m_running = false;
}

void SqliteCursor::readUpTo(qint64 rows)
{
    m_watch.begin(m_rowsRead == 0 ? WorkStage::Running : WorkStage::Reading, m_rowsRead);
    while (m_spool.rowCount() < rows) {
        // Between two rows: what has been read stays, and the next read goes
        // on from here.
        if (m_watch.stopAsked())
            throw EStopped(SQLITE_INTERRUPT);
        if (!stepOne())
            break;
    }
    Q_ASSERT(m_rowsRead == m_spool.rowCount());
}

int SqliteCursor::fetch(qint64 first, int count, std::vector<Row>& rows)
{
    if (first < 0 || count <= 0)
        return 0;
    if (!farAhead(first))
        return SpooledCursor::fetch(first, count, rows);
    return readAtPlace(first, count, rows);
}

qint64 SqliteCursor::fetchLast(int count, std::vector<Row>& rows)
{
    count = std::max(count, 0);
    if (!m_done && positionalReadable()) {
        const qint64 first = std::max<qint64>(0, countRows() - count);
        if (farAhead(first)) {
            readAtPlace(first, count, rows);
            return first;
        }
    }
    return SpooledCursor::fetchLast(count, rows);
}

bool SqliteCursor::farAhead(qint64 first)
{
    const qint64 stepped = m_spool.rowCount();
    // Stepping over a short stretch costs less than skipping to it from the
    // first row, as a read by position does.
    if (m_done || first <= stepped + kNearRows || (first - stepped) * 8 < first)
        return false;
    return positionalReadable();
}

bool SqliteCursor::positionalReadable()
{
    if (m_byPosition == ByPosition::Undecided) {
        // The first row opens the read transaction that every read by
        // position then shares.
        if (m_rowsRead == 0)
            readUpTo(1);
        if (m_done || m_failure)
            return false;
        decideByPosition();
    }
    if (m_byPosition != ByPosition::Yes || m_done || m_failure)
        return false;
    // A change made on this connection since (the statement's own read
    // transaction would see it): the query reads forward from here on.
    if (sqlite3_total_changes64(m_db) != m_changesCounted) {
        dropByPosition();
        return false;
    }
    return true;
}

void SqliteCursor::decideByPosition()
{
    m_watch.begin(WorkStage::Running, m_rowsRead);
    decideOnce();
    // What SQLite was asked while a stop came may have gone unanswered: it
    // is asked again at the next read.
    if (m_watch.stopAsked()) {
        dropByPosition();
        m_byPosition = ByPosition::Undecided;
        throw EStopped(SQLITE_INTERRUPT);
    }
}

void SqliteCursor::decideOnce()
{
    m_byPosition = ByPosition::No;
    if (!sqlite3_stmt_readonly(m_statement) || sqlite3_stmt_status(m_statement, SQLITE_STMTSTATUS_REPREPARE, 0) != 0)
        return;
    if (!repeatable::deterministic(m_db, m_functions))
        return;
    const QByteArray subquery = repeatable::asSubquery(m_statement);
    if (subquery.isEmpty())
        return;
    const QByteArray positional = "SELECT * FROM " + subquery + " LIMIT ?1 OFFSET ?2";
    const char* tail = nullptr;
    sqlite3_stmt* atPlace = nullptr;
    if (sqlite3_prepare_v2(m_db, positional.constData(), int(positional.size()), &atPlace, &tail) != SQLITE_OK
        || !atPlace || (tail && *tail) || sqlite3_column_count(atPlace) != m_columnCount
        || !repeatable::samePlan(m_db, m_statement, positional)) {
        sqlite3_finalize(atPlace);
        return;
    }
    m_atPlace = atPlace;
    m_countText = "SELECT count(*) FROM " + subquery;
    m_changesCounted = sqlite3_total_changes64(m_db);
    m_byPosition = ByPosition::Yes;
}

void SqliteCursor::dropByPosition()
{
    m_byPosition = ByPosition::No;
    sqlite3_finalize(m_atPlace);
    m_atPlace = nullptr;
    m_blocks.clear();
    m_rowCount = -1;
}

qint64 SqliteCursor::countRows()
{
    if (m_rowCount >= 0)
        return m_rowCount;
    sqlite3_stmt* counting = nullptr;
    m_watch.begin(WorkStage::Running, m_rowsRead);
    int rc = sqlite3_prepare_v2(m_db, m_countText.constData(), int(m_countText.size()), &counting, nullptr);
    if (rc == SQLITE_OK) {
        // A stop interrupts the count at once; the rows read stay readable.
        rc = sqlite3_step(counting);
        if (rc == SQLITE_ROW)
            m_rowCount = sqlite3_column_int64(counting, 0);
    }
    sqlite3_finalize(counting);
    if (m_rowCount < 0)
        m_watch.raise(rc);
    return m_rowCount;
}

int SqliteCursor::readAtPlace(qint64 first, qint64 count, std::vector<Row>& rows)
{
    qint64 got = 0;
    while (got < count) {
        const qint64 at = first + got;
        const Block& held = blockWith(at, count - got);
        const qint64 index = at - held.first;
        if (index >= qint64(held.rows.size()))
            break;   // the result ends before at
        const qint64 taken = std::min(count - got, qint64(held.rows.size()) - index);
        rows.insert(rows.end(), held.rows.begin() + index, held.rows.begin() + index + taken);
        got += taken;
    }
    return int(got);
}

const SqliteCursor::Block& SqliteCursor::blockWith(qint64 at, qint64 wanted)
{
    for (Block& kept : m_blocks) {
        if (kept.first <= at && (at < kept.first + qint64(kept.rows.size()) || kept.endsResult)) {
            kept.used = ++m_uses;
            return kept;
        }
    }
    // From the block's start where the rows fit in memory; rows of long
    // values make a shorter block, from as near at as it takes, holding at
    // least the rows wanted.
    Block read;
    read.first = at - at % kBlockRows;
    read.rows.reserve(kBlockRows);
    m_watch.begin(WorkStage::Running, m_rowsRead);
    sqlite3_reset(m_atPlace);
    sqlite3_bind_int64(m_atPlace, 1, kBlockRows);
    sqlite3_bind_int64(m_atPlace, 2, read.first);
    const qint64 limitEnd = read.first + kBlockRows;
    int rc;
    while ((rc = sqlite3_step(m_atPlace)) == SQLITE_ROW) {
        read.rows.push_back(rowOf(m_atPlace, m_columnCount, read.bytes));
        const qint64 next = read.first + qint64(read.rows.size());
        if (read.bytes > kBlockBytesKept) {
            if (next >= at + wanted)
                break;
            if (next <= at) {   // nothing wanted yet: start again here
                read.rows.clear();
                read.bytes = 0;
                read.first = next;
            }
        }
    }
    // SQLite ends the read at its LIMIT as at the end of the result.
    read.endsResult = rc == SQLITE_DONE && read.first + qint64(read.rows.size()) < limitEnd;
    sqlite3_reset(m_atPlace);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        m_watch.raise(rc);
    m_rowsReadAtPlace += qint64(read.rows.size());
    const auto bytesKept = [this] {
        qint64 bytes = 0;
        for (const Block& kept : m_blocks)
            bytes += kept.bytes;
        return bytes;
    };
    while (!m_blocks.empty() && (m_blocks.size() >= size_t(kBlocksKept) || bytesKept() + read.bytes > kBlockBytesKept))
        m_blocks.erase(std::min_element(m_blocks.begin(), m_blocks.end(),
                                        [](const Block& a, const Block& b) { return a.used < b.used; }));
    read.used = ++m_uses;
    m_blocks.push_back(std::move(read));
    return m_blocks.back();
}

qint64 SqliteCursor::bytesHeld() const
{
    qint64 bytes = qint64(sizeof(*this)) + m_spool.bytesHeld();
    for (const Block& kept : m_blocks)
        bytes += qint64(sizeof(Block)) + kept.bytes;
    return bytes;
}
