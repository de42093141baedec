// The MariaDB engine short of memory: in a child whose address space is
// held to what it holds once connected plus a little, each statement fails
// with a message (or is read whole where it fits), and the program goes on
// with the next statement and ends cleanly. Two million rows of an integer
// and a hundred characters, read to the end as Ctrl+End does, once ended the
// program.
#include "engine/engineerror.h"
#include "tests/engine/mariadb/mariashop.h"
#include "tests/support/faults/childprocess.h"
#include "tests/support/faults/memorylimit.h"
#include "tests/support/scriptedcheck.h"

#include <QTest>
#include <stdexcept>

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
    const QString answer = RunInChild([&]() -> QString {
        ScriptedCheck check;
        MariaShop shop;
        shop.engine.workCheck = &check;
        try {
            shop.connect();
        } catch (const EDBEngineError& e) {
            return QStringLiteral("no connection: ") + e.Message();
        }
        // Under the limit only the statement allocates: what it failed with
        // is looked at once the limit is lifted.
        std::exception_ptr failure;
        qsizetype lastLength = 0;
        {
            MemoryLimit limit(headroomMb);
            failure = attempt([&] {
                auto cursor = shop.select(sql);
                std::vector<Row> rows;
                if (read == QLatin1String("end")) {
                    cursor->fetchLast(1, rows);
                    if (rows.size() != 1)
                        throw std::runtime_error("no last row");
                    lastLength = rows.at(0).back().bytes.size();
                } else {
                    for (qint64 at = 0; cursor->fetch(at, 1000, rows) > 0; at += 1000)
                        rows.clear();
                }
            });
        }
        const QString first = shownOf(failure);
        if (!failure && lastLength > 1000000)
            qInfo() << "a value of" << lastLength << "bytes read";
        failure = nullptr;
        // The program goes on: the next statement on the same alias.
        const QString next = shownOf(attempt([&] {
            if (!shop.connection->usable())
                shop.connect();
            std::vector<Row> rows;
            shop.select("SELECT CAST('after' AS CHAR)")->fetch(0, 1, rows);
            if (rows.size() != 1 || rows.at(0).at(0).bytes != "after")
                throw std::runtime_error("no row after");
        }));
        // And ends cleanly: everything let go here, in order.
        shop.close();
        return first + QStringLiteral(" | ") + next;
    });
    qInfo().noquote() << answer;
    QVERIFY2(!answer.startsWith(QStringLiteral("child ended by signal")), qPrintable(answer));
    QVERIFY2(answer.endsWith(QStringLiteral(" | done")), qPrintable(answer));
    const QString first = answer.section(QStringLiteral(" | "), 0, 0);
    QVERIFY2(first == QLatin1String("done") || first.contains(QStringLiteral("memory"), Qt::CaseInsensitive),
             qPrintable(answer));
}

QTEST_GUILESS_MAIN(tst_mariamemory)
#include "tst_mariamemory.moc"
