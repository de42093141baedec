// Runs on server databases named through aliases, on the throwaway test
// server: the login dialog and what is kept of it, routing and its refusals,
// the run's outcomes, browsing through the server's cursor, a server that
// goes away while a result is browsed, a backend that stops answering while
// a result is browsed, and the SQL-wait cursor.
#include "app/sessionuser.h"
#include "engine/engine.h"
#include "platform/dialogs/logindialog.h"
#include "query/fields/regionalsettings.h"
#include "runfixture.h"
#include "tests/pgtestserver.h"
#include "tests/support/faults/childprocess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <optional>
#include <sys/stat.h>
#include <thread>

class tst_serverrun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loginDialogThenKept();
    void loginCancelled();
    void wrongPasswordThenAskedAgain();
    void loginForgottenWithTheSession();
    void aliasRoutes_data();
    void aliasRoutes();
    void twoAliasesRunNothing();
    void nulCharacterRunsNothing_data();
    void nulCharacterRunsNothing();
    void aliasFromReadOnlyFolder();
    void outcomes_data();
    void outcomes();
    void sameCellsAsOnTheStandardDatabase();
    void exactDecimals_data();
    void exactDecimals();
    void browsingThroughTheCursor();
    void sameValuesWhateverTheBrowsing_data();
    void sameValuesWhateverTheBrowsing();
    void lastRowsOfLargeResult();
    void insertReturningThroughTheSpool();
    void datesAfterDateStyle();
    void serverGoneWhileBrowsing();
    void backendStoppedWhileBrowsing_data();
    void backendStoppedWhileBrowsing();
    void slowCloseKeepsTheSession_data();
    void slowCloseKeepsTheSession();
    void sqlWaitCursor();
    void sqlWaitCursorThroughALongCall();
    void noSqlWaitCursorOnStandardDatabase();

private:
    QString run(const QByteArray& sql);
    QString window() const;

    std::unique_ptr<RunFixture> m_fixture;
    std::unique_ptr<TQuery> m_query;
    QStringList m_asked;          // aliases the login dialog was shown for
    QStringList m_messages;       // every failure message of the test
    QByteArray m_typedPassword;   // null: Cancel
    bool m_cursorWhileAsked = false;
};

void tst_serverrun::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS srv_items, srv_log, srv_made, srv_victims, srv_wide;"
                                  "DROP SCHEMA IF EXISTS sales CASCADE;"
                                  "CREATE TABLE srv_wide AS SELECT n AS id, repeat('x', 200) AS pad "
                                  "FROM generate_series(1, 20000) AS n;"
                                  "CREATE TABLE srv_items AS SELECT n AS id, 'item ' || n AS name "
                                  "FROM generate_series(1, 100) AS n;"
                                  "CREATE TABLE srv_victims AS SELECT n AS id, 'note ' || n AS note "
                                  "FROM generate_series(1, 10) AS n;"
                                  "CREATE TABLE srv_log(id serial PRIMARY KEY, note text);"
                                  "CREATE SCHEMA sales; CREATE TABLE sales.\"Orders\"(\"Amount\" numeric(8,2));"
                                  "INSERT INTO sales.\"Orders\" VALUES (12.5)"),
             QString());
    QCOMPARE(pgtest::exec("depot", "DROP TABLE IF EXISTS srv_things; CREATE TABLE srv_things AS "
                                   "SELECT n AS id FROM generate_series(1, 3) AS n"),
             QString());
    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(QStringLiteral("en_US"))));
    InstallScreenSessionUser();
}

void tst_serverrun::cleanupTestCase()
{
    SetLoginDialogInterceptor(nullptr);
    if (!pgtest::missing().isEmpty())
        return;
    pgtest::exec("shop", "DROP TABLE IF EXISTS srv_items, srv_log, srv_made, srv_victims, srv_wide; "
                         "DROP SCHEMA IF EXISTS sales CASCADE");
    pgtest::exec("depot", "DROP TABLE IF EXISTS srv_things");
}

void tst_serverrun::init()
{
    m_fixture = std::make_unique<RunFixture>();
    m_query = std::make_unique<TQuery>(nullptr);
    m_query->setObjectName(QStringLiteral("Query1"));
    m_query->SetWindowSize(5);
    m_asked.clear();
    m_typedPassword = pgtest::password();
    SetLoginDialogInterceptor([this](TLoginDialog& dialog) {
        m_asked << dialog.DatabaseName->text();
        m_cursorWhileAsked = QGuiApplication::overrideCursor() != nullptr;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Database Login"));
        QCOMPARE(dialog.UserName->text(), QStringLiteral("velmora"));   // libpq's default user
        QCOMPARE(dialog.Password->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.OKButton->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.CancelButton->text(), QStringLiteral("Cancel"));
        if (m_typedPassword.isNull()) {
            dialog.CancelButton->click();
        } else {
            dialog.Password->setText(QString::fromUtf8(m_typedPassword));
            dialog.OKButton->click();
        }
    });
}

