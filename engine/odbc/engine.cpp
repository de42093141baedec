#include "engine/odbc/engine.h"

#include "engine/odbc/connection.h"
#include "engine/odbc/datasourcename.h"
#include "engine/odbc/error.h"
#include "engine/odbc/handles.h"
#include "engine/odbc/library.h"
#include "engine/odbc/link.h"
#include "engine/odbc/utf16.h"
#include "engine/odbc/wholenames.h"
#include "engine/odbcini/datasources.h"
#include "engine/sqlstate.h"

#include <sqlext.h>
#include <sqlucode.h>

#include <atomic>
#include <libintl.h>
#include <system_error>

namespace {

// The connect as the link's thread makes it. A connect let go after a stop
// ends on its own: it then lets its handles go itself.
struct Attempt {
    std::vector<SQLWCHAR> name;       // the data source's name
    std::vector<SQLWCHAR> user;       // empty without a login
    std::vector<SQLWCHAR> password;
    SQLHENV environment = SQL_NULL_HENV;
    SQLHDBC connection = SQL_NULL_HDBC;
    bool connected = false;
    std::vector<OdbcDiagnostic> failure;
    QString quote = QStringLiteral("\"");
    SQLUINTEGER getData = 0;
    std::atomic<bool> abandoned{false};

    void run()
    {
        try {
            connect();
        } catch (...) {
            wipe();
            throw;
        }
        wipe();
        if (abandoned)
            release();
    }

    void wipe() { std::fill(password.begin(), password.end(), SQLWCHAR(0)); }   // the password, if any

    void connect()
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) {
            environment = SQL_NULL_HENV;
            failure = {{QStringLiteral("HY001"), 0, QStringLiteral("The ODBC driver manager could not make an environment")}};
            return;
        }
        SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection))) {
            failure = odbcDiagnostics(SQL_HANDLE_ENV, environment);
            connection = SQL_NULL_HDBC;
            return;
        }
        // Without a login the driver takes the data source's own user and password.
        const bool login = !user.empty();
        // Lengths given, not SQL_NTS: with SQL_NTS the driver manager reads
        // past the end of a short user name or password.
        const auto size = [](const std::vector<SQLWCHAR>& text) { return SQLSMALLINT(text.size() - 1); };
        const SQLRETURN rc = SQLConnectW(connection, name.data(), size(name), login ? user.data() : nullptr,
                                         login ? size(user) : 0, login ? password.data() : nullptr,
                                         login ? size(password) : 0);
        if (!SQL_SUCCEEDED(rc)) {
            failure = odbcDiagnostics(SQL_HANDLE_DBC, connection);
            return;
        }
        connected = true;
        if (const SQLHDBC whole = odbcWholeNamesConnection(environment, connection, name)) {
            odbcReleaseHandles(SQL_NULL_HENV, connection, true);
            connection = whole;
        }
        SQLWCHAR buffer[8] = {};
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_IDENTIFIER_QUOTE_CHAR, buffer, sizeof buffer, &length)))
            quote = odbcString(buffer);
        if (!SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr)))
            getData = 0;
    }

    void release()
    {
        odbcReleaseHandles(environment, connection, connected);
        connected = false;
        connection = SQL_NULL_HDBC;
        environment = SQL_NULL_HENV;
    }
};

}  // namespace

bool odbcLoginRefused(const std::vector<OdbcDiagnostic>& records)
{
    for (const OdbcDiagnostic& record : records) {
        if (record.sqlState.startsWith(QLatin1String("28")))
            return true;
        // psqlODBC reports every failed connect as 08001 with libpq's text,
        // in the language libpq speaks.
        if (record.sqlState == QLatin1String("08001"))
            for (const char* english : {"fe_sendauth: no password supplied\n", "password authentication failed for user \"%s\"\n"})
                for (const char* domain : {"libpq5-15", "libpq5-16", "libpq5-17", "libpq5-13", "libpq5-14"}) {
                    const QString text = QString::fromUtf8(dgettext(domain, english)).trimmed();
                    if (record.text.contains(text.left(text.indexOf(QLatin1String("%s")))))
                        return true;
                }
    }
    return false;
}

void OdbcEngine::start()
{
    odbclibrary::load();
    m_started = true;
}

