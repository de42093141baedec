#include "engine/odbc/cursor.h"

#include "engine/odbc/error.h"
#include "engine/odbc/link.h"
#include "engine/odbc/utf16.h"
#include "engine/threadfailure.h"

#include <sqlext.h>
#include <algorithm>
#include <sqlucode.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>

namespace {

using Reading = OdbcColumn::Reading;

QByteArray twoDigits(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}

QByteArray dateText(const SQL_DATE_STRUCT& d)
{
    return QByteArray::number(d.year).rightJustified(4, '0') + '-' + twoDigits(d.month) + '-' + twoDigits(d.day);
}

// A time of day as the driver wrote it, its fraction without trailing
// zeros as the databases write it ("23:59:59.500" as "23:59:59.5"); any
// other form as given.
QByteArray timeOfDay(const char* p, qsizetype n)
{
    QByteArray text(p, n);
    const qsizetype point = text.indexOf('.');
    if (point < 0)
        return text;
    qsizetype end = text.size();
    while (end > point + 1 && text[end - 1] == '0')
        --end;
    for (qsizetype i = point + 1; i < end; ++i)
        if (text[i] < '0' || text[i] > '9')
            return text;
    text.truncate(end == point + 1 ? point : end);
    return text;
}

QByteArray timeText(int hour, int minute, int second)
{
    return twoDigits(hour) + ':' + twoDigits(minute) + ':' + twoDigits(second);
}

// Nanoseconds as the fraction of a second, without trailing zeros; nothing
// for none, as the databases write it.
QByteArray fractionText(SQLUINTEGER nanoseconds)
{
    if (nanoseconds == 0)
        return {};
    QByteArray digits = QByteArray::number(nanoseconds).rightJustified(9, '0');
    while (digits.endsWith('0'))
        digits.chop(1);
    return '.' + digits;
}

// The fast forms of dates and times, written in place: a result of
// timestamps formats millions of them, and the forms above make a
// temporary of every part.

// n as `digits` decimal digits at p, zeros ahead; the end.
char* digitsAt(char* p, unsigned n, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = char('0' + n % 10);
        n /= 10;
    }
    return p + digits;
}

// "YYYY-MM-DD" at p (11 bytes), the end; nullptr for a date outside the
// years 0 to 9999 or with parts of more than two digits (the forms above).
char* dateAt(char* p, SQLSMALLINT year, SQLUSMALLINT month, SQLUSMALLINT day)
{
    if (year < 0 || year > 9999 || month > 99 || day > 99)
        return nullptr;
    p = digitsAt(p, unsigned(year), 4);
    *p++ = '-';
    p = digitsAt(p, month, 2);
    *p++ = '-';
    return digitsAt(p, day, 2);
}

// "YYYY-MM-DD HH:MM:SS[.fraction]" at p (30 bytes), the end; nullptr as dateAt.
char* timestampAt(char* p, const SQL_TIMESTAMP_STRUCT& t)
{
    if (t.hour > 99 || t.minute > 99 || t.second > 99 || t.fraction > 999999999)
        return nullptr;
    p = dateAt(p, t.year, t.month, t.day);
    if (!p)
        return nullptr;
    *p++ = ' ';
    p = digitsAt(p, t.hour, 2);
    *p++ = ':';
    p = digitsAt(p, t.minute, 2);
    *p++ = ':';
    p = digitsAt(p, t.second, 2);
    if (t.fraction == 0)
        return p;
    *p++ = '.';
    char* end = digitsAt(p, t.fraction, 9);
    while (end[-1] == '0')
        --end;
    return end;
}

EDBEngineError truncated(const OdbcColumn& column)
{
    return EDBEngineError::Refusal("01004", QStringLiteral("A value of column \"%1\" is longer than its driver described it")
                                                .arg(column.info.name),
                                   QStringLiteral("The driver gave it cut short, and the program shows no value as "
                                                  "another. The rows before it are shown."));
}

}  // namespace

