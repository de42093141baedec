// Opening the query on a real SQLite database: every outcome of a run, what
// stays done, and how the engine and the database are started and kept.
#include "runfixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>

class tst_queryopen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void outcomes_data();
    void outcomes();
    void fieldNames_data();
    void fieldNames();
    void emptyEditorTwice();
    void startFailsOnceThenSucceeds();
    void changesPersist();
    void twoStatementsRunNothing();
    void unboundParameterRunsNothing();
    void markerRunsNothing();
    void lockedDatabaseFailsWithinBound();
    void longLineArrivesWhole();
    void failureLeavesQueryClosed();
    void openAndCloseAreAnnounced();
    void namesAndValuesAsHeld();

private:
    std::unique_ptr<RunFixture> m_fixture;
    std::unique_ptr<TQuery> m_query;
};

void tst_queryopen::init()
{
    m_fixture = std::make_unique<RunFixture>();
    m_query = std::make_unique<TQuery>(nullptr);
    m_query->setObjectName(QStringLiteral("Query1"));
    m_query->SetWindowSize(10);
}

void tst_queryopen::cleanup()
{
    m_query.reset();
    m_fixture.reset();
}

void tst_queryopen::outcomes_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QString>("outcome");
    using L = QList<QByteArray>;
    const QString noCursor = QStringLiteral("ENoResultSet: Error creating cursor handle");

    QTest::newRow("select") << L{"SELECT 1"} << "open";
    QTest::newRow("empty editor") << L{} << "EDatabaseError: Query1: No SQL statement available";
    QTest::newRow("blank lines reach the engine") << L{"", "   "} << noCursor;
    QTest::newRow("comment only") << L{"-- nothing to do"} << noCursor;
    QTest::newRow("create table") << L{"CREATE TABLE x(a)"} << noCursor;
    QTest::newRow("syntax error") << L{"SELEC 1"} << "EDBEngineError: SQL logic error\r\nnear \"SELEC\": syntax error\r\nLine 1, column 1";
    QTest::newRow("unknown table") << L{"SELECT * FROM nowhere"}
                                   << "EDBEngineError: SQL logic error\r\nno such table: nowhere";
    QTest::newRow("marker") << L{"SELECT * FROM sqlite_master", "WHERE name = :name"}
                            << "EDatabaseError: Query1: Field 'name' is of an unknown type";
    QTest::newRow("first of several markers") << L{"SELECT :b, :a"}
                                              << "EDatabaseError: Query1: Field 'b' is of an unknown type";
    QTest::newRow("colon before line break") << L{"SELECT :", "AS a"}
                                             << "EDatabaseError: Query1: Field '' is of an unknown type";
    QTest::newRow("marker refused only after prepare") << L{"SELECT :a FROM nowhere"}
                                                       << "EDBEngineError: SQL logic error\r\nno such table: nowhere";
    QTest::newRow("time in quotes is no marker") << L{"SELECT '12:30:00'"} << "open";
    QTest::newRow("double colon reaches the engine as one")
        << L{"SELECT 1 WHERE ::a = 1"}
        << "EDBEngineError: The statement has parameters without values\r\n"
           "Nothing was run: no value is given for :a. Write the values into the statement.";
    QTest::newRow("unbound ?") << L{"SELECT ?"}
                               << "EDBEngineError: The statement has parameters without values\r\n"
                                  "Nothing was run: no value is given for ?. Write the values into the statement.";
    QTest::newRow("unbound named") << L{"SELECT @a, $b, ?3"}
                                   << "EDBEngineError: The statement has parameters without values\r\n"
                                      "Nothing was run: no value is given for @a, $b, ?3. Write the values into the statement.";
    QTest::newRow("two statements")
        << L{"SELECT 1;", "SELECT 2"}
        << "EDBEngineError: The text holds more than one statement\r\nOnly one statement is run at a time, and "
           "nothing was run. The text goes on after the first statement with: SELECT 2";
    QTest::newRow("blanks, comments and semicolons after one statement")
        << L{"SELECT 1; ;", "-- done", "/* really */  "} << "open";
}

void tst_queryopen::outcomes()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QString, outcome);
    QCOMPARE(run(*m_query, lines), outcome);
    QCOMPARE(m_query->Active(), outcome == "open");
    if (outcome != "open")
        QCOMPARE(m_query->FieldCount(), 0);
    QCOMPARE(m_query->SQL(), lines);
}