void tst_serverrun::cleanup()
{
    m_query.reset();
    m_fixture.reset();
    // Nothing that reached the user ever showed the password.
    for (const QString& message : std::as_const(m_messages))
        QVERIFY2(!message.contains(QString::fromUtf8(pgtest::password())), "a message shows the password");
    m_messages.clear();
}

QString tst_serverrun::run(const QByteArray& sql)
{
    const QString outcome = ::run(*m_query, sql.split('\n'));
    if (outcome != QStringLiteral("open"))
        m_messages << outcome;
    return outcome;
}

// The window's rows, first column, with the current one marked.
QString tst_serverrun::window() const
{
    QStringList rows;
    for (int i = 0; i < m_query->WindowRowCount(); ++i)
        rows << (i == m_query->CurrentWindowRow() ? u'>' + m_query->CellText(i, 0) : m_query->CellText(i, 0));
    return rows.join(u' ');
}

void tst_serverrun::loginDialogThenKept()
{
    QCOMPARE(run("SELECT id, name FROM \":shop:srv_items\" ORDER BY id"), QStringLiteral("open"));
    QCOMPARE(m_asked, QStringList{QStringLiteral("shop")});
    QVERIFY(!m_cursorWhileAsked);   // a normal pointer over the dialog
    QCOMPARE(fieldNames(*m_query), (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    QCOMPARE(m_query->CellText(0, 1), QStringLiteral("item 1"));

    // Later runs use the connection and login kept; another alias asks anew.
    QCOMPARE(run("SELECT count(*) FROM \":shop:srv_items\""), QStringLiteral("open"));
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(run("SELECT count(*) FROM \":depot:srv_things\""), QStringLiteral("open"));
    QCOMPARE(m_asked, (QStringList{QStringLiteral("shop"), QStringLiteral("depot")}));
}

void tst_serverrun::loginCancelled()
{
    m_typedPassword = QByteArray();
    const QString outcome = run("SELECT * FROM \":shop:srv_items\"");
    // shop names a database on the default server, not a service: the
    // failure says so above the server's own text.
    QVERIFY2(outcome.startsWith(QStringLiteral("EDBEngineError: No libpq service and no ODBC data source is named "
                                               "\"shop\"")),
             qPrintable(outcome));
    QVERIFY2(outcome.contains(QStringLiteral("answered:\r\nconnection to server at \"127.0.0.1\"")), qPrintable(outcome));
    QVERIFY2(outcome.contains(QStringLiteral("fe_sendauth: no password supplied")), qPrintable(outcome));
    QVERIFY(!m_query->Active());
    // Nothing kept: the next run asks again.
    m_typedPassword = pgtest::password();
    QCOMPARE(run("SELECT * FROM \":shop:srv_items\""), QStringLiteral("open"));
    QCOMPARE(m_asked.size(), 2);
}

void tst_serverrun::wrongPasswordThenAskedAgain()
{
    m_typedPassword = "wrong password";
    const QString outcome = run("SELECT * FROM \":shop:srv_items\"");
    QVERIFY2(outcome.contains(QStringLiteral("password authentication failed for user \"velmora\"")), qPrintable(outcome));
    QVERIFY(!outcome.contains(QStringLiteral("wrong password")));
    m_typedPassword = pgtest::password();
    QCOMPARE(run("SELECT * FROM \":shop:srv_items\""), QStringLiteral("open"));
    QCOMPARE(m_asked.size(), 2);
}

void tst_serverrun::loginForgottenWithTheSession()
{
    QCOMPARE(run("SELECT 1 FROM \":shop:srv_items\" LIMIT 1"), QStringLiteral("open"));
    m_query->Close();
    m_fixture->newSession();   // as after a restart of the program
    QCOMPARE(run("SELECT 1 FROM \":shop:srv_items\" LIMIT 1"), QStringLiteral("open"));
    QCOMPARE(m_asked.size(), 2);
}

void tst_serverrun::aliasRoutes_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("firstCell");
    QTest::newRow("service") << QByteArray("SELECT current_database() FROM \":velmora_shop:srv_items\" LIMIT 1") << "shop";
    QTest::newRow("database name") << QByteArray("SELECT current_database() FROM \":depot:srv_things\" LIMIT 1")
                                   << "depot";
    QTest::newRow("dotted, mixed case") << QByteArray("SELECT \"Amount\" FROM \":shop:sales.Orders\"") << "12.5";
    QTest::newRow("unqualified names then on that database")
        << QByteArray("SELECT count(*) FROM \":shop:srv_items\" JOIN srv_log ON false") << "0";
    QTest::newRow("no alias: the standard database") << QByteArray("SELECT sqlite_version() IS NOT NULL") << "1";
}

void tst_serverrun::aliasRoutes()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, firstCell);
    QCOMPARE(run(sql), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), firstCell);
}

