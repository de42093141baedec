#include "engine/postgres/fetchcursor.h"
#include "engine/sqlstate.h"

#include "engine/postgres/error.h"
#include "engine/postgres/results.h"
#include "engine/postgres/spoolcursor.h"

#include <QElapsedTimer>
#include <algorithm>
#include <limits>

namespace {

// A text the server cannot give in the connection's encoding: bytes that are
// not of it (22021), a character it has not (22P05).
bool encodingFailure(const EDBEngineError& failure)
{
    return failure.ErrorCode() == pgSqlStateCode(sqlstate::kUntranslatableCharacter)
           || failure.ErrorCode() == pgSqlStateCode("22P05");
}

// The failure with the rows it befell beside the server's text: the rows
// before them are the result's all the same.
EDBEngineError atRows(const EDBEngineError& failure, qint64 first, qint64 last)
{
    const QString server = failure.Message().section(QStringLiteral("\r\n"), 0, 0);
    const QString rows = first == last ? QStringLiteral("Row %1").arg(first)
                                       : QStringLiteral("Rows %1 to %2").arg(first).arg(last);
    return EDBEngineError(failure.ErrorCode(), rows + QStringLiteral(" of the result: ") + server, failure.Stack());
}

}  // namespace

PgFetchCursor::PgFetchCursor(std::shared_ptr<PgLink> link, QByteArray name, const std::vector<PgColumn>& columns,
                             qint64 moneyScale, PgCursorTransaction transaction, Rereading rereading,
                             qint64 workMemBytes)
    : m_link(std::move(link)), m_name(std::move(name)), m_columns(columns), m_moneyScale(moneyScale),
      m_transaction(transaction), m_rereading(rereading),
      m_byPlace(rereading != Rereading::None),
      m_batchBytes(std::clamp<qint64>(workMemBytes / kWorkMemShare, kMinBatchBytes, kBatchBytes))
{
    for (const PgColumn& column : m_columns)
        m_info.push_back(column.info);
}

PgFetchCursor::~PgFetchCursor()
{
    // A FETCH under way ends first, within a moment; a server that does not
    // answer loses the connection instead. Ending the transaction closes the
    // cursor with it; within the user's own transaction only the cursor is
    // closed. After a failure (a cancelled FETCH) COMMIT rolls back.
    endFetchQuietly(false);
    if (m_open)
        m_link->execQuietly(m_transaction.end(m_name));
}

qint64 PgFetchCursor::bytesHeld() const
{
    return qint64(sizeof(*this)) + m_spool.bytesHeld() + m_blockBytes;
}

PgFetchCursor::State PgFetchCursor::state() const
{
    if (m_failure)
        return State::Failed;
    if (m_inFlight)
        return State::RowsUnderWay;
    if (m_ended)
        return State::Ended;
    if (m_total)
        return State::EndFound;
    return State::Reading;
}

bool PgFetchCursor::invariantsHold() const
{
    const bool spoolInStep = m_rowsTaken == m_spool.rowCount();
    switch (state()) {
    case State::Failed:
        return !m_inFlight && spoolInStep;
    case State::RowsUnderWay:
        return m_open && !m_ended && m_got <= m_asked;
    case State::Ended:
        // Closed unless the commit that closes it was stopped.
        return spoolInStep && (!m_total || *m_total == m_rowsTaken);
    case State::EndFound:
        return m_byPlace && m_open && spoolInStep && m_rowsTaken <= *m_total && m_serverPlace <= *m_total;
    case State::Reading:
        return m_open && spoolInStep;
    }
    return false;
}

int PgFetchCursor::fetch(qint64 first, int count, std::vector<Row>& rows)
{
    Q_ASSERT(invariantsHold());
    if (!pastSpool())
        return SpooledCursor::fetch(first, count, rows);
    if (first < 0 || count <= 0 || first >= *m_total)
        return 0;
    return readPlaced(first, std::min<qint64>(count, *m_total - first), rows);
}

qint64 PgFetchCursor::fetchLast(int count, std::vector<Row>& rows)
{
    Q_ASSERT(invariantsHold());
    if (m_byPlace && !m_ended && !m_total) {
        // A result that ends within one more batch is read whole, as any
        // other, and then holds nothing on the server; a stopped move
        // towards the end is taken up where it stopped.
        if (m_serverPlace == m_rowsTaken)
            readUpTo(m_rowsTaken + batchRows());
        if (!m_ended)
            findEnd();
    }
    if (!pastSpool())
        return SpooledCursor::fetchLast(count, rows);
    const qint64 first = std::max<qint64>(0, *m_total - std::max(count, 0));
    readPlaced(first, *m_total - first, rows);
    return first;
}