void tst_queryopen::fieldNames_data()
{
    QTest::addColumn<QByteArray>("select");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("distinct") << QByteArray("SELECT 1 AS ID, 2 AS NAME") << QStringList{"ID", "NAME"};
    QTest::newRow("repeat gets _1") << QByteArray("SELECT 1 AS ID, 2 AS NAME, 3 AS ID") << QStringList{"ID", "NAME", "ID_1"};
    QTest::newRow("third gets _2") << QByteArray("SELECT 1 AS ID, 2 AS ID, 3 AS ID") << QStringList{"ID", "ID_1", "ID_2"};
    QTest::newRow("smallest free number") << QByteArray("SELECT 1 AS ID, 2 AS ID_1, 3 AS ID")
                                          << QStringList{"ID", "ID_1", "ID_2"};
    QTest::newRow("case does not tell names apart") << QByteArray("SELECT 1 AS a, 2 AS A") << QStringList{"a", "A_1"};
    QTest::newRow("as the engine names them") << QByteArray("SELECT 1, 1+1, 'x' AS \"two words\"")
                                              << QStringList{"1", "1+1", "two words"};
}

void tst_queryopen::fieldNames()
{
    QFETCH(QByteArray, select);
    QFETCH(QStringList, names);
    QCOMPARE(run(*m_query, {select}), QStringLiteral("open"));
    QCOMPARE(::fieldNames(*m_query), names);
}

void tst_queryopen::emptyEditorTwice()
{
    const QString message = QStringLiteral("EDatabaseError: Query1: No SQL statement available");
    QCOMPARE(run(*m_query, {}), message);
    QCOMPARE(m_fixture->engine().starts, 1);
    QCOMPARE(m_fixture->engine().connects, 1);
    QVERIFY(QFile::exists(m_fixture->path("velmora.db")));
    QCOMPARE(run(*m_query, {}), message);
    QCOMPARE(m_fixture->engine().starts, 1);
    QCOMPARE(m_fixture->engine().connects, 1);
}

void tst_queryopen::startFailsOnceThenSucceeds()
{
    m_fixture->engine().refusalsLeft = 1;
    QCOMPARE(run(*m_query, {"SELECT 1"}),
             QStringLiteral("EDBEngineError: An error occurred while attempting to initialize the database engine "
                            "(error $2108)"));
    QVERIFY(!m_fixture->engine().started());
    QVERIFY(!DefaultSession().Active());
    QCOMPARE(m_fixture->engine().connects, 0);
    QVERIFY(!QFile::exists(m_fixture->path("velmora.db")));

    QCOMPARE(run(*m_query, {"SELECT 1"}), QStringLiteral("open"));
    QCOMPARE(m_fixture->engine().starts, 2);
    QCOMPARE(m_fixture->engine().connects, 1);
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("1"));
}

void tst_queryopen::changesPersist()
{
    const QString noCursor = QStringLiteral("ENoResultSet: Error creating cursor handle");
    QCOMPARE(run(*m_query, {"CREATE TABLE t(id INTEGER, name TEXT)"}), noCursor);
    QCOMPARE(run(*m_query, {"INSERT INTO t VALUES (1, 'one')"}), noCursor);
    // Running it again carries it out again.
    QCOMPARE(run(*m_query, {"INSERT INTO t VALUES (1, 'one')"}), noCursor);
    QCOMPARE(run(*m_query, {"SELECT count(*) FROM t"}), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("2"));

    m_query->Close();
    m_fixture->newSession();   // the database is opened again
    QCOMPARE(run(*m_query, {"SELECT id, name FROM t"}), QStringLiteral("open"));
    QCOMPARE(m_query->WindowRowCount(), 2);
    QCOMPARE(m_query->CellText(1, 1), QStringLiteral("one"));
}

void tst_queryopen::twoStatementsRunNothing()
{
    QVERIFY(run(*m_query, {"CREATE TABLE a(x);", "CREATE TABLE b(x)"}).startsWith("EDBEngineError: The text holds more"));
    QVERIFY(run(*m_query, {"CREATE TABLE c(x); DROP TABLE c"}).startsWith("EDBEngineError: The text holds more"));
    QCOMPARE(run(*m_query, {"SELECT count(*) FROM sqlite_master"}), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("0"));
}