void tst_serverrun::twoAliasesRunNothing()
{
    QCOMPARE(run("INSERT INTO \":shop:srv_items\"(id) SELECT id FROM \":depot:srv_things\""),
             QStringLiteral("EDBEngineError: The statement names tables of more than one database\r\n"
                            "It names tables of the aliases \"shop\", \"depot\"; a statement runs on one database. "
                            "Nothing was run."));
    QVERIFY(m_asked.isEmpty());   // not even connected
    QCOMPARE(run("SELECT count(*) FROM \":shop:srv_items\""), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("100"));
}

void tst_serverrun::nulCharacterRunsNothing_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("sql");   // "@" stands for the NUL, "{t}" for the table
    QTest::addColumn<QString>("place");
    struct Case {
        const char* name;
        const char* sql;
        const char* onStandard;   // the place with "victims" for {t}
        const char* onServer;     // with "\":shop:srv_victims\"", twelve characters longer
    };
    const Case cases[] = {
        {"before WHERE", "UPDATE {t} SET note = 'zapped'@ WHERE id = 1", "line 1, column 35", "line 1, column 47"},
        {"first", "@UPDATE {t} SET note = 'zapped' WHERE id = 1", "line 1, column 1", "line 1, column 1"},
        {"in a quoted string", "UPDATE {t} SET note = 'zap@ped' WHERE id = 1", "line 1, column 31", "line 1, column 43"},
        {"on the second line", "UPDATE {t} SET note = 'zapped'\n@WHERE id = 1", "line 2, column 1", "line 2, column 1"},
        {"last", "UPDATE {t} SET note = 'zapped' WHERE id = 1@", "line 1, column 48", "line 1, column 60"},
    };
    for (const Case& c : cases) {
        const QByteArray sql = QByteArray(c.sql).replace('@', '\0');
        QTest::addRow("standard database, %s", c.name) << QByteArray("victims") << QByteArray(sql).replace("{t}", "victims")
                                                       << c.onStandard;
        QTest::addRow("server, %s", c.name) << QByteArray("\":shop:srv_victims\"")
                                            << QByteArray(sql).replace("{t}", "\":shop:srv_victims\"") << c.onServer;
    }
}

void tst_serverrun::nulCharacterRunsNothing()
{
    // libpq sent the text up to the NUL, so every row was zapped; SQLite
    // called the rest "more than one statement".
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, sql);
    QFETCH(QString, place);
    m_fixture->exec("CREATE TABLE victims(id INTEGER PRIMARY KEY, note TEXT);"
                    "INSERT INTO victims VALUES (1, 'note 1'), (2, 'note 2'), (3, 'note 3');");
    QCOMPARE(run(sql), QStringLiteral("EDatabaseError: Query1: The statement holds a NUL character (%1); nothing was run")
                           .arg(place));
    QVERIFY(m_asked.isEmpty());   // nothing reached the server, not even a login
    QCOMPARE(run("SELECT count(*) FROM " + table + " WHERE note = 'zapped'"), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("0"));
}

void tst_serverrun::aliasFromReadOnlyFolder()
{
    // The standard database was opened before anything else, so in a folder
    // where velmora.db cannot be made a statement on an alias failed with
    // "unable to open database file" and never reached the server.
    const QByteArray folder = QFile::encodeName(m_fixture->path(QString()));
    QCOMPARE(::chmod(folder.constData(), 0555), 0);
    const QString answer = RunInChild([this] {
        if (!DropPrivileges())
            return QStringLiteral("cannot drop privileges");
        QString outcome = run("SELECT id FROM \":shop:srv_items\" ORDER BY id");
        if (outcome == u"open")
            outcome += u' ' + window();
        outcome += u'|' + run("SELECT 1");
        outcome += u'|' + run("SELECT count(*) FROM \":shop:srv_items\"");
        return outcome + u' ' + m_query->CellText(0, 0);
    });
    QCOMPARE(::chmod(folder.constData(), 0700), 0);
    QCOMPARE(answer, QStringLiteral("open >1 2 3 4 5|EDBEngineError: unable to open database file|open 100"));
    QVERIFY(!QFile::exists(m_fixture->path(QStringLiteral("velmora.db"))));
}

void tst_serverrun::outcomes_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QByteArray>("check");   // a query whose first cell then shows "1"
    const QString noCursor = QStringLiteral("ENoResultSet: Error creating cursor handle");
    QTest::newRow("create table") << QByteArray("CREATE TABLE \":shop:srv_made\"(id int)") << noCursor
                                  << QByteArray("SELECT count(*) + 1 FROM \":shop:srv_made\"");
    QTest::newRow("insert") << QByteArray("INSERT INTO \":shop:srv_made\" VALUES (7)") << noCursor
                            << QByteArray("SELECT count(*) FROM \":shop:srv_made\" WHERE id = 7");
    QTest::newRow("marker") << QByteArray("SELECT * FROM \":shop:srv_items\" WHERE id = :id")
                            << "EDatabaseError: Query1: Field 'id' is of an unknown type" << QByteArray();
    QTest::newRow("cast written out")
        << QByteArray("SELECT CAST(id AS text) || ':' FROM \":shop:srv_items\" WHERE id = 1") << "open" << QByteArray();
    QTest::newRow("server's error")
        << QByteArray("SELECT nothing FROM \":shop:srv_items\"")
        << "EDBEngineError: column \"nothing\" does not exist\r\nSQLSTATE 42703\r\nLine 1, column 8" << QByteArray();
    QTest::newRow("two statements") << QByteArray("DELETE FROM \":shop:srv_items\"; SELECT 1")
                                    << "EDBEngineError: cannot insert multiple commands into a prepared statement\r\n"
                                       "SQLSTATE 42601"
                                    << QByteArray("SELECT CAST(count(*) = 100 AS int) FROM \":shop:srv_items\"");
}