// What the cursor and the calls reading its rows share: the statement, its
// bound arrays and the block fetched last. The spool itself is the cursor's;
// a call writes to it only under `spoolLock`, and not once the cursor is
// gone (`abandoned`), which a call let go after a stop may outlive.
struct OdbcReading {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    std::vector<OdbcColumn> columns;
    std::vector<bool> bound;
    std::vector<std::vector<char>> arrays;       // one per bound column
    std::vector<std::vector<SQLLEN>> indicators;
    SQLULEN rowsPerFetch = 1;
    bool attributesSet = false;

    // The block fetched last and how far it has gone to the spool.
    SQLULEN fetched = 0;
    SQLULEN taken = 0;
    bool ended = false;

    std::mutex spoolLock;
    bool abandoned = false;

    std::atomic<bool> stop{false};
    std::atomic<qint64> rows{0};

    // What the last read ended with, for the caller.
    std::vector<OdbcDiagnostic> failure;
    bool failed = false;
    std::exception_ptr spoolFailure;

    QByteArray scratch;   // UTF-8 of one text value
    std::vector<char> piece;
    Row staged;           // the values of a row read with SQLGetData
    std::vector<bool> again;   // bound values of the row read again whole
    bool getDataOfBoundRows = false;

    void setAttributes()
    {
        attributesSet = true;
        SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
        SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowsPerFetch), 0);
        SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        for (size_t c = 0; c < columns.size(); ++c) {
            if (!bound[c])
                continue;
            SQLBindCol(statement, SQLUSMALLINT(c + 1), odbcCType(columns[c].reading), arrays[c].data(),
                       columns[c].boundBytes, indicators[c].data());
        }
    }

    // Fetches the next block; false at the end or on failure.
    bool fetch()
    {
        if (!attributesSet)
            setAttributes();
        fetched = 0;
        taken = 0;
        const SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA) {
            ended = true;
            return false;
        }
        if (!SQL_SUCCEEDED(rc)) {
            failure = odbcDiagnostics(SQL_HANDLE_STMT, statement);
            failed = true;
            ended = true;
            return false;
        }
        if (rowsPerFetch == 1 && fetched == 0)
            fetched = 1;   // a driver that does not fill the count for single rows
        return fetched > 0;
    }

    // Whether the bound value of column c in the block's row r was cut short.
    bool truncatedAt(size_t c, SQLULEN r) const
    {
        const OdbcColumn& column = columns[c];
        const SQLLEN indicator = indicators[c][r];
        if (indicator == SQL_NULL_DATA)
            return false;
        const bool terminated = column.reading == Reading::Text || column.reading == Reading::Exact
                                || column.reading == Reading::Time;
        return indicator == SQL_NO_TOTAL || indicator > column.boundBytes || (terminated && indicator == column.boundBytes);
    }

    // Appends the bound value of column c in the block's row r.
    template <class Sink>
    void addBound(Sink& sink, size_t c, SQLULEN r)
    {
        const OdbcColumn& column = columns[c];
        const SQLLEN indicator = indicators[c][r];
        if (indicator == SQL_NULL_DATA) {
            sink.addNull();
            return;
        }
        addValue(sink, column, arrays[c].data() + r * SQLULEN(column.boundBytes), indicator);
    }

    // The value at p, indicator bytes of text or bytes, to the sink (the
    // spool, or a Value).
    template <class Sink>
    void addValue(Sink& sink, const OdbcColumn& column, const char* p, SQLLEN indicator)
    {
        switch (column.reading) {
        case Reading::Integer: {
            SQLBIGINT v = 0;
            std::memcpy(&v, p, sizeof v);
            sink.addInteger(v);
            return;
        }
        case Reading::Real: {
            SQLDOUBLE v = 0;
            std::memcpy(&v, p, sizeof v);
            sink.addReal(v);
            return;
        }
        case Reading::Boolean:
            sink.addInteger(*p ? 1 : 0);
            return;
        case Reading::Exact:
            sink.addText(p, indicator);
            return;
        case Reading::Text:
            scratch.clear();
            appendUtf8(reinterpret_cast<const SQLWCHAR*>(p), indicator / qsizetype(sizeof(SQLWCHAR)), scratch);
            sink.addText(scratch.constData(), scratch.size());
            return;
        case Reading::Bytes:
            sink.addBlob(p, indicator);
            return;
        case Reading::Date: {
            SQL_DATE_STRUCT d;
            std::memcpy(&d, p, sizeof d);
            char text[16];
            if (const char* end = dateAt(text, d.year, d.month, d.day)) {
                sink.addText(text, end - text);
                return;
            }
            scratch = dateText(d);
            break;
        }
        case Reading::Time:
            scratch = timeOfDay(p, indicator);
            break;
        case Reading::Timestamp: {
            SQL_TIMESTAMP_STRUCT t;
            std::memcpy(&t, p, sizeof t);
            char text[40];
            if (const char* end = timestampAt(text, t)) {
                sink.addText(text, end - text);
                return;
            }
            scratch = dateText({t.year, t.month, t.day}) + ' ' + timeText(t.hour, t.minute, t.second)
                      + fractionText(t.fraction);
            break;
        }
        case Reading::Skip:
            sink.addNull();
            return;
        }
        sink.addText(scratch.constData(), scratch.size());
    }

    // Reads the value of column c of the current row with SQLGetData, a
    // piece at a time for text and bytes. False on the driver's failure.
    bool fetchValue(size_t c, Value& value)
    {
        const OdbcColumn& column = columns[c];
        const SQLUSMALLINT number = SQLUSMALLINT(c + 1);
        const SQLSMALLINT type = odbcCType(column.reading);
        ValueSink sink{value};
        const bool pieces = column.reading == Reading::Text || column.reading == Reading::Bytes
                            || column.reading == Reading::Exact;
        if (!pieces) {
            char fixed[std::max<size_t>(sizeof(SQL_TIMESTAMP_STRUCT), kOdbcTimeTextBytes)] = {};
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(statement, number, type, fixed, sizeof fixed, &indicator);
            if (!SQL_SUCCEEDED(rc))
                return false;
            if (column.reading == Reading::Time && indicator != SQL_NULL_DATA
                && (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof fixed)))
                throw truncated(column);
            if (indicator == SQL_NULL_DATA)
                sink.addNull();
            else
                addValue(sink, column, fixed, indicator);
            return true;
        }
        const SQLLEN terminator = column.reading == Reading::Text ? SQLLEN(sizeof(SQLWCHAR))
                                  : column.reading == Reading::Exact ? 1 : 0;
        piece.resize(64 << 10);
        QByteArray whole;
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(statement, number, type, piece.data(), SQLLEN(piece.size()), &indicator);
            if (rc == SQL_NO_DATA)
                break;   // the last piece was the end
            if (!SQL_SUCCEEDED(rc))
                return false;
            if (indicator == SQL_NULL_DATA) {
                sink.addNull();
                return true;
            }
            const bool more = indicator == SQL_NO_TOTAL || indicator > SQLLEN(piece.size()) - terminator;
            // The units of a pair split between two pieces meet in whole
            // before they are converted.
            whole.append(piece.data(), more ? SQLLEN(piece.size()) - terminator : indicator);
            if (!more)
                break;
        }
        addValue(sink, column, whole.constData(), whole.size());
        return true;
    }

    // A value made for the spool's add(), from the same adds.
    struct ValueSink {
        Value& value;
        void addNull() { value = Value::null(); }
        void addInteger(qint64 v) { value = Value::fromInteger(v); }
        void addReal(double v) { value = Value::fromReal(v); }
        void addText(const char* p, qsizetype n) { value = Value::fromText(QByteArray(p, n)); }
        void addBlob(const char* p, qsizetype n) { value = Value::fromBlob(QByteArray(p, n)); }
    };

    // Reads rows into spool until it holds target rows, the result ends, it
    // fails, or the caller asks to stop (between two rows). On the call thread.
    void read(RowSpool& spool, qint64 target)
    {
        try {
            for (;;) {
                if (stop.load())
                    return;
                if (taken >= fetched && (ended || !fetch()))
                    return;
                std::lock_guard lock(spoolLock);
                if (abandoned)
                    return;
                while (taken < fetched && spool.rowCount() < target) {
                    if (!addRow(spool))
                        return;
                    rows.store(spool.rowCount(), std::memory_order_relaxed);
                    if (stop.load())
                        return;
                }
                if (spool.rowCount() >= target)
                    return;
            }
        } catch (...) {
            spoolFailure = std::current_exception();
        }
    }

    // Puts the block's next row in the spool, whole or not at all: the
    // values read with SQLGetData, where the driver may fail, come first,
    // with a bound value longer than its array read again whole. False on
    // the driver's failure.
    bool addRow(RowSpool& spool)
    {
        staged.clear();
        again.assign(columns.size(), false);
        bool positioned = rowsPerFetch == 1;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (bound[c] && !truncatedAt(c, taken))
                continue;
            if (columns[c].reading == Reading::Skip)
                continue;
            if (bound[c]) {
                if (!getDataOfBoundRows)
                    throw truncated(columns[c]);
                again[c] = true;
            }
            // SQLGetData reads the block's current row: this one, once placed.
            if (!positioned && !SQL_SUCCEEDED(SQLSetPos(statement, SQLSETPOSIROW(taken + 1), SQL_POSITION,
                                                        SQL_LOCK_NO_CHANGE)))
                return failWith(odbcDiagnostics(SQL_HANDLE_STMT, statement));
            positioned = true;
            staged.emplace_back();
            if (!fetchValue(c, staged.back()))
                return failWith(odbcDiagnostics(SQL_HANDLE_STMT, statement));
        }
        spool.beginRow();
        size_t next = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (bound[c] && !again[c])
                addBound(spool, c, taken);
            else if (columns[c].reading == Reading::Skip)
                spool.addNull();
            else
                spool.add(staged[next++]);
        }
        ++taken;
        spool.endRow();
        return true;
    }

    bool failWith(std::vector<OdbcDiagnostic> records)
    {
        failure = std::move(records);
        failed = true;
        ended = true;
        return false;
    }
};