void tst_queryopen::unboundParameterRunsNothing()
{
    run(*m_query, {"CREATE TABLE t(a)"});
    QVERIFY(run(*m_query, {"INSERT INTO t VALUES (?)"}).startsWith("EDBEngineError: The statement has parameters"));
    QVERIFY(run(*m_query, {"INSERT INTO t VALUES (@v)"}).startsWith("EDBEngineError: The statement has parameters"));
    QCOMPARE(run(*m_query, {"SELECT count(*) FROM t"}), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("0"));
}

void tst_queryopen::markerRunsNothing()
{
    run(*m_query, {"CREATE TABLE t(a)"});
    QCOMPARE(run(*m_query, {"INSERT INTO t VALUES (:v)"}),
             QStringLiteral("EDatabaseError: Query1: Field 'v' is of an unknown type"));
    QCOMPARE(run(*m_query, {"SELECT count(*) FROM t"}), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("0"));
}

void tst_queryopen::lockedDatabaseFailsWithinBound()
{
    m_fixture->exec("CREATE TABLE t(a); INSERT INTO t VALUES (1);");
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_fixture->path("velmora.db")).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    for (const QByteArray& sql : {QByteArray("SELECT * FROM t"), QByteArray("INSERT INTO t VALUES (2)")}) {
        QElapsedTimer timer;
        timer.start();
        const QString outcome = run(*m_query, {sql});
        const qint64 waited = timer.elapsed();
        QCOMPARE(outcome, QStringLiteral("EDBEngineError: database is locked"));
        QVERIFY2(waited >= 2000, qPrintable(QString::number(waited)));   // it waited for the lock
        QVERIFY2(waited < 20000, qPrintable(QString::number(waited)));   // and not for ever
    }

    QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    QCOMPARE(run(*m_query, {"SELECT count(*) FROM t"}), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("1"));
}

void tst_queryopen::longLineArrivesWhole()
{
    // Lines used to be cut at 4096 characters, which ran another statement
    // than the one shown.
    const QByteArray value(4990, 'x');
    QCOMPARE(run(*m_query, {"SELECT length('" + value + "') AS n, 1 AS tail"}), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("4990"));
    QCOMPARE(::fieldNames(*m_query), (QStringList{"n", "tail"}));
}

void tst_queryopen::failureLeavesQueryClosed()
{
    QCOMPARE(run(*m_query, {"SELECT 1 AS a"}), QStringLiteral("open"));
    QVERIFY(m_query->Active());
    QCOMPARE(run(*m_query, {"SELECT * FROM nowhere"}).left(15), QStringLiteral("EDBEngineError:"));
    QVERIFY(!m_query->Active());
    QCOMPARE(m_query->FieldCount(), 0);
    QCOMPARE(m_query->WindowRowCount(), 0);
    QCOMPARE(m_query->RowsReadFromEngine(), 0);
    QVERIFY(DefaultSession().Active());
    QCOMPARE(m_fixture->engine().connects, 1);
    QCOMPARE(run(*m_query, {"SELECT 2 AS b"}), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("2"));
}

void tst_queryopen::openAndCloseAreAnnounced()
{
    QSignalSpy active(m_query.get(), &TDataSet::activeChanged);
    run(*m_query, {"SELECT 1"});
    QCOMPARE(active.count(), 1);
    run(*m_query, {"CREATE TABLE x(a)"});   // closes, then fails
    QCOMPARE(active.count(), 2);
    QVERIFY(!m_query->Active());
    run(*m_query, {"SELECT * FROM nowhere"});   // nothing to close, nothing opens
    QCOMPARE(active.count(), 2);
}

void tst_queryopen::namesAndValuesAsHeld()
{
    // Cyrillic in the editor's code page reaches SQLite as UTF-8 and comes
    // back as the database holds it.
    QCOMPARE(run(*m_query, {"SELECT '\xcf\xf0\xe8\xe2\xe5\xf2' AS \xc8\xec\xff"}), QStringLiteral("open"));
    QCOMPARE(::fieldNames(*m_query), QStringList{QStringLiteral("Имя")});
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("Привет"));
}

QTEST_GUILESS_MAIN(tst_queryopen)
#include "tst_queryopen.moc"