void tst_serverrun::outcomes()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, check);
    QCOMPARE(run(sql), outcome);
    QCOMPARE(m_query->Active(), outcome == QStringLiteral("open"));
    if (!check.isEmpty()) {
        QCOMPARE(run(check), QStringLiteral("open"));
        QCOMPARE(m_query->CellText(0, 0), QStringLiteral("1"));
    }
}

void tst_serverrun::sameCellsAsOnTheStandardDatabase()
{
    // The same values in columns of the same kinds give the same fields and
    // cell texts on both engines: the fields need to know nothing of the server.
    m_fixture->exec("CREATE TABLE k(d DATE, t TIME, ts TIMESTAMP, b BOOLEAN, m MONEY, n NUMERIC(10,2), f REAL, "
                    "i INTEGER, s VARCHAR(20), bl BLOB);"
                    "INSERT INTO k VALUES ('2024-02-29', '13:45:07', '2024-02-29 13:45:07', 1, -1234.56, 12.5, 0.1, "
                    "-42, 'abc', X'00FF'), (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS srv_k; CREATE TABLE srv_k(d date, t time, ts timestamp, "
                                  "b boolean, m money, n numeric(10,2), f float8, i int8, s varchar(20), bl bytea);"
                                  "INSERT INTO srv_k VALUES ('2024-02-29', '13:45:07', '2024-02-29 13:45:07', true, "
                                  "-1234.56, 12.5, 0.1, -42, 'abc', '\\x00ff'), "
                                  "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"),
             QString());
    const auto shown = [this] {
        QStringList fields;
        for (int f = 0; f < m_query->FieldCount(); ++f) {
            const TField* field = m_query->Field(f);
            fields << QStringLiteral("%1 %2 %3 [%4] [%5]")
                          .arg(field->FieldName)
                          .arg(field->DisplayWidth)
                          .arg(field->Alignment == Qt::AlignRight ? QStringLiteral("right") : QStringLiteral("left"))
                          .arg(m_query->CellText(0, f), m_query->CellText(1, f));
        }
        return fields;
    };
    QCOMPARE(run("SELECT * FROM k"), QStringLiteral("open"));
    const QStringList standard = shown();
    QCOMPARE(run("SELECT * FROM \":shop:srv_k\""), QStringLiteral("open"));
    QCOMPARE(shown(), standard);
    QVERIFY(standard.contains(QStringLiteral("b 5 left [True] []")));
    m_query->Close();   // its transaction holds a lock on the table until then
    QCOMPARE(pgtest::exec("shop", "DROP TABLE srv_k"), QString());
}

// The server's decimals and money reach the cell digit for digit. They used
// to go through a double: numeric(18,4) 999999999999.9999 showed
// 1000000000000 and money 922337203685477.58 ended in .63.
void tst_serverrun::exactDecimals_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QString>("shown");

    QTest::newRow("numeric(18,4) top") << "en_US" << QByteArray("CAST('999999999999.9999' AS numeric(18,4))")
                                       << "999999999999.9999";
    QTest::newRow("large, comma") << "de_DE" << QByteArray("CAST('12345678901234567890.5' AS numeric)")
                                  << "12345678901234567890,5";
    QTest::newRow("negative") << "en_US" << QByteArray("CAST('-0.0001' AS numeric(10,6))") << "-0.0001";
    QTest::newRow("many decimals") << "en_US" << QByteArray("CAST('1.00001' AS numeric)") << "BCD overflow";
    QTest::newRow("NaN") << "en_US" << QByteArray("CAST('NaN' AS numeric)") << "BCD overflow";
    QTest::newRow("money") << "en_US" << QByteArray("CAST('922337203685477.58' AS money)") << "$922,337,203,685,477.58";
    QTest::newRow("money bottom, euro") << "de_DE" << QByteArray("CAST('-92233720368547758.08' AS money)")
                                        << "-92.233.720.368.547.758,08\u00A0€";
}

void tst_serverrun::exactDecimals()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, expression);
    QFETCH(QString, shown);

    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(locale)));
    QCOMPARE(pgtest::exec("shop", "DROP VIEW IF EXISTS srv_exact; CREATE VIEW srv_exact AS SELECT " + expression + " AS v"),
             QString());
    QCOMPARE(run("SELECT v FROM \":shop:srv_exact\""), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), shown);
    m_query->Close();
    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(QStringLiteral("en_US"))));
    QCOMPARE(pgtest::exec("shop", "DROP VIEW srv_exact"), QString());
}

