// The ODBC engine under faults a desktop meets, through psqlODBC: memory that
// runs out while the driver holds a whole result (it once ended the program
// on the link's thread), a backend stopped with a result open as the program
// ends (the end once waited as long as the backend stayed stopped), and
// connects to a server that never answers, stopped one after another (their
// threads and sockets once piled up without bound).
#include "engine/engineerror.h"
#include "engine/odbc/connection.h"
#include "engine/odbc/engine.h"
#include "engine/odbc/link.h"
#include "tests/engine/odbc/odbcsources.h"
#include "tests/pgtestserver.h"
#include "tests/processmemory.h"
#include "tests/support/faults/childprocess.h"
#include "tests/support/faults/memorylimit.h"
#include "tests/support/scriptedcheck.h"

#include <QDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <poll.h>
#include <sys/resource.h>

namespace {

const QString kWhole = QStringLiteral("velmora_odbc_whole");
const QString kSqlite = QStringLiteral("velmora_odbc_sqlite");
const QString kShop = QStringLiteral("velmora_odbc_shop");
const QString kSilent = QStringLiteral("velmora_odbc_silent");

// In the child short of memory: unixODBC 2.3.11 does not check every
// allocation of its own on a driver's failure, and faults there. Such a
// fault ends the child without an answer; any other is the child's signal.
void endIfTheDriverManagerFaulted(int signal)
{
    void* frames[8];
    const int count = backtrace(frames, 8);
    for (int i = 0; i < count; ++i) {
        Dl_info where{};
        if (dladdr(frames[i], &where) && where.dli_fname && std::strstr(where.dli_fname, "libodbc.so"))
            ::_exit(0);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

qsizetype entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

QString text(Cursor& cursor, qint64 row)
{
    std::vector<Row> rows;
    cursor.fetch(row, 1, rows);
    return rows.empty() ? QStringLiteral("no row") : QString::fromUtf8(rows.at(0).at(0).bytes);
}

}  // namespace

class tst_odbcfaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void outOfMemoryIsAFailure_data();
    void outOfMemoryIsAFailure();
    void endsWithABackendStopped();
    void noThreadToConnectOnIsAFailure();
    void connectsLetGoAreBoundedAndEnd();

private:
    std::unique_ptr<odbctest::Sources> m_sources;
};

void tst_odbcfaults::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    if (!odbctest::missingDrivers().isEmpty())
        QFAIL(qPrintable(odbctest::missingDrivers()));
    m_sources = std::make_unique<odbctest::Sources>();
}

void tst_odbcfaults::outOfMemoryIsAFailure_data()
{
    // Memory left over what the process holds once connected: from a
    // shortage inside the driver to one in the engine's own work on the
    // link's thread, where it once ended the program.
    QTest::addColumn<int>("headroomMb");
    for (const int mb : {10, 20, 30, 40, 60, 100, 200})
        QTest::addRow("%d MB", mb) << mb;
}

