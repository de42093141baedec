// The PostgreSQL driver over TLS: the test server's certificate, from a CA
// made for the run, verified against the server's address (service
// velmora_tls, sslmode=verify-full, started by scripts/pg-test-server.sh).
#include "engine/engineerror.h"
#include "engine/postgres/connection.h"
#include "engine/postgres/engine.h"
#include "engine/postgres/link.h"
#include "tests/engine/pgshop.h"
#include "tests/pgtestserver.h"
#include "tests/support/scriptedcheck.h"

#include <QTest>

class tst_pgtls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sessionIsEncrypted();
    void statementStopped();
    void resultBrowses();
    void readingStoppedBetweenRows();

private:
    std::unique_ptr<Cursor> select(const QByteArray& sql);
    qint64 integer(const QByteArray& sql);

    ScriptedCheck m_check;
    PgEngine m_engine;
    std::unique_ptr<PgConnection> m_connection;
    std::vector<std::unique_ptr<Statement>> m_statements;
};

void tst_pgtls::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    m_engine.workCheck = &m_check;
}

void tst_pgtls::init()
{
    m_check.reset();
    const DatabaseLogin login = pgtest::login();
    m_connection = m_engine.connectAlias(QStringLiteral("velmora_tls"), &login);
}

void tst_pgtls::cleanup()
{
    m_statements.clear();
    m_connection.reset();
}

std::unique_ptr<Cursor> tst_pgtls::select(const QByteArray& sql)
{
    m_statements.push_back(m_connection->prepare(sql));
    return m_statements.back()->execute();
}

qint64 tst_pgtls::integer(const QByteArray& sql)
{
    std::vector<Row> rows;
    select(sql)->fetch(0, 1, rows);
    return rows.at(0).at(0).integer;
}

void tst_pgtls::sessionIsEncrypted()
{
    std::vector<Row> rows;
    select("SELECT CAST(ssl AS integer), version FROM pg_stat_ssl WHERE pid = pg_backend_pid()")->fetch(0, 1, rows);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows.at(0).at(0).integer, 1);
}

void tst_pgtls::statementStopped()
{
    // The cancel request goes beside the encrypted session; the stopped
    // statement's end comes through TLS, and the session goes on.
    const qint64 pid = integer("SELECT pg_backend_pid()");
    m_statements.clear();
    m_check.stopWhen([pid](WorkStage, qint64) { return pgtest::sleeping(pid); });
    try {
        std::vector<Row> rows;
        select("SELECT pg_sleep(60)")->fetch(0, 1, rows);
        QFAIL("not stopped");
    } catch (const EStopped& stopped) {
        QVERIFY2(stopped.Message().contains(QStringLiteral("canceling statement due to user request")),
                 qPrintable(stopped.Message()));
    }
    m_statements.clear();
    m_check.reset();
    QVERIFY(m_connection->usable());
    QCOMPARE(integer("SELECT pg_backend_pid()"), pid);
}

void tst_pgtls::resultBrowses()
{
    // Rows wider than a TLS record, so that rows wait decrypted inside the
    // TLS layer while the socket has nothing more to read.
    auto cursor = select("SELECT g, repeat('x', 3000 + g % 7) FROM generate_series(1, 20000) AS g");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 5, rows), 5);
    QCOMPARE(firstIntegers(rows), QStringLiteral("1,2,3,4,5"));
    rows.clear();
    QCOMPARE(cursor->fetch(12000, 3, rows), 3);
    QCOMPARE(firstIntegers(rows), QStringLiteral("12001,12002,12003"));
    QCOMPARE(rows.at(0).at(1).bytes.size(), 3000 + 12001 % 7);
    rows.clear();
    QCOMPARE(cursor->fetchLast(2, rows), 19998);
    QCOMPARE(firstIntegers(rows), QStringLiteral("19999,20000"));
    rows.clear();
    QCOMPARE(cursor->fetch(0, 1, rows), 1);   // and back
    QCOMPARE(firstIntegers(rows), QStringLiteral("1"));
}

void tst_pgtls::readingStoppedBetweenRows()
{
    auto cursor = select("SELECT g FROM generate_series(1, 3000000) AS g");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 10, rows), 10);
    m_check.stopAtRows(1000);
    try {
        cursor->fetchLast(1, rows);
    } catch (const EStopped&) {
    }
    QVERIFY(m_check.stopped());
    cursor.reset();
    m_statements.clear();
    m_check.reset();
    QVERIFY(m_connection->usable());
    QCOMPARE(integer("SELECT 41 + 1"), 42);
}

QTEST_GUILESS_MAIN(tst_pgtls)
#include "tst_pgtls.moc"