void tst_serverrun::browsingThroughTheCursor()
{
    QCOMPARE(run("SELECT id FROM \":shop:srv_items\" ORDER BY id"), QStringLiteral("open"));
    QCOMPARE(window(), QStringLiteral(">1 2 3 4 5"));
    QCOMPARE(m_query->RowsReadFromEngine(), 5);

    // The server's rows are read forward, each once, up to the last one
    // shown; going back reads them from the spool.
    struct Move {
        int by;   // 0: Last, -1000: First
        const char* shown;
        qint64 read;   // rows from the server so far
    };
    const Move moves[] = {
        {4, "1 2 3 4 >5", 5},         // within the window: nothing read
        {1, "2 3 4 5 >6", 6},         // one row comes in
        {5, "7 8 9 10 >11", 11},
        {50, "57 58 59 60 >61", 61},  // up to the rows that will be shown
        {-3, "57 >58 59 60 61", 61},
        {-10, ">48 49 50 51 52", 61},
        {0, "96 97 98 99 >100", 100},
        {1, "96 97 98 99 >100", 100},
        {-1000, ">1 2 3 4 5", 100},
        {-1, ">1 2 3 4 5", 100},
    };
    for (const Move& move : moves) {
        if (move.by == 0)
            m_query->Last();
        else if (move.by == -1000)
            m_query->First();
        else
            m_query->MoveBy(move.by);
        QCOMPARE(window(), QString::fromLatin1(move.shown));
        QVERIFY(m_query->WindowRowCount() <= 5);
        QCOMPARE(m_query->RowsReadFromEngine(), move.read);
    }
}

void tst_serverrun::sameValuesWhateverTheBrowsing_data()
{
    QTest::addColumn<QString>("moves");    // "+n", "-n", "home", "end", as the grid's keys move
    QTest::addColumn<QString>("shown");    // the window after them: id/n, the current row marked
    QTest::addColumn<int>("evaluated");    // rows the server has evaluated by then
    // Wide rows (100 kB each): Ctrl+End reads only a batch of them and moves
    // the server's cursor over the rest, which the server keeps; rows past
    // the spool are then read from the server.
    QTest::addColumn<bool>("wide");
    QTest::newRow("opened") << "" << ">1/1 2/2 3/3 4/4 5/5" << 5 << false;
    QTest::newRow("three pages down, Ctrl+Home") << "+5 +5 +5 home" << ">1/1 2/2 3/3 4/4 5/5" << 16 << false;
    QTest::newRow("Ctrl+End, Ctrl+Home") << "end home" << ">1/1 2/2 3/3 4/4 5/5" << 100 << false;
    QTest::newRow("down and back up") << "+40 -20 +3 -10" << ">14/14 15/15 16/16 17/17 18/18" << 41 << false;
    QTest::newRow("Ctrl+End twice, pages up") << "end home end -5 -5" << ">90/90 91/91 92/92 93/93 94/94" << 100
                                              << false;
    QTest::newRow("to the end by pages, back to the start") << QString("+5 ").repeated(21) + "home"
                                                             << ">1/1 2/2 3/3 4/4 5/5" << 100 << false;
    QTest::newRow("wide: Ctrl+End, pages up past the spool") << "end " + QString("-5 ").repeated(12)
                                                              << ">40/40 41/41 42/42 43/43 44/44" << 100 << true;
    QTest::newRow("wide: Ctrl+End, Ctrl+Home, down past the spool, Ctrl+End")
        << "end home +60 end -3" << "96/96 >97/97 98/98 99/99 100/100" << 100 << true;
}

