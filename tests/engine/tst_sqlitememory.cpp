// The standard database's engine short of memory: in a child whose address
// space is held to what it holds once connected plus a little, each
// statement is read or fails with a message, and the program goes on with
// the next statement and ends cleanly.
#include "engine/engineerror.h"
#include "engine/sqlite/engine.h"
#include "tests/sqlitefile.h"
#include "tests/engine/shortofmemory.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

class tst_sqlitememory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void statementsShortOfMemory_data();
    void statementsShortOfMemory();

private:
    QTemporaryDir m_folder;
    QString m_previous;
};

void tst_sqlitememory::initTestCase()
{
    if (!kMemoryLimitsMeaningful)
        QSKIP(kNoMemoryLimits);
    m_previous = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    QCOMPARE(sqlitefile::exec(QStringLiteral("velmora.db"),
                              "CREATE VIEW gs AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                              "WHERE n < 2000000) SELECT n, printf('%.100c', 'x') AS t FROM c"),
             QString());
}

void tst_sqlitememory::cleanupTestCase()
{
    QDir::setCurrent(m_previous);
}

void tst_sqlitememory::statementsShortOfMemory_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("read");   // "end": to the last row; "all": every row forward
    QTest::addColumn<int>("headroomMb");
    const struct {
        const char* name;
        QByteArray sql;
        QString read;
    } statements[] = {
        {"to the end by position", "SELECT * FROM gs", QStringLiteral("end")},
        {"every row forward", "SELECT * FROM gs", QStringLiteral("all")},
        // Not one SQLite repeats: read through the spool.
        {"to the end through the spool", "SELECT n, t, random() FROM gs", QStringLiteral("end")},
        {"one value larger than the memory left", "SELECT randomblob(300000000)", QStringLiteral("end")},
        {"a table written from the rows", "CREATE TABLE made AS SELECT * FROM gs", QStringLiteral("none")},
    };
    for (const auto& statement : statements)
        for (const int mb : {2, 5, 10, 20, 40, 100})
            QTest::addRow("%s, %d MB", statement.name, mb) << statement.sql << statement.read << mb;
}

void tst_sqlitememory::statementsShortOfMemory()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, read);
    QFETCH(int, headroomMb);
    const QString answer = RunInChild([&]() -> QString {
        ScriptedCheck check;
        SqliteEngine engine;
        engine.workCheck = &check;
        std::unique_ptr<Connection> connection;
        std::vector<std::unique_ptr<Statement>> statements;
        try {
            engine.start();
            connection = engine.connectStandard();
        } catch (const EDBEngineError& e) {
            return QStringLiteral("no connection: ") + e.Message();
        }
        std::exception_ptr failure;
        qsizetype lastLength = 0;
        {
            MemoryLimit limit(headroomMb);
            failure = attempt([&] {
                statements.push_back(connection->prepare(sql));
                auto cursor = statements.back()->execute();
                lastLength = readAsAsked(*cursor, read);
            });
            statements.clear();
        }
        const QString first = shownOf(failure);
        if (!failure && lastLength > 1000000)
            qInfo() << "a value of" << lastLength << "bytes read";
        failure = nullptr;
        // The program goes on: the next statement on the same connection.
        const QString next = shownOf(attempt([&] {
            statements.push_back(connection->prepare("SELECT 'after'"));
            std::vector<Row> rows;
            statements.back()->execute()->fetch(0, 1, rows);
            if (rows.size() != 1 || rows.at(0).at(0).bytes != "after")
                throw std::runtime_error("no row after");
            statements.clear();
        }));
        // And ends cleanly.
        statements.clear();
        connection.reset();
        engine.shutdown();
        sqlitefile::exec(QStringLiteral("velmora.db"), "DROP TABLE IF EXISTS made");
        return first + QStringLiteral(" | ") + next;
    });
    qInfo().noquote() << answer;
    const QString wrong = shortageNotWeatheredIn(answer);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_GUILESS_MAIN(tst_sqlitememory)
#include "tst_sqlitememory.moc"
