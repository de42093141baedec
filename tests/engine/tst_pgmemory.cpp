// The PostgreSQL engine short of memory: in a child whose address space is
// held to what it holds once connected plus a little, each statement fails
// with a message (or is read whole where it fits), and the program goes on
// with the next statement and ends cleanly. Two million rows of an integer
// and a hundred characters, read to the end as Ctrl+End does, once ended the
// program.
#include "tests/engine/pgshop.h"
#include "tests/engine/shortofmemory.h"
#include "tests/pgtestserver.h"

#include <QTest>

class tst_pgmemory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void statementsShortOfMemory_data();
    void statementsShortOfMemory();
};

void tst_pgmemory::initTestCase()
{
    if (!kMemoryLimitsMeaningful)
        QSKIP(kNoMemoryLimits);
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    QCOMPARE(pgtest::exec("shop", "CREATE OR REPLACE VIEW mem_gs AS "
                                  "SELECT n, repeat('x', 100) AS t FROM generate_series(1, 2000000) AS n;"
                                  "DROP TABLE IF EXISTS mem_none; CREATE TABLE mem_none(n int)"),
             QString());
}

void tst_pgmemory::cleanupTestCase()
{
    if (pgtest::missing().isEmpty())
        pgtest::exec("shop", "DROP VIEW IF EXISTS mem_gs; DROP TABLE IF EXISTS mem_none");
}

void tst_pgmemory::statementsShortOfMemory_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("read");   // "end": to the last row; "all": every row forward
    QTest::addColumn<int>("headroomMb");
    const struct {
        const char* name;
        QByteArray sql;
        QString read;
    } statements[] = {
        {"to the end through the server's cursor", "SELECT * FROM mem_gs", QStringLiteral("end")},
        {"every row forward", "SELECT * FROM mem_gs", QStringLiteral("all")},
        // A data-changing WITH is read whole at once, into the spool.
        {"whole into the spool",
         "WITH gone AS (DELETE FROM mem_none RETURNING n) SELECT * FROM mem_gs", QStringLiteral("end")},
        {"one value larger than the memory left", "SELECT repeat('y', 300000000)", QStringLiteral("end")},
    };
    for (const auto& statement : statements)
        for (const int mb : {5, 10, 20, 40, 100, 200})
            QTest::addRow("%s, %d MB", statement.name, mb) << statement.sql << statement.read << mb;
}

void tst_pgmemory::statementsShortOfMemory()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, read);
    QFETCH(int, headroomMb);
    const QString answer = shopShortOfMemory<PgShop>(sql, read, headroomMb, "SELECT 'after'");
    qInfo().noquote() << answer;
    const QString wrong = shortageNotWeatheredIn(answer);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_GUILESS_MAIN(tst_pgmemory)
#include "tst_pgmemory.moc"