void tst_serverrun::sameValuesWhateverTheBrowsing()
{
    // A scrollable cursor ran the query again on every move back or jump:
    // the rows showed new sequence numbers and random values each time, and
    // srv_view_log wrote a row to srv_audit for every row shown again.
    QFETCH(QString, moves);
    QFETCH(QString, shown);
    QFETCH(int, evaluated);
    QFETCH(bool, wide);
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS srv_audit; DROP SEQUENCE IF EXISTS srv_seq;"
                                  "CREATE SEQUENCE srv_seq; CREATE TABLE srv_audit(id int);"
                                  "CREATE OR REPLACE FUNCTION srv_view_log(i int) RETURNS int LANGUAGE sql VOLATILE "
                                  "AS 'INSERT INTO srv_audit(id) VALUES (i) RETURNING i'"),
             QString());
    const QByteArray pad = wide ? ", repeat('x', 100000) AS pad" : "";
    QCOMPARE(run("SELECT id, nextval('srv_seq') AS n, random() AS r, srv_view_log(id) AS v" + pad
                 + " FROM \":shop:srv_items\""),
             QStringLiteral("open"));
    QMap<QString, QString> seen;   // id -> the row's cells as first shown
    QStringList changed;           // rows that showed other cells than before
    const auto check = [&]() -> QString {
        QStringList window;
        for (int i = 0; i < m_query->WindowRowCount(); ++i) {
            const QString id = m_query->CellText(i, 0);
            const QString cells = QStringList{m_query->CellText(i, 1), m_query->CellText(i, 2), m_query->CellText(i, 3)}
                                      .join(u'|');
            if (seen.value(id, cells) != cells || m_query->CellText(i, 3) != id)
                changed << id + QStringLiteral(": ") + seen.value(id) + QStringLiteral(" then ") + cells;
            seen.insert(id, cells);
            window << (i == m_query->CurrentWindowRow() ? QStringLiteral(">") : QString()) + id + u'/'
                    + m_query->CellText(i, 1);
        }
        return window.join(u' ');
    };
    check();
    for (const QString& move : moves.split(u' ', Qt::SkipEmptyParts)) {
        if (move == u"home")
            m_query->First();
        else if (move == u"end")
            m_query->Last();
        else
            m_query->MoveBy(move.toInt());
        check();
    }
    QCOMPARE(changed, QStringList());
    QCOMPARE(check(), shown);
    // Sequence numbers are taken outside the transaction: the server's count
    // of rows evaluated, while the result is still open.
    QCOMPARE(pgtest::exec("shop", "DO $$ BEGIN IF (SELECT last_value FROM srv_seq) <> " + QByteArray::number(evaluated)
                                      + " THEN RAISE 'evaluated %', (SELECT last_value FROM srv_seq); END IF; END $$"),
             QString());
    // Closed by the next run: each row read wrote to srv_audit once.
    QCOMPARE(run("SELECT count(*), count(DISTINCT id) FROM \":shop:srv_audit\""), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0) + u' ' + m_query->CellText(0, 1), QStringLiteral("%1 %1").arg(evaluated));
    m_query->Close();
    QCOMPARE(pgtest::exec("shop", "DROP TABLE srv_audit; DROP SEQUENCE srv_seq; DROP FUNCTION srv_view_log"), QString());
}

void tst_serverrun::lastRowsOfLargeResult()
{
    // Far more rows than any window: Last reads one batch more into the spool
    // and moves the server's cursor over the rest, whose rows the server
    // keeps; the rows past the spool are read from the server as they are
    // shown. Memory holds no more than the spool's buffers either way.
    QCOMPARE(run("SELECT n FROM generate_series(1, 200000) AS n, \":shop:srv_items\" WHERE srv_items.id = 1"),
             QStringLiteral("open"));
    m_query->Last();
    QCOMPARE(window(), QStringLiteral("199996 199997 199998 199999 >200000"));
    const qint64 read = m_query->RowsReadFromEngine();
    QVERIFY2(read < 200000, qPrintable(QString::number(read)));
    QCOMPARE(m_query->RecordCount(), 200000);
    QVERIFY2(m_query->BytesHeld() < 4 * 1024 * 1024, qPrintable(QString::number(m_query->BytesHeld())));
    m_query->MoveBy(-150000);
    QCOMPARE(window(), QStringLiteral(">50000 50001 50002 50003 50004"));
    m_query->MoveBy(100000);
    QCOMPARE(window(), QStringLiteral("149996 149997 149998 149999 >150000"));
    m_query->First();
    QCOMPARE(window(), QStringLiteral(">1 2 3 4 5"));
}

void tst_serverrun::insertReturningThroughTheSpool()
{
    QCOMPARE(run("INSERT INTO \":shop:srv_log\"(note) SELECT 'note ' || n FROM generate_series(1, 12) AS n "
                 "RETURNING note"),
             QStringLiteral("open"));
    QCOMPARE(m_query->RowsReadFromEngine(), 12);   // the statement ran to its end
    QCOMPARE(window(), QStringLiteral(">note 1 note 2 note 3 note 4 note 5"));
    m_query->Last();
    QCOMPARE(window(), QStringLiteral("note 8 note 9 note 10 note 11 >note 12"));
    QCOMPARE(run("SELECT count(*) FROM \":shop:srv_log\" WHERE note LIKE 'note %'"), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("12"));
}

void tst_serverrun::datesAfterDateStyle()
{
    // A statement that set DateStyle left the dates of later statements in
    // the server's new style, which the date fields showed as raw text.
    QCOMPARE(run("SELECT CAST('2024-02-29' AS date) AS d FROM \":shop:srv_items\" LIMIT 1"), QStringLiteral("open"));
    const QString shown = m_query->CellText(0, 0);
    QVERIFY2(!shown.contains(u'-'), qPrintable(shown));   // the regional short date, not the server's text
    QCOMPARE(run("SELECT set_config('DateStyle', 'German', false) FROM \":shop:srv_items\" LIMIT 1"),
             QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), QStringLiteral("German, DMY"));
    QCOMPARE(run("SELECT CAST('2024-02-29' AS date) AS d FROM \":shop:srv_items\" LIMIT 1"), QStringLiteral("open"));
    QCOMPARE(m_query->CellText(0, 0), shown);
}