OdbcCursor::OdbcCursor(std::shared_ptr<OdbcLink> link, SQLHSTMT statement, std::vector<OdbcColumn> columns)
    : m_link(std::move(link)), m_reading(std::make_shared<OdbcReading>())
{
    OdbcReading& r = *m_reading;
    r.statement = statement;
    r.getDataOfBoundRows = m_link->getDataOfBoundRows;
    r.columns = std::move(columns);
    // Bound: the columns of a bounded size up to the first that is not, or
    // all of them where the driver reads any column with SQLGetData in a
    // block of rows; SQLGetData reads the rest, in order.
    const bool bindPastLong = m_link->getDataAnyColumn;
    bool binding = true;
    bool anyBound = false;
    qsizetype rowBytes = 0;
    for (OdbcColumn& column : r.columns) {
        m_info.push_back(column.info);
        // Unsized text is bound too where a longer value can be read again:
        // most such values are short, and each read alone would cost two
        // calls a row (placing it, then SQLGetData).
        if (column.reading == Reading::Text && column.boundBytes == 0 && r.getDataOfBoundRows)
            column.boundBytes = kUnsizedTextBytes;
        if (column.reading == Reading::Skip) {
            r.bound.push_back(false);
            continue;
        }
        // A value of a variable size is bound only where a longer one than
        // the driver described can be read again.
        const bool variable = column.reading == Reading::Text || column.reading == Reading::Bytes
                              || column.reading == Reading::Exact;
        const bool bindable = column.boundBytes > 0 && (!variable || r.getDataOfBoundRows);
        const bool bound = bindable && (binding || bindPastLong);
        binding = binding && bindable;
        r.bound.push_back(bound);
        anyBound = anyBound || bound;
        if (bound)
            rowBytes += column.boundBytes + qsizetype(sizeof(SQLLEN));
    }
    const bool blocks = binding || (bindPastLong && anyBound);
    r.rowsPerFetch = blocks ? SQLULEN(std::clamp<qsizetype>(kBlockBytes / std::max<qsizetype>(rowBytes, 1), 1,
                                                              kMaxRowsPerFetch))
                              : 1;
    r.arrays.resize(r.columns.size());
    r.indicators.resize(r.columns.size());
    for (size_t c = 0; c < r.columns.size(); ++c) {
        if (!r.bound[c])
            continue;
        r.arrays[c].resize(size_t(r.columns[c].boundBytes) * r.rowsPerFetch);
        r.indicators[c].resize(r.rowsPerFetch);
    }
}