// Moves the server's cursor to the end in steps, each of which the server
// makes and keeps the rows of; a stop is given between two steps.
void PgFetchCursor::findEnd()
{
    Q_ASSERT(m_byPlace && !m_inFlight);
    while (!m_total) {
        if (m_failure)
            throw *m_failure;
        QElapsedTimer clock;
        clock.start();
        const PgLink::Step moved = step("MOVE FORWARD " + QByteArray::number(m_endPace.rows) + " IN " + m_name);
        const qint64 passed = QByteArray(PQcmdTuples(moved.result.get())).toLongLong();
        m_serverPlace += passed;
        if (passed < m_endPace.rows)
            m_total = m_serverPlace;
        paceAfter(m_endPace, clock.nsecsElapsed() / 1000);
        if (moved.stopAsked)
            throw pgStoppedByDriver();
    }
}

// Puts the server's cursor before row `place`. The server walks there row by
// row, forward quickly but backward some fifty times slower over the rows it
// keeps (measured: 400,000 rows back 1.8 s, forward 26 ms), and it rewinds to
// the start at no cost. So a long way back goes to the start and forward
// from there. Each way goes in steps, and a stop is given between two of
// them, the cursor's place known.
void PgFetchCursor::moveTo(qint64 place)
{
    if (m_rereading == Rereading::Remade) {
        moveForwardTo(place);
        return;
    }
    while (m_serverPlace != place) {
        if (m_failure)
            throw *m_failure;
        const qint64 back = m_serverPlace - place;
        StepPace* pace = &m_forwardPace;
        qint64 next = place;
        if (back < 0) {
            next = std::min(place, m_serverPlace + m_forwardPace.rows);
        } else if (back * kBackwardCost > place) {
            // Within a step of the start the server rewinds by itself (its
            // own rule for an absolute move to the first half of the way).
            next = place <= m_forwardPace.rows ? place : 0;
        } else {
            pace = &m_backwardPace;
            next = std::max(place, m_serverPlace - m_backwardPace.rows);
        }
        QElapsedTimer clock;
        clock.start();
        const PgLink::Step moved = step("MOVE ABSOLUTE " + QByteArray::number(next) + " IN " + m_name);
        if (std::abs(next - m_serverPlace) == pace->rows)   // a shorter way tells nothing of the pace
            paceAfter(*pace, clock.nsecsElapsed() / 1000);
        m_serverPlace = next;
        if (moved.stopAsked)
            throw pgStoppedByDriver();
    }
}

// A cursor over the query itself only ever goes forward: a plan read
// backwards may give rows of equal sort keys in another order (an index scan
// does), where the query made again from its start gives them as the first
// time. A way back rewinds to the start, at no cost, and the server makes the
// rows again up to the place, in steps, a stop given between two of them.
void PgFetchCursor::moveForwardTo(qint64 place)
{
    while (m_serverPlace != place) {
        if (m_failure)
            throw *m_failure;
        if (place < m_serverPlace) {
            const PgLink::Step rewound = step("MOVE ABSOLUTE 0 IN " + m_name);
            m_serverPlace = 0;
            if (rewound.stopAsked)
                throw pgStoppedByDriver();
            continue;
        }
        const qint64 rows = std::min(place - m_serverPlace, m_endPace.rows);
        QElapsedTimer clock;
        clock.start();
        const PgLink::Step moved = step("MOVE FORWARD " + QByteArray::number(rows) + " IN " + m_name);
        const qint64 passed = QByteArray(PQcmdTuples(moved.result.get())).toLongLong();
        m_serverPlace += passed;
        if (rows == m_endPace.rows)   // a shorter way tells nothing of the pace
            paceAfter(m_endPace, clock.nsecsElapsed() / 1000);
        if (passed != rows)
            throw pgRefusal(sqlstate::kInternalError, QStringLiteral("The server gave fewer rows than it had"),
                            QStringLiteral("The server's cursor passed %1 rows of %2 on its way to row %3.")
                                .arg(passed)
                                .arg(rows)
                                .arg(place + 1));
        if (moved.stopAsked)
            throw pgStoppedByDriver();
    }
}

// The round trip is known from the quickest step, which did hardly any work
// of the server's (the first step of a move to the end passes a few rows).
void PgFetchCursor::paceAfter(StepPace& pace, qint64 stepUs)
{
    m_roundTripUs = std::min(m_roundTripUs, stepUs);
    pace.after(stepUs - m_roundTripUs, m_roundTripUs);
}

void PgFetchCursor::StepPace::after(qint64 workUs, qint64 roundTripUs)
{
    const qint64 goalUs = std::clamp<qint64>(roundTripUs, kQuickStepMs * 1000, kLongestGoalMs * 1000);
    if (workUs < goalUs)
        rows = std::min<qint64>(rows * kPaceGrowth, kMaxMoveRows);
    else if (workUs > goalUs * kSlowShare)
        rows = std::max<qint64>(rows / 2, 1);
}