void tst_serverrun::serverGoneWhileBrowsing()
{
    QCOMPARE(run("SELECT id FROM \":shop:srv_items\" ORDER BY id"), QStringLiteral("open"));
    QVERIFY(pgtest::control(QStringLiteral("stop")));
    QString failure;
    try {
        m_query->MoveBy(50);
    } catch (const EDBEngineError& e) {
        failure = e.Message();
    }
    m_messages << failure;
    const bool started = pgtest::control(QStringLiteral("start"));
    QVERIFY(started);
    QVERIFY2(failure.contains(QStringLiteral("terminating connection due to administrator command"))
                 || failure.contains(QStringLiteral("server closed the connection unexpectedly")),
             qPrintable(failure));
    QCOMPARE(window(), QStringLiteral(">1 2 3 4 5"));   // the move failed as a whole
    // The next run says that the server's session is gone; the one after
    // connects again, with the login kept.
    QVERIFY(run("SELECT id FROM \":shop:srv_items\" ORDER BY id")
                .startsWith(QStringLiteral("EDBEngineError: The session on the server has ended\r\n")));
    QCOMPARE(run("SELECT id FROM \":shop:srv_items\" ORDER BY id"), QStringLiteral("open"));
    QCOMPARE(window(), QStringLiteral(">1 2 3 4 5"));

    // A connection the server closed while it was idle is noticed before use.
    m_query->Close();
    QVERIFY(pgtest::control(QStringLiteral("restart")));
    QVERIFY(run("SELECT id FROM \":shop:srv_items\" ORDER BY id")
                .startsWith(QStringLiteral("EDBEngineError: The session on the server has ended\r\n")));
    QCOMPARE(run("SELECT id FROM \":shop:srv_items\" ORDER BY id"), QStringLiteral("open"));
    QCOMPARE(m_asked.size(), 1);
}

void tst_serverrun::backendStoppedWhileBrowsing_data()
{
    QTest::addColumn<bool>("closeWindow");   // before Esc
    QTest::newRow("Esc") << false;
    QTest::newRow("closing the window, then Esc") << true;
}

void tst_serverrun::backendStoppedWhileBrowsing()
{
    // Regression: with the result's backend stopped (kill -STOP), Ctrl+End
    // waited for it forever and the window never closed.
    QFETCH(bool, closeWindow);
    QWidget top;
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QCOMPARE(run("SELECT pg_backend_pid() FROM \":shop:srv_items\" LIMIT 1"), QStringLiteral("open"));
    const qint64 pid = m_query->CellText(0, 0).toLongLong();
    QVERIFY(pid > 0);
    QCOMPARE(run("SELECT id, pad FROM \":shop:srv_wide\" ORDER BY id"), QStringLiteral("open"));
    std::optional<pgtest::StoppedBackend> backend(pid);
    QVERIFY(backend->stopped());

    bool visibleAfterClose = false;
    if (closeWindow)
        QTimer::singleShot(300, &top, [&top, &visibleAfterClose] {
            top.windowHandle()->close();   // as the window manager asks for Alt+F4
            visibleAfterClose = top.isVisible();
        });
    // Only Esc stops the work; a close waits for it to end.
    QTimer::singleShot(closeWindow ? 600 : 300, &top, [&top] { QTest::keyClick(&top, Qt::Key_Escape); });
    m_query->Last();
    QCOMPARE(window(), QStringLiteral(">1 2 3 4 5"));   // as before the move
    if (closeWindow) {
        QVERIFY(visibleAfterClose);
        QVERIFY(top.isVisible());   // closed once the stopped work has unwound
        QTRY_VERIFY(!top.isVisible());
        top.show();
    }
    // Closing the result waits for the server until Esc.
    QTimer::singleShot(300, &top, [&top] { QTest::keyClick(&top, Qt::Key_Escape); });
    m_query->Close();
    backend.reset();
    // The connection the backend did not answer on was let go: the next run
    // says so, and the one after connects again, with the login kept.
    QVERIFY(run("SELECT id FROM \":shop:srv_items\" ORDER BY id")
                .startsWith(QStringLiteral("EDBEngineError: The session on the server has ended\r\n")));
    QCOMPARE(run("SELECT id FROM \":shop:srv_items\" ORDER BY id"), QStringLiteral("open"));
    QCOMPARE(window(), QStringLiteral(">1 2 3 4 5"));
    QCOMPARE(m_asked.size(), 1);
}

void tst_serverrun::slowCloseKeepsTheSession_data()
{
    QTest::addColumn<int>("answerMs");   // when the server answers the close; -1: only once it has ended
    QTest::addColumn<bool>("esc");       // whether the user presses Esc while it waits
    QTest::newRow("answered after 0.4 s") << 400 << false;
    QTest::newRow("answered after 3 s") << 3000 << false;
    QTest::newRow("Esc before the answer") << -1 << true;
}

