#include "pglink.h"

#include "pgerror.h"
#include "pgresults.h"

#include <poll.h>

PgLink::PgLink(PGconn* connection, QString alias, const std::function<void()>* report)
    : m_connection(connection), m_alias(std::move(alias)), m_report(report)
{
}

PgLink::~PgLink()
{
    // libpq overwrites the password it keeps before freeing it.
    PQfinish(m_connection);
}

bool PgLink::usable()
{
    if (PQstatus(m_connection) != CONNECTION_OK)
        return false;
    pollfd socket{PQsocket(m_connection), POLLIN, 0};
    if (socket.fd < 0)
        return false;
    // Readable while idle means the server said something unasked: a
    // notification, or its last words before it closed the connection, and
    // then the end of the stream, which libpq takes for a lost connection.
    for (int reads = 0; reads < 16 && ::poll(&socket, 1, 0) > 0; ++reads)
        if (!PQconsumeInput(m_connection))
            break;
    return PQstatus(m_connection) == CONNECTION_OK;
}

PgResult PgLink::exec(const QByteArray& sql)
{
    ServerCall call(m_report);
    if (!PQsendQuery(m_connection, sql.constData()))
        throw pgError(nullptr, m_connection);
    PgResult last = takePgResults(m_connection);
    if (!last)
        throw pgError(nullptr, m_connection);
    return last;
}

void PgLink::execQuietly(const QByteArray& sql)
{
    if (PQstatus(m_connection) != CONNECTION_OK)
        return;
    ServerCall call(m_report);
    PQclear(PQexec(m_connection, sql.constData()));
}

void PgLink::keepIsoDates()
{
    const char* style = PQparameterStatus(m_connection, "DateStyle");
    if (!style || !QByteArray(style).startsWith("ISO"))
        exec("SET DateStyle TO ISO");
}

QByteArray PgLink::nextCursorName()
{
    return "velmora_rows_" + QByteArray::number(++m_cursors);
}

qint64 PgLink::moneyScale()
{
    // The digits of one unit of money, whatever the locale's symbols and
    // separators: "$1.00" gives 100.
    const PgResult result = exec("SELECT CAST(1 AS money)");
    qint64 scale = 0;
    if (PQntuples(result.get()) == 1)
        for (const char* p = PQgetvalue(result.get(), 0, 0); *p; ++p)
            if (*p >= '0' && *p <= '9')
                scale = scale * 10 + (*p - '0');
    return scale > 0 ? scale : 1;
}