// Rows first to first + count (all within the result) from the spool as far
// as it goes, the rest from the server by their place.
int PgFetchCursor::readPlaced(qint64 first, qint64 count, std::vector<Row>& rows)
{
    Q_ASSERT(m_total && first >= 0 && first + count <= *m_total);
    const qint64 spooled = std::clamp<qint64>(m_rowsTaken - first, 0, count);
    const qint64 from = first + spooled;
    const qint64 rest = count - spooled;
    const qint64 blockEnd = m_blockFirst + qint64(m_block.size());
    if (rest > 0 && from >= m_blockFirst && from + rest <= blockEnd) {
        if (spooled > 0)
            m_spool.read(first, spooled, rows);
        rows.insert(rows.end(), m_block.begin() + (from - m_blockFirst), m_block.begin() + (from + rest - m_blockFirst));
        return int(count);
    }
    // Going back over a query made again costs the way from its start: the
    // rows up to the ones wanted come as a block, a batch's worth, so that
    // the next pages back come from it.
    qint64 ask = rest;
    qint64 askFrom = from;
    if (m_rereading == Rereading::Remade && rest > 0 && from < m_serverPlace) {
        askFrom = std::max(m_rowsTaken, std::min(from, from + rest - batchRows()));
        ask = from + rest - askFrom;
    }
    std::vector<Row> placed;
    if (rest > 0) {
        // Asked of the server before the spool is read, so that a stop or a
        // failure leaves rows as they were.
        moveTo(askFrom);
        std::optional<PgLink::Step> asked;
        try {
            asked = step("FETCH FORWARD " + QByteArray::number(ask) + " FROM " + m_name);
        } catch (const EDBEngineError& failure) {
            if (!encodingFailure(failure) || !m_failure)
                throw;
            m_failure = atRows(failure, askFrom + 1, askFrom + ask);
            throw *m_failure;
        }
        const PgLink::Step& fetched = *asked;
        const PGresult* result = fetched.result.get();
        if (!pgRowsFit(result, m_columns)) {
            m_failure = pgRowsMismatch(result, m_columns);
            throw *m_failure;
        }
        const int got = PQntuples(result);
        m_serverPlace = askFrom + got;
        m_rowsPlaced += got;
        if (got != ask)
            throw pgRefusal(sqlstate::kInternalError, QStringLiteral("The server gave fewer rows than it had"),
                            QStringLiteral("Rows %1 to %2 were asked for; %3 came.")
                                .arg(askFrom + 1)
                                .arg(askFrom + ask)
                                .arg(got));
        if (ask > rest) {
            m_block.clear();
            m_blockBytes = 0;
            m_block.reserve(size_t(got));
            for (int r = 0; r < got; ++r)
                m_block.push_back(pgRow(result, r, m_columns, m_moneyScale));
            m_blockFirst = askFrom;
            m_blockBytes = 0;
            for (const Row& row : m_block) {
                m_blockBytes += qint64(sizeof(Row) + row.size() * sizeof(Value));
                for (const Value& value : row)
                    m_blockBytes += value.bytes.size();
            }
            placed.assign(m_block.begin() + (from - askFrom), m_block.end());
        } else {
            placed.reserve(size_t(got));
            for (int r = 0; r < got; ++r)
                placed.push_back(pgRow(result, r, m_columns, m_moneyScale));
        }
    }
    if (spooled > 0)
        m_spool.read(first, spooled, rows);
    std::move(placed.begin(), placed.end(), std::back_inserter(rows));
    return int(count);
}

// One short command on the cursor; a failure after it was sent is the
// result's failure from then on (a cancel aborts the cursor's transaction).
PgLink::Step PgFetchCursor::step(const QByteArray& sql)
{
    ServerCall call(m_link->report());
    try {
        m_link->sendStep(sql, m_serverPlace);
    } catch (const EStopped&) {
        throw;   // nothing was sent
    } catch (const EDBEngineError& failure) {
        m_failure = failure;
        throw;
    }
    try {
        return m_link->takeStep(m_serverPlace);
    } catch (const EDBEngineError& failure) {
        m_failure = failure;
        throw;
    }
}

// Takes rows until the spool holds `rows` of them or the result has ended,
// asking the server for no row beyond `rows`.
void PgFetchCursor::readUpTo(qint64 rows)
{
    Q_ASSERT(invariantsHold());
    if (m_inFlight) {
        ServerCall call(m_link->report());
        takeFetch();
    }
    while (m_rowsTaken < rows && !m_ended) {
        if (m_failure)
            throw *m_failure;
        fetchBatch(std::min(rows - m_rowsTaken, batchRows()));
    }
    if (m_ended)
        finish();
    Q_ASSERT(invariantsHold());
}