void tst_serverrun::slowCloseKeepsTheSession()
{
    // Regression: closing an unfinished result gave up on a server that took
    // more than a quarter of a second to answer, and let the connection go;
    // the next statement ran on a new session without a word, the temporary
    // table made before gone.
    QFETCH(int, answerMs);
    QFETCH(bool, esc);
    QWidget top;
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QVERIFY(run("CREATE TEMP TABLE \":shop:srv_temp\" (a int)").contains(QStringLiteral("Error creating cursor handle")));
    QCOMPARE(run("SELECT pg_backend_pid() FROM \":shop:srv_items\" LIMIT 1"), QStringLiteral("open"));
    const qint64 pid = m_query->CellText(0, 0).toLongLong();
    QCOMPARE(run("SELECT id FROM \":shop:srv_wide\" ORDER BY id"), QStringLiteral("open"));
    m_query->MoveBy(20);
    std::optional<pgtest::StoppedBackend> backend(pid);
    QVERIFY(backend->stopped());
    // The server answers however late; the close waits for it unless stopped.
    std::thread answer([&backend, answerMs] {
        if (answerMs < 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(answerMs));
        backend->resume();
    });
    if (esc)   // at the close's first paint: it waits for the stopped backend
        QTimer::singleShot(0, &top, [&top] { QTest::keyClick(&top, Qt::Key_Escape); });
    m_query->Close();
    answer.join();
    backend.reset();
    const int escMs = esc ? 0 : -1;
    if (escMs < 0) {
        // The same session goes on.
        QCOMPARE(run("SELECT count(*), pg_backend_pid() FROM \":shop:srv_temp\""), QStringLiteral("open"));
        QCOMPARE(m_query->CellText(0, 1).toLongLong(), pid);
        return;
    }
    // Let go: the next statement says what went with the session, and only
    // the one after connects again.
    QVERIFY(run("SELECT count(*) FROM \":shop:srv_temp\"")
                .startsWith(QStringLiteral("EDBEngineError: The session on the server has ended\r\n")));
    QVERIFY(run("SELECT count(*) FROM \":shop:srv_temp\"").contains(QStringLiteral("SQLSTATE 42P01")));
}

void tst_serverrun::sqlWaitCursor()
{
    QCOMPARE(run("SELECT 1 FROM \":shop:srv_items\" LIMIT 1"), QStringLiteral("open"));
    QTRY_VERIFY(!QGuiApplication::overrideCursor());

    // Each report of a call to the server finds the SQL-wait cursor shown.
    ServerEngine& server = DefaultSession().Server();
    const std::function<void(bool)> shown = server.onServerCall;
    QList<int> seen;
    server.onServerCall = [&](bool starts) {
        shown(starts);
        const QCursor* cursor = QGuiApplication::overrideCursor();
        seen << (cursor ? int(cursor->shape()) : -1);
    };
    QElapsedTimer sinceRun;
    QCOMPARE(run("SELECT id FROM \":shop:srv_items\" ORDER BY id"), QStringLiteral("open"));
    sinceRun.start();
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen, QList<int>(seen.size(), int(Qt::BusyCursor)));
    // It stays until more than 50 ms have passed since the last call.
    QVERIFY(QGuiApplication::overrideCursor());
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(sinceRun.elapsed() >= 50);

    // A run that ends with an engine error or without a cursor: normal at once.
    QVERIFY(run("SELECT nothing FROM \":shop:srv_items\"").startsWith(QStringLiteral("EDBEngineError")));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(run("UPDATE \":shop:srv_items\" SET id = id WHERE false"),
             QStringLiteral("ENoResultSet: Error creating cursor handle"));
    QVERIFY(!QGuiApplication::overrideCursor());
    server.onServerCall = shown;
}

// The window paints during a long call, so the cursor's 50 ms timer fires
// inside it: the normal pointer used to come back 50 ms into the call.
void tst_serverrun::sqlWaitCursorThroughALongCall()
{
    QCOMPARE(run("SELECT 1 FROM \":shop:srv_items\" LIMIT 1"), QStringLiteral("open"));   // connected
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    QList<int> seen;
    for (const int ms : {300, 1000, 1700})
        QTimer::singleShot(ms, m_query.get(), [&seen] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            seen << (cursor ? int(cursor->shape()) : -1);
        });
    QCOMPARE(run("SELECT pg_sleep(2) FROM \":shop:srv_items\" LIMIT 1"), QStringLiteral("open"));
    QCOMPARE(seen, QList<int>(3, int(Qt::BusyCursor)));
}

void tst_serverrun::noSqlWaitCursorOnStandardDatabase()
{
    QCOMPARE(run("SELECT 1"), QStringLiteral("open"));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(run("CREATE TABLE t(a)"), QStringLiteral("ENoResultSet: Error creating cursor handle"));
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(m_asked.isEmpty());
}

QTEST_MAIN(tst_serverrun)
#include "tst_serverrun.moc"