void OdbcEngine::shutdown()
{
    m_started = false;
}

std::unique_ptr<Connection> OdbcEngine::connectStandard()
{
    throw odbcRefusal(sqlstate::kUnableToConnect, QStringLiteral("An ODBC data source is reached by its alias only"),
                      QStringLiteral("The standard database is not an ODBC data source."));
}

std::unique_ptr<ServerConnection> OdbcEngine::connectDatabase(const QString& alias, const DatabaseLogin* login)
{
    return connectSource(alias, login);
}

std::unique_ptr<OdbcConnection> OdbcEngine::connectSource(const QString& alias, const DatabaseLogin* login)
{
    if (!m_started)
        start();
    if (OdbcLink::lettingGo() >= OdbcLink::kMostLettingGo)
        throw odbcRefusal(sqlstate::kUnableToConnect,
                          QStringLiteral("The data source \"%1\" is not connected: %2 stopped calls to ODBC drivers "
                                         "have not returned yet")
                              .arg(alias)
                              .arg(OdbcLink::lettingGo()),
                          QStringLiteral("Their databases did not answer. Each call ends when its driver returns; "
                                         "until one has, no further connection is made, so that stopped calls do "
                                         "not pile up. Nothing was run."));
    std::shared_ptr<OdbcLink> link;
    try {
        link = std::make_shared<OdbcLink>(alias, &onServerCall, *workCheck);
    } catch (const std::system_error& e) {
        // The link's thread's stack, or the system's limit of threads.
        throw odbcRefusal(sqlstate::kUnableToConnect,
                          QStringLiteral("The data source \"%1\" is not connected: no thread to connect on (memory or "
                                         "the limit of threads has run out): %2")
                              .arg(alias, QString::fromLocal8Bit(e.what())),
                          QStringLiteral("Nothing was run."));
    }
    auto attempt = std::make_shared<Attempt>();
    if (!odbcNameFits(alias))
        throw odbcRefusal(sqlstate::kUnableToConnect,
                          QStringLiteral("The data source name \"%1\" is too long").arg(alias), odbcNameTooLong());
    attempt->name = odbcWide(alias);
    if (login) {
        attempt->user = odbcWide(QString::fromUtf8(login->user));
        attempt->password = odbcWide(QString::fromUtf8(login->password));
    }
    {
        ServerCall call(&onServerCall);
        // No driver call stops a connect: once asked, the connect is let go
        // and ends on its own.
        const StopPolicy letGo{OnStop::Leave, WorkStage::Connecting, 0, 0};
        OdbcLink::Outcome outcome = OdbcLink::Outcome::Ended;
        try {
            outcome = link->run([attempt] { attempt->run(); }, letGo);
        } catch (...) {
            link->post([attempt] { attempt->release(); });   // the program's own failure there
            throw;
        }
        if (outcome != OdbcLink::Outcome::Ended) {
            attempt->abandoned = true;
            // The connect may have ended meanwhile: then its handles are let go here, on the link's thread.
            link->post([attempt] { attempt->release(); });
            throw EStopped(EDBEngineError::SqlStateCode("HY008"));
        }
    }
    if (!attempt->connected) {
        const std::vector<OdbcDiagnostic> records = attempt->failure;
        link->environment = attempt->environment;
        link->connection = attempt->connection;
        link.reset();   // frees the handles
        const EDBEngineError failure = odbcError(records, QStringLiteral("SQLConnectW"),
                                                 QStringLiteral("The data source \"%1\" cannot be connected.").arg(alias));
        if (odbcLoginRefused(records))
            throw ELoginFailure(failure, login == nullptr,
                                QString::fromUtf8(odbcini::value(alias, "UID").isEmpty()
                                                      ? odbcini::value(alias, "Username")
                                                      : odbcini::value(alias, "UID")));
        throw failure;
    }
    link->environment = attempt->environment;
    link->connection = attempt->connection;
    link->connected = true;
    link->identifierQuote = attempt->quote;
    link->getDataOfBoundRows = (attempt->getData & SQL_GD_BOUND) && (attempt->getData & SQL_GD_BLOCK);
    link->getDataAnyColumn = link->getDataOfBoundRows && (attempt->getData & SQL_GD_ANY_COLUMN);
    return std::make_unique<OdbcConnection>(std::move(link));
}
