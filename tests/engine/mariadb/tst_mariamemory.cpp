// The MariaDB engine short of memory: in a child whose address space is
// held to what it holds once connected plus a little, each statement fails
// with a message (or is read whole where it fits), and the program goes on
// with the next statement and ends cleanly. Two million rows of an integer
// and a hundred characters, read to the end as Ctrl+End does, once ended the
// program.
#include "tests/engine/mariadb/mariashop.h"
#include "tests/engine/shortofmemory.h"

#include <QTest>

class tst_mariamemory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void statementsShortOfMemory_data();
    void statementsShortOfMemory();
};

void tst_mariamemory::initTestCase()
{
    if (!kMemoryLimitsMeaningful)
        QSKIP(kNoMemoryLimits);
    if (!mariatest::missing().isEmpty())
        QFAIL(qPrintable(mariatest::missing()));
}

void tst_mariamemory::cleanupTestCase()
{
}

void tst_mariamemory::statementsShortOfMemory_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("read");   // "end": to the last row; "all": every row forward
    QTest::addColumn<int>("headroomMb");
    const struct {
        const char* name;
        QByteArray sql;
        QString read;
    } statements[] = {
        {"to the end", "SELECT seq, repeat('x', 100) FROM seq_1_to_2000000", QStringLiteral("end")},
        {"every row forward", "SELECT seq, repeat('x', 100) FROM seq_1_to_2000000", QStringLiteral("all")},
        {"one value larger than the memory left", "SELECT repeat('y', 15000000)", QStringLiteral("end")},
    };
    for (const auto& statement : statements)
        for (const int mb : {2, 5, 10, 20, 40, 100})
            QTest::addRow("%s, %d MB", statement.name, mb) << statement.sql << statement.read << mb;
}

void tst_mariamemory::statementsShortOfMemory()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, read);
    QFETCH(int, headroomMb);
    const QString answer = shopShortOfMemory<MariaShop>(sql, read, headroomMb, "SELECT CAST('after' AS CHAR)");
    qInfo().noquote() << answer;
    const QString wrong = shortageNotWeatheredIn(answer);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_GUILESS_MAIN(tst_mariamemory)
#include "tst_mariamemory.moc"