OdbcCursor::~OdbcCursor()
{
    {
        std::lock_guard lock(m_reading->spoolLock);
        m_reading->abandoned = true;
    }
    // Freed on the link's thread after any call still under way.
    m_link->post([reading = m_reading] { SQLFreeHandle(SQL_HANDLE_STMT, reading->statement); });
}

int OdbcCursor::rowsPerFetch() const
{
    return int(m_reading->rowsPerFetch);
}

qint64 OdbcCursor::bytesHeld() const
{
    qint64 arrays = 0;
    for (size_t c = 0; c < m_reading->arrays.size(); ++c)
        arrays += qint64(m_reading->arrays[c].capacity() + m_reading->indicators[c].capacity() * sizeof(SQLLEN));
    return qint64(sizeof(*this)) + qint64(sizeof(OdbcReading)) + arrays + m_spool.bytesHeld()
           + m_reading->scratch.capacity() + qint64(m_reading->piece.capacity());
}

void OdbcCursor::readUpTo(qint64 rows)
{
    OdbcReading& r = *m_reading;
    if (m_spool.rowCount() >= rows)
        return;
    if (!m_link->usable())
        throw odbcConnectionClosed();
    if (r.ended && r.taken >= r.fetched) {
        if (r.failed)
            throw odbcError(r.failure, QStringLiteral("SQLFetch"));
        return;
    }
    ServerCall call(m_link->report());
    r.stop = false;
    RowSpool* spool = &m_spool;
    OdbcLink::StopMeans means;
    means.leave = [reading = m_reading] { reading->stop = true; };
    means.cancel = [link = m_link.get(), reading = m_reading] {
        link->cancelOffThread([reading] { SQLCancel(reading->statement); });
    };
    const OdbcLink::Outcome outcome =
        m_link->run([reading = m_reading, spool, rows] { reading->read(*spool, rows); },
                    {OnStop::Leave, WorkStage::Reading}, means, &r.rows);
    if (outcome == OdbcLink::Outcome::LetGo) {
        // The call may still be inside the driver: what it shares is its
        // own until it ends, but the spool is the cursor's again, its rows
        // readable; the link is lost for good.
        std::lock_guard lock(r.spoolLock);
        r.abandoned = true;
        throw odbcStoppedUnanswered();
    }
    if (r.spoolFailure) {
        const std::exception_ptr failure = r.spoolFailure;
        r.spoolFailure = nullptr;
        raiseThreadFailure(failure);
    }
    if (r.failed) {
        if (odbcConnectionLost(r.failure))
            m_link->setLost();
        if (odbcCancelled(r.failure) || outcome == OdbcLink::Outcome::EndedStopped)
            throw odbcStopped(r.failure);
        throw odbcError(r.failure, QStringLiteral("SQLFetch"));
    }
    if (outcome == OdbcLink::Outcome::EndedStopped)
        throw EStopped(EDBEngineError::SqlStateCode("HY008"));
}