qint64 PgFetchCursor::batchRows() const
{
    if (m_rowsTaken == 0)
        return kFirstBatchRows;
    const qint64 rowBytes = m_spool.bytesKept() / m_rowsTaken + kServerRowBytes;
    return std::clamp<qint64>(m_batchBytes / rowBytes, 1, kMaxBatchRows);
}

void PgFetchCursor::fetchBatch(qint64 count)
{
    Q_ASSERT(!m_ended && !m_failure && !m_inFlight && count > 0);
    moveTo(m_rowsTaken);   // back from a move towards the end that was stopped
    const QByteArray command = "FETCH FORWARD " + QByteArray::number(count) + " FROM " + m_name;
    ServerCall call(m_link->report());
    try {
        m_link->sendRows([&command](PGconn* connection) { return PQsendQuery(connection, command.constData()); },
                         m_rowsTaken);
    } catch (const EStopped&) {
        throw;   // nothing was sent
    } catch (const EDBEngineError& failure) {
        m_failure = failure;
        throw;
    }
    m_inFlight = true;
    m_asked = count;
    m_got = 0;
    takeFetch();
}

// Takes the rows of the FETCH under way. Stopped between two rows, the rest
// stays under way: the next read goes on with it, and the connection's next
// command first ends it.
void PgFetchCursor::takeFetch()
{
    m_link->setNextCommandOwner(nullptr);
    try {
        m_link->takeRows([this](const PGresult* row) { spoolRow(row); }, m_rowsTaken - m_got);
    } catch (const EStopped& stopped) {
        if (m_link->pending()) {
            m_link->setNextCommandOwner([this] { endFetchQuietly(true); });
            throw;
        }
        m_inFlight = false;   // cancelled: the transaction is aborted
        m_failure = stopped;
        throw;
    } catch (const EDBEngineError& failure) {
        m_inFlight = false;
        m_failure = encodingFailure(failure) ? atRows(failure, m_rowsTaken + 1, m_rowsTaken + 1) : failure;
        throw *m_failure;
    }
    endFetch();
}

void PgFetchCursor::endFetch()
{
    m_inFlight = false;
    if (m_mismatch) {
        m_failure = *m_mismatch;
        throw *m_failure;
    }
    m_ended = m_got < m_asked;
    if (m_spoolFailure) {
        const EDatabaseError failure = *m_spoolFailure;
        m_spoolFailure.reset();
        throw failure;
    }
}

// Ends the FETCH a stop left under way without asking anyone, spooling its
// rows when the result goes on (spoolRows). When the server does not let it
// end well, the result fails from here on and its own transaction, aborted,
// is rolled back at once, so that the connection's next command does not
// land in it.
void PgFetchCursor::endFetchQuietly(bool spoolRows)
{
    if (!m_inFlight)
        return;
    m_link->setNextCommandOwner(nullptr);
    PgRowSink toSpool;
    if (spoolRows)
        toSpool = [this](const PGresult* row) { spoolRow(row); };
    if (!m_link->endQuietly(toSpool)) {
        m_inFlight = false;
        m_failure = pgStoppedByDriver();
        if (m_open && m_transaction.own()) {
            m_open = false;
            m_link->execQuietly(m_transaction.abandon());
        }
        return;
    }
    m_inFlight = false;
    if (m_mismatch)
        m_failure = *m_mismatch;
    m_ended = m_got < m_asked;
    m_spoolFailure.reset();   // the next read writes the rows taken again
}

void PgFetchCursor::spoolRow(const PGresult* row)
{
    if (!m_mismatch && !pgRowsFit(row, m_columns))
        m_mismatch = pgRowsMismatch(row, m_columns);
    if (m_mismatch)
        return;   // the FETCH is taken to its end; the result fails with it
    ++m_got;
    ++m_rowsTaken;
    ++m_serverPlace;
    try {
        spoolPgRow(m_spool, row, 0, m_columns, m_moneyScale);
    } catch (const EDatabaseError& e) {
        // The row is in the spool all the same (RowSpool::endRow), and so are the
        // rest of the batch's: the next attempt writes them.
        if (!m_spoolFailure)
            m_spoolFailure = e;
    }
}

void PgFetchCursor::finish()
{
    if (!m_open)
        return;
    // What the query's functions wrote is committed here, as at any other end
    // of the result; a failure to commit is the result's failure. Stopped
    // before it ended, the transaction is still the cursor's to end.
    try {
        m_link->exec(m_transaction.end(m_name));
    } catch (const EStopped&) {
        throw;
    } catch (...) {
        m_open = false;
        throw;
    }
    m_open = false;
}