void tst_odbcfaults::outOfMemoryIsAFailure()
{
    QFETCH(int, headroomMb);
    // AddressSanitizer's allocator ends the process on a shortage by design.
    if (!processmemory::kBoundsHold)
        QSKIP("a limit on memory tests the sanitizer there, not the program: the ordinary build runs it");
    // The driver holds the whole result (UseDeclareFetch=0): two million rows
    // of an integer and a hundred characters do not fit in what is left.
    const QString answer = RunInChild([headroomMb]() -> QString {
        ScriptedCheck check;
        OdbcEngine engine;
        engine.workCheck = &check;
        const DatabaseLogin login = pgtest::login();
        std::unique_ptr<OdbcConnection> connection;
        try {
            connection = engine.connectSource(kWhole, &login);
        } catch (const EDBEngineError& e) {
            return QStringLiteral("no connection: ") + e.Message();
        }
        std::signal(SIGSEGV, endIfTheDriverManagerFaulted);
        rlimit limit{rlim_t(addressSpace() + (qint64(headroomMb) << 20)), RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
        // Under the limit nothing but the statement allocates: its message
        // is kept as the failure holds it, and looked at once the limit is
        // lifted. A shortage on the caller's own thread is std::bad_alloc,
        // which the program's one dispatch point shows as "Out of memory".
        QString first;
        try {
            auto statement = connection->prepare("SELECT n, repeat('x', 100) FROM generate_series(1, 2000000) AS n");
            auto cursor = statement->execute();
            std::vector<Row> rows;
            cursor->fetchLast(1, rows);
            first = QStringLiteral("read to the end");
        } catch (const EDBEngineError& e) {
            first = e.Message();
        } catch (const std::bad_alloc&) {
            first = QStringLiteral("Out of memory, on the caller's thread");
        } catch (...) {
            first = QStringLiteral("a failure that is neither an engine failure nor a shortage of memory");
        }
        limit.rlim_cur = RLIM_INFINITY;
        ::setrlimit(RLIMIT_AS, &limit);
        // The program goes on: the next statement on the same data source.
        try {
            if (!connection->usable())
                connection = engine.connectSource(kWhole, &login);
            auto cursor = connection->prepare("SELECT CAST('after' AS varchar(10))")->execute();
            return first.section(QStringLiteral("\r\n"), 0, 0) + QStringLiteral(" | ") + text(*cursor, 0);
        } catch (const EDBEngineError& e) {
            return first.section(QStringLiteral("\r\n"), 0, 0) + QStringLiteral(" | then: ") + e.Message();
        }
    });
    if (answer.isEmpty())
        QSKIP("unixODBC's driver manager itself faulted inside SQLExecDirectW, short of memory: "
              "nothing of the program's to check at this limit in this run");
    QVERIFY2(!answer.startsWith(QStringLiteral("child ended by signal")), qPrintable(answer));
    QVERIFY2(answer.contains(QStringLiteral("memory"), Qt::CaseInsensitive), qPrintable(answer));
    QVERIFY2(answer.endsWith(QStringLiteral(" | after")), qPrintable(answer));
}

// No thread can be had for the connection (memory for its stack, or the
// system's limit of threads, run out): the connect fails with a message that
// says so, as an engine failure. The limit of threads holds only for an
// ordinary user, so the child drops root first.
void tst_odbcfaults::noThreadToConnectOnIsAFailure()
{
    const QString answer = RunInChild([]() -> QString {
        OdbcEngine engine;
        ScriptedCheck check;
        engine.workCheck = &check;
        engine.start();
        if (!DropPrivileges())
            return QStringLiteral("could not drop privileges");
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_NPROC, &none);
        try {
            engine.connectSource(kSqlite, nullptr);
            return QStringLiteral("connected");
        } catch (const EDBEngineError& e) {
            return e.Message();
        } catch (const std::exception& e) {
            return QStringLiteral("not an engine failure: ") + QString::fromLocal8Bit(e.what());
        }
    });
    QVERIFY2(answer.startsWith(QStringLiteral("The data source \"velmora_odbc_sqlite\" is not connected: no thread to "
                                              "connect on (memory or the limit of threads has run out)")),
             qPrintable(answer));
}

