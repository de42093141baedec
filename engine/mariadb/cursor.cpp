#include "cursor.h"

#include "error.h"
#include "link.h"

#include "core/timing.h"

#include <mysql.h>

namespace {

// Rows read between two looks at the WorkCheck when the rows come without
// waiting (a fast server, rows already in the library's buffer).
constexpr qint64 kRowsBetweenChecks = 256;

unsigned maxBytesPerChar(unsigned charset)
{
    const MARIADB_CHARSET_INFO* info = mariadb_get_charset_by_nr(charset);
    return info && info->char_maxlen > 0 ? info->char_maxlen : 1;
}

}  // namespace

MariaCursor::MariaCursor(std::shared_ptr<MariaLink> link, st_mysql_res* result)
    : m_link(std::move(link)), m_result(result)
{
    const unsigned count = mysql_num_fields(m_result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(m_result);
    for (unsigned i = 0; i < count; ++i) {
        m_columns.push_back(mariaColumn(fields[i], maxBytesPerChar(fields[i].charsetnr)));
        m_info.push_back(m_columns.back().info);
    }
    m_link->setResultOwner(this, [this] { end(); });
    Q_ASSERT(invariantsHold());
}

MariaCursor::State MariaCursor::state() const
{
    if (!m_result)
        return State::Ended;
    return m_pending ? State::RowUnderWay : State::Reading;
}

bool MariaCursor::invariantsHold() const
{
    const bool described = m_columns.size() == m_info.size();
    const int waits = MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT | MYSQL_WAIT_TIMEOUT;
    switch (state()) {
    case State::Reading:
        return described && m_link->handle() && m_link->resultOwner() == this;
    case State::RowUnderWay:
        return described && m_link->handle() && m_link->resultOwner() == this && !(m_pending & ~waits);
    case State::Ended:
        return described && !m_pending && m_link->resultOwner() != this;
    }
    return false;
}

// The hook it set is cleared as its result ends, never later: by then it may
// be another cursor's.
MariaCursor::~MariaCursor()
{
    end();
}

void MariaCursor::readAll()
{
    readUpTo(std::numeric_limits<qint64>::max());
}

void MariaCursor::readUpTo(qint64 rows)
{
    Q_ASSERT(invariantsHold());
    while (m_result && m_spool.rowCount() < rows) {
        if (m_spool.rowCount() % kRowsBetweenChecks == 0 && m_spool.rowCount() > 0 && !m_pending
            && !m_link->check().keepGoing(WorkStage::Reading, m_spool.rowCount()))
            throw mariaStoppedByDriver();
        readRow();
    }
    Q_ASSERT(invariantsHold());
}

void MariaCursor::readRow()
{
    MYSQL_ROW row = nullptr;
    const MariaContinue cont = [&](int ready) { return mysql_fetch_row_cont(&row, m_result, ready); };
    int status = m_pending ? m_pending : mysql_fetch_row_start(&row, m_result);
    m_pending = 0;
    if (status) {
        ServerCall call(m_link->report());
        const MariaWaitOutcome outcome =
            m_link->await(status, cont, {OnStop::Leave, WorkStage::Reading, m_spool.rowCount()});
        if (outcome.status) {
            m_pending = outcome.status;   // the row comes with the next move
            throw mariaStoppedByDriver();
        }
    }
    if (!row) {
        MYSQL* connection = m_link->handle();
        const int number = connection ? int(mysql_errno(connection)) : 0;
        if (number == 0) {
            finished();
            return;
        }
        const EDBEngineError failure = mariaError(connection);
        if (mariaConnectionLost(number))
            m_link->markLost();
        end(false);
        throw failure;
    }
    const unsigned long* lengths = mysql_fetch_lengths(m_result);
    m_spool.beginRow();
    for (size_t c = 0; c < m_columns.size(); ++c)
        spoolMariaValue(m_spool, m_columns[c], row[c], lengths[c]);
    m_spool.endRow();
}

// Every row read: the result is freed, nothing being left to read; what
// answers may follow are the statement's (MariaStatement).
void MariaCursor::finished()
{
    end(false);
}

void MariaCursor::end(bool takeRest)
{
    Q_ASSERT(invariantsHold());
    if (!m_result)
        return;
    MYSQL_RES* result = m_result;
    m_result = nullptr;
    // Ended from now on, whatever the server does: the link's open result is no longer this.
    if (m_link->resultOwner() == this)
        m_link->setResultOwner(nullptr, nullptr);
    const int pending = m_pending;
    m_pending = 0;
    if (!m_link->handle())
        return;   // let go with its connection: freeing it would read from the closed handle
    // The rest for a moment; then the server is told to stop sending. The
    // whole end, the stop and the answers after the result included, keeps
    // to one cap, whatever the server does.
    const QDeadlineTimer cap(MariaLink::kStopCapMs);
    const QDeadlineTimer drain(timing::kResultDrainMs);
    bool killed = false;
    const auto finish = [&](int status, const MariaContinue& cont, st_mysql_res* unfreed) {
        if (!status || m_link->awaitFor(status, cont, drain))
            return true;
        if (!killed) {
            killed = true;
            m_link->killQuery(cap);
        }
        if (m_link->awaitFor(status, cont, cap))
            return true;
        m_link->abandon(status, cont, unfreed);
        return false;
    };
    // A row's read left under way is taken to its end first.
    MYSQL_ROW row = nullptr;
    if (!finish(pending, [&](int ready) { return mysql_fetch_row_cont(&row, result, ready); }, result))
        return;
    if (!finish(mysql_free_result_start(result), [&](int ready) { return mysql_free_result_cont(result, ready); },
                nullptr))
        return;
    if (takeRest)
        m_link->takeRemainingResults(cap);
    Q_ASSERT(invariantsHold());
}
