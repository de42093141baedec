// The standard database under faults: held by another process, read-only,
// not a database at all, deleted while a result is open, and a disk that
// fills during a write statement. Each shows the engine's text and loses
// nothing that was there before. And the other way round: an open result
// holds up no other program that writes the file.
#include "runfixture.h"
#include "tests/support/faults/childprocess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// One value read straight from the database file, outside the session (a
// writer, so that a journal left by a failed statement is rolled back).
QString scalar(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QString result = QStringLiteral("<cannot open>");
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            result = QString::fromUtf8(sqlite3_errmsg(db));
        else if (sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// Holds the database in an exclusive transaction, for a HoldingProcess; the
// row it adds goes when the child ends without committing.
bool beginExclusive(const QString& path)
{
    sqlite3* db = nullptr;
    return sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT INTO t VALUES (99);", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Runs sql in the sqlite3 shell, another program, waiting at most a second
// for a lock; what it prints, errors included.
QString otherProgram(const QString& path, const QString& sql)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 1000"), path, sql});
    if (!shell.waitForFinished(30000))
        return QStringLiteral("sqlite3 did not finish");
    return QString::fromUtf8(shell.readAll()).trimmed();
}

}  // namespace

class tst_databasefaults : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lockedByAnotherProcess();
    void writerWhileResultOpen();
    void readOnlyDatabase();
    void notADatabase_data();
    void notADatabase();
    void deletedWhileOpen();
    void diskFullDuringWrite();

private:
    QString database() const { return m_fixture->path(QStringLiteral("velmora.db")); }

    std::unique_ptr<RunFixture> m_fixture;
    std::unique_ptr<TQuery> m_query;
};

void tst_databasefaults::init()
{
    m_fixture = std::make_unique<RunFixture>();
    m_query = std::make_unique<TQuery>(nullptr);
    m_query->setObjectName(QStringLiteral("Query1"));
    m_query->SetWindowSize(5);
}

void tst_databasefaults::cleanup()
{
    m_query.reset();
    m_fixture.reset();
}

void tst_databasefaults::lockedByAnotherProcess()
{
    m_fixture->exec("CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    {
        const HoldingProcess other([this] { return beginExclusive(database()); });
        QVERIFY(other.holding());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(run(*m_query, {"INSERT INTO t VALUES (2)"}), QStringLiteral("EDBEngineError: database is locked"));
        QVERIFY2(timer.elapsed() >= 2000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!m_query->Active());
    }
    // The other process went away without committing; ours was refused.
    QCOMPARE(run(*m_query, {"SELECT group_concat(a) FROM t"}), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("1"));
}

void tst_databasefaults::writerWhileResultOpen()
{
    // The open result held the file's read lock until it had been read to
    // its end: another program's INSERT failed with "database is locked".
    m_fixture->exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                    "INSERT INTO t SELECT i, printf('row %d', i) FROM n;");
    QCOMPARE(run(*m_query, {"SELECT * FROM t"}), QStringLiteral("open"));
    QCOMPARE(m_query->RowsReadFromEngine(), 5);
    QCOMPARE(otherProgram(database(), "INSERT INTO t(name) VALUES ('another program'); SELECT count(*) FROM t;"),
             QStringLiteral("20001"));
    // The result goes on as it was when it opened, also where its last rows
    // are counted and read by position (not every row made): the next run
    // sees the row.
    m_query->Last();
    QCOMPARE(m_query->CellText(m_query->CurrentWindowRow(), 1), QStringLiteral("row 20000"));
    QVERIFY(m_query->RowsReadFromEngine() < 20000);
    m_query->MoveBy(-12000);
    QCOMPARE(m_query->CellText(m_query->CurrentWindowRow(), 1), QStringLiteral("row 8000"));
    QCOMPARE(run(*m_query, {"SELECT count(*) FROM t"}), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("20001"));
    QCOMPARE(scalar(database(), "PRAGMA journal_mode"), QStringLiteral("wal"));
}