void tst_odbcfaults::endsWithABackendStopped()
{
    // A result of the streaming source is open, its first rows shown; the
    // backend stops; the program ends (exit, its statics and the libraries'
    // handlers included) without waiting for the backend.
    int channel[2];
    QVERIFY(::pipe(channel) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const auto say = [&](const QByteArray& line) { (void)!::write(channel[1], line.constData(), size_t(line.size())); };
        ScriptedCheck check;
        OdbcEngine engine;
        engine.workCheck = &check;
        const DatabaseLogin login = pgtest::login();
        try {
            auto connection = engine.connectSource(kShop, &login);
            const QString pid = text(*connection->prepare("SELECT CAST(pg_backend_pid() AS varchar(12))")->execute(), 0);
            auto statement = connection->prepare("SELECT CAST(n AS varchar(12)) FROM generate_series(1, 1000000) AS n");
            auto cursor = statement->execute();
            if (text(*cursor, 0) != QStringLiteral("1"))
                say("no first row\n");
            say("pid " + pid.toUtf8() + '\n');
            ::kill(pid.toInt(), SIGSTOP);
            cursor.reset();
            statement.reset();
            connection.reset();
            say("ended\n");
        } catch (const EDBEngineError& e) {
            say("failure " + e.Message().toUtf8() + '\n');
        }
        std::exit(0);
    }
    ::close(channel[1]);
    QByteArray said;
    qint64 backend = 0;
    char buffer[256];
    // The child's last word comes as it ends; a minute bounds a child that hangs.
    bool closed = false;
    for (int waited = 0; waited < 60000;) {
        pollfd readable{channel[0], POLLIN, 0};
        if (::poll(&readable, 1, 100) == 0) {
            waited += 100;
            continue;
        }
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n <= 0) {
            closed = true;
            break;
        }
        said.append(buffer, n);
        const qsizetype at = said.indexOf("pid ");
        if (at >= 0 && backend == 0)
            backend = said.mid(at + 4, said.indexOf('\n', at) - at - 4).toLongLong();
    }
    // The pipe closes as the child ends; a child still there a minute on is ended here.
    const bool ended = closed && said.endsWith("ended\n") && ::waitpid(child, nullptr, 0) == child;
    if (backend > 0)
        ::kill(pid_t(backend), SIGCONT);   // continued whatever happened
    if (!ended && ::waitpid(child, nullptr, WNOHANG) != child) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::close(channel[0]);
    QVERIFY2(said.contains("pid "), said.constData());
    QVERIFY2(ended, ("the program did not end while the backend was stopped: " + said).constData());
}

void tst_odbcfaults::connectsLetGoAreBoundedAndEnd()
{
    ScriptedCheck check;
    OdbcEngine engine;
    engine.workCheck = &check;
    const DatabaseLogin login = pgtest::login();
    engine.start();
    const qsizetype threads = entries(QStringLiteral("/proc/self/task"));
    qsizetype descriptors = entries(QStringLiteral("/proc/self/fd"));
    const int before = OdbcLink::lettingGo();
    QCOMPARE(before, 0);
    // Each connect is stopped at the first question: the driver is still
    // waiting for the server's first word.
    for (int i = 0; i < OdbcLink::kMostLettingGo; ++i) {
        check.stopAtAsk(1);
        QVERIFY_THROWS_EXCEPTION(EStopped, engine.connectSource(kSilent, &login));
    }
    QCOMPARE(OdbcLink::lettingGo(), OdbcLink::kMostLettingGo);
    QCOMPARE(entries(QStringLiteral("/proc/self/task")), threads + OdbcLink::kMostLettingGo);
    // One more is refused before it makes a thread or a socket.
    check.reset();
    try {
        engine.connectSource(kSilent, &login);
        QFAIL("connected past the bound");
    } catch (const EStopped&) {
        QFAIL("a connect made past the bound");
    } catch (const EDBEngineError& e) {
        QVERIFY2(e.Message().contains(QStringLiteral("stopped calls to ODBC drivers have not returned")),
                 qPrintable(e.Message()));
    }
    QCOMPARE(entries(QStringLiteral("/proc/self/task")), threads + OdbcLink::kMostLettingGo);
    // The server goes (its port closes): each call returns, and its thread
    // and socket end with it.
    m_sources->closeSilentPort();
    --descriptors;   // the port's own
    QTRY_COMPARE_WITH_TIMEOUT(OdbcLink::lettingGo(), 0, 120000);
    QTRY_COMPARE_WITH_TIMEOUT(entries(QStringLiteral("/proc/self/task")), threads, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(entries(QStringLiteral("/proc/self/fd")), descriptors, 60000);
}

QTEST_GUILESS_MAIN(tst_odbcfaults)
#include "tst_odbcfaults.moc"