void tst_databasefaults::readOnlyDatabase()
{
    m_fixture->exec("CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    const QByteArray before = bytesOf(database());
    // The folder is reachable but neither it nor the file is writable for an
    // ordinary user (the tests may run as root, who could write anyway).
    QCOMPARE(::chmod(QFile::encodeName(m_fixture->path(QString())).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(database()).constData(), 0444), 0);
    const QString answer = RunInChild([this] {
        if (!DropPrivileges())
            return QStringLiteral("cannot drop privileges");
        m_fixture->newSession();
        QString outcome = run(*m_query, {"SELECT a FROM t"});
        if (outcome == "open")
            outcome += ' ' + m_query->CellText(0, 0);
        return outcome + '|' + run(*m_query, {"INSERT INTO t VALUES (2)"});
    });
    QCOMPARE(answer, QStringLiteral("open 1|EDBEngineError: attempt to write a readonly database"));
    QCOMPARE(bytesOf(database()), before);
    // Write-ahead logging could not be had here: the file keeps its old mode.
    QCOMPARE(scalar(database(), "PRAGMA journal_mode"), QStringLiteral("delete"));
}

void tst_databasefaults::notADatabase_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text") << QByteArray("SELECT 1;\r\n").repeated(700);
    QTest::newRow("zeros after a header") << QByteArray("SQLite format 3").append(QByteArray(4096, '\0'));
    QByteArray header(8192, '\x5a');
    QTest::newRow("random page") << header;
}

void tst_databasefaults::notADatabase()
{
    QFETCH(QByteArray, bytes);
    {
        QFile file(database());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    for (const QByteArray& sql : {QByteArray("SELECT * FROM t"), QByteArray("CREATE TABLE u(a)")}) {
        const QString outcome = run(*m_query, {sql});
        QVERIFY2(outcome == "EDBEngineError: file is not a database"
                     || outcome == "EDBEngineError: database disk image is malformed",
                 qPrintable(outcome));
        QVERIFY(!m_query->Active());
    }
    QCOMPARE(bytesOf(database()), bytes);
}

void tst_databasefaults::deletedWhileOpen()
{
    m_fixture->exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                    "INSERT INTO t SELECT i, printf('row %d', i) FROM n;");
    QCOMPARE(run(*m_query, {"SELECT * FROM t"}), QStringLiteral("open"));
    QVERIFY(QFile::remove(database()));
    // The open result goes on to its end from the file still held open, its
    // last rows read by position there.
    m_query->Last();
    QCOMPARE(m_query->CellText(m_query->CurrentWindowRow(), 1), QStringLiteral("row 20000"));
    QVERIFY(m_query->RowsReadFromEngine() < 20000);
    m_query->First();
    QCOMPARE(m_query->CellText(0, 1), QStringLiteral("row 1"));
    m_query->Close();
    // The next statement meets the folder as it now is, with a clear message.
    const QString outcome = run(*m_query, {"SELECT count(*) FROM t"});
    QVERIFY2(outcome == "open" || outcome.startsWith("EDBEngineError: "), qPrintable(outcome));
}

void tst_databasefaults::diskFullDuringWrite()
{
    m_fixture->exec("CREATE TABLE t(id INTEGER PRIMARY KEY, pad BLOB);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                    "INSERT INTO t SELECT i, zeroblob(500) FROM n;");
    const qint64 size = QFileInfo(database()).size();
    const QString answer = RunInChild([this, size] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(size + 64 * 1024);
        setrlimit(RLIMIT_FSIZE, &limit);
        m_fixture->newSession();
        return run(*m_query, {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)",
                              "INSERT INTO t(pad) SELECT randomblob(1000) FROM n"});
    });
    QVERIFY2(answer == "EDBEngineError: database or disk is full" || answer == "EDBEngineError: disk I/O error",
             qPrintable(answer));
    // The statement left nothing half-done: the rows before it, and only they.
    QCOMPARE(scalar(database(), "PRAGMA integrity_check"), QStringLiteral("ok"));
    QCOMPARE(scalar(database(), "SELECT count(*) FROM t"), QStringLiteral("100"));
    QCOMPARE(run(*m_query, {"SELECT max(id) FROM t"}), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("100"));
}

QTEST_GUILESS_MAIN(tst_databasefaults)
#include "tst_databasefaults.moc"
