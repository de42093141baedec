// The PostgreSQL driver on the throwaway test server: aliases as services and
// database names, column kinds and values from real columns, rows read
// forward through a cursor and kept, statements read through the spool, and
// the server's failures as engine errors.
#include "tests/support/shownvalue.h"
#include "engine/engineerror.h"
#include "engine/postgres/error.h"
#include "engine/postgres/link.h"
#include "core/codepage.h"
#include "tests/engine/pgshop.h"
#include "tests/pgtestserver.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>
#include <ctime>
#include <clocale>

Q_DECLARE_METATYPE(FieldKind)

namespace {

QString firstColumn(const std::vector<Row>& rows)
{
    QStringList texts;
    for (const Row& row : rows)
        texts << shown(row.at(0));
    return texts.join(u',');
}

}  // namespace

class tst_pgdriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void aliasAsServiceOrDatabaseName_data();
    void aliasAsServiceOrDatabaseName();
    void aliasIsNeverReadAsConnectionParameters();
    void loginFailures();
    void kinds_data();
    void kinds();
    void realsWhateverTheLocale_data();
    void realsWhateverTheLocale();
    void timestampWithZoneInLocalTime_data();
    void timestampWithZoneInLocalTime();
    void datesWhateverTheDateStyle_data();
    void datesWhateverTheDateStyle();
    void textFromTheCodePage();
    void statementWithoutColumnsRunsAndStays();
    void refusals_data();
    void refusals();
    void serverErrorTexts_data();
    void serverErrorTexts();
    void cursorReadsOnlyTheRowsAsked();
    void lastRows();
    void lastRowsWithoutSendingTheRest();
    void emptyResult();
    void cursorTransactionEndsWithCursor();
    void resultReadToItsEndHoldsNothing();
    void cursorInUsersTransaction();
    void rowsThroughTheSpool_data();
    void rowsThroughTheSpool();
    void everyServerCallReported();
    void brokenConnectionNoticed();

private:
    std::unique_ptr<Cursor> select(const QByteArray& sql);
    void exec(const QByteArray& sql);
    qint64 count(const QByteArray& table);

    PgShop m_db;
};

void tst_pgdriver::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    QCOMPARE(pgtest::exec("shop",
                          "DROP TABLE IF EXISTS drv_numbers, drv_kinds, drv_made, drv_log;"
                          "CREATE TABLE drv_numbers AS SELECT n FROM generate_series(1, 1000) AS n;"
                          "CREATE TABLE drv_log(id serial PRIMARY KEY, note text UNIQUE)"),
             QString());
}

void tst_pgdriver::cleanupTestCase()
{
    if (pgtest::missing().isEmpty())
        pgtest::exec("shop", "DROP TABLE IF EXISTS drv_numbers, drv_kinds, drv_made, drv_log");
}

void tst_pgdriver::init()
{
    m_db.connect();
}

void tst_pgdriver::cleanup()
{
    m_db.close();
    m_db.engine.onServerCall = nullptr;
}

std::unique_ptr<Cursor> tst_pgdriver::select(const QByteArray& sql)
{
    return m_db.select(sql);
}

void tst_pgdriver::exec(const QByteArray& sql)
{
    QVERIFY(m_db.connection->prepare(sql)->execute() == nullptr);
}

qint64 tst_pgdriver::count(const QByteArray& table)
{
    std::vector<Row> rows;
    select("SELECT count(*) FROM " + table)->fetch(0, 1, rows);
    return rows.at(0).at(0).integer;
}

void tst_pgdriver::aliasAsServiceOrDatabaseName_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QByteArray>("language");   // of libpq's messages
    QTest::addColumn<QString>("database");
    QTest::newRow("service of the service file") << "velmora_shop" << QByteArray() << "shop";
    // A comment after the header was read as part of the name: no service.
    QTest::newRow("service whose header has a comment") << "velmora_depot" << QByteArray() << "depot";
    QTest::newRow("database name") << "depot" << QByteArray() << "depot";
    // libpq's "service not found" is recognised in the language libpq speaks.
    QTest::newRow("database name, libpq speaking German") << "depot" << QByteArray("de") << "depot";
}

void tst_pgdriver::aliasAsServiceOrDatabaseName()
{
    QFETCH(QString, alias);
    QFETCH(QByteArray, language);
    QFETCH(QString, database);
    const QByteArray previous = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", language);
    const DatabaseLogin l = pgtest::login();
    std::unique_ptr<PgConnection> connection;
    QString failure;
    try {
        connection = m_db.engine.connectAlias(alias, &l);
    } catch (const EDBEngineError& e) {
        failure = e.Message();
    }
    qputenv("LANGUAGE", previous);
    QCOMPARE(failure, QString());
    const auto statement = connection->prepare("SELECT current_database()");
    std::vector<Row> rows;
    statement->execute()->fetch(0, 1, rows);
    QCOMPARE(shown(rows.at(0).at(0)), QStringLiteral("text ") + database);
}

void tst_pgdriver::aliasIsNeverReadAsConnectionParameters()
{
    // Were the alias read as a connection string it would reach depot.
    const DatabaseLogin l = pgtest::login();
    try {
        m_db.engine.connectAlias(QStringLiteral("dbname=depot"), &l);
        QFAIL("connected");
    } catch (const EDBEngineError& e) {
        QVERIFY2(e.Message().contains(QStringLiteral("database \"dbname=depot\" does not exist")), qPrintable(e.Message()));
        QVERIFY(e.Message().contains(QStringLiteral("SQLSTATE 08001")));
    }
}

void tst_pgdriver::loginFailures()
{
    // No password: the server asks for one, and libpq's user is proposed.
    try {
        m_db.engine.connectAlias(QStringLiteral("shop"), nullptr);
        QFAIL("connected without a password");
    } catch (const ELoginFailure& e) {
        QVERIFY(e.PasswordNeeded());
        QCOMPARE(e.User(), QStringLiteral("velmora"));
        QVERIFY2(e.Message().contains(QStringLiteral("no password supplied")), qPrintable(e.Message()));
    }
    // A wrong one: refused by the server, with its text.
    DatabaseLogin wrong;
    wrong.user = "velmora";
    wrong.password = "not-the-password";
    try {
        m_db.engine.connectAlias(QStringLiteral("shop"), &wrong);
        QFAIL("connected with a wrong password");
    } catch (const ELoginFailure& e) {
        QVERIFY(!e.PasswordNeeded());
        QVERIFY2(e.Message().contains(QStringLiteral("password authentication failed for user \"velmora\"")),
                 qPrintable(e.Message()));
        QVERIFY(!e.Message().contains(QStringLiteral("not-the-password")));
    }
}

void tst_pgdriver::kinds_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("value");

    QTest::newRow("int2") << QByteArray("int2") << QByteArray("-32768") << FieldKind::Smallint << 0 << 0 << 0 << "int -32768";
    QTest::newRow("int4") << QByteArray("integer") << QByteArray("2147483647") << FieldKind::Integer << 0 << 0 << 0
                          << "int 2147483647";
    QTest::newRow("int8") << QByteArray("bigint") << QByteArray("-9223372036854775808") << FieldKind::Largeint << 0 << 0
                          << 0 << "int -9223372036854775808";
    QTest::newRow("float4") << QByteArray("real") << QByteArray("1.5") << FieldKind::Float << 0 << 0 << 0 << "real 1.5";
    QTest::newRow("float8") << QByteArray("double precision") << QByteArray("0.1") << FieldKind::Float << 0 << 0 << 0
                            << "real 0.10000000000000001";
    QTest::newRow("float8 infinity") << QByteArray("float8") << QByteArray("-Infinity") << FieldKind::Float << 0 << 0 << 0
                                     << "real -inf";
    // numeric and money come as their exact text; through a double they used
    // to lose digits (999999999999.9999 became 1000000000000).
    QTest::newRow("numeric(10,2)") << QByteArray("numeric(10,2)") << QByteArray("-12345678.9") << FieldKind::BCD << 0
                                   << 10 << 2 << "text -12345678.90";
    QTest::newRow("numeric") << QByteArray("numeric") << QByteArray("0.125") << FieldKind::BCD << 0 << 0 << 0
                             << "text 0.125";
    QTest::newRow("numeric(18,4) top") << QByteArray("numeric(18,4)") << QByteArray("999999999999.9999")
                                       << FieldKind::BCD << 0 << 18 << 4 << "text 999999999999.9999";
    QTest::newRow("numeric beyond a double") << QByteArray("numeric") << QByteArray("-12345678901234567890.5")
                                             << FieldKind::BCD << 0 << 0 << 0 << "text -12345678901234567890.5";
    QTest::newRow("numeric NaN") << QByteArray("numeric(5,1)") << QByteArray("NaN") << FieldKind::BCD << 0 << 5 << 1
                                 << "real nan";
    QTest::newRow("numeric infinity") << QByteArray("numeric") << QByteArray("-Infinity") << FieldKind::BCD << 0 << 0
                                      << 0 << "real -inf";
    QTest::newRow("money") << QByteArray("money") << QByteArray("-1234.56") << FieldKind::Currency << 0 << 0 << 0
                           << "text -1234.56";
    QTest::newRow("money top") << QByteArray("money") << QByteArray("92233720368547758.07") << FieldKind::Currency << 0
                               << 0 << 0 << "text 92233720368547758.07";
    QTest::newRow("money cents") << QByteArray("money") << QByteArray("-0.05") << FieldKind::Currency << 0 << 0 << 0
                                 << "text -0.05";
    QTest::newRow("bool true") << QByteArray("boolean") << QByteArray("true") << FieldKind::Boolean << 0 << 0 << 0
                               << "int 1";
    QTest::newRow("bool false") << QByteArray("bool") << QByteArray("false") << FieldKind::Boolean << 0 << 0 << 0
                                << "int 0";
    QTest::newRow("char(5)") << QByteArray("char(5)") << QByteArray("ab") << FieldKind::String << 5 << 0 << 0
                             << "text ab   ";
    QTest::newRow("varchar(20)") << QByteArray("varchar(20)") << QByteArray("Привет") << FieldKind::String << 20 << 0
                                 << 0 << "text Привет";
    QTest::newRow("varchar") << QByteArray("varchar") << QByteArray("x") << FieldKind::String << 0 << 0 << 0 << "text x";
    QTest::newRow("text") << QByteArray("text") << QByteArray("it's") << FieldKind::String << 0 << 0 << 0
                          << "text it's";
    QTest::newRow("date") << QByteArray("date") << QByteArray("2024-02-29") << FieldKind::Date << 0 << 0 << 0
                          << "text 2024-02-29";
    QTest::newRow("time") << QByteArray("time") << QByteArray("13:45:07") << FieldKind::Time << 0 << 0 << 0
                          << "text 13:45:07";
    QTest::newRow("timestamp") << QByteArray("timestamp") << QByteArray("2024-02-29 13:45:07.25")
                               << FieldKind::SQLTimeStamp << 0 << 0 << 0 << "text 2024-02-29 13:45:07.25";
    QTest::newRow("bytea") << QByteArray("bytea") << QByteArray("\\x00ff10") << FieldKind::Blob << 0 << 0 << 0
                           << "blob 00ff10";
    QTest::newRow("json as text") << QByteArray("json") << QByteArray("{\"a\": [1, 2]}") << FieldKind::String << 0 << 0
                                  << 0 << "text {\"a\": [1, 2]}";
    QTest::newRow("uuid as text") << QByteArray("uuid") << QByteArray("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")
                                  << FieldKind::String << 0 << 0 << 0 << "text a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11";
    QTest::newRow("array as text") << QByteArray("int4[]") << QByteArray("{1,2,3}") << FieldKind::String << 0 << 0 << 0
                                   << "text {1,2,3}";
    QTest::newRow("interval as text") << QByteArray("interval") << QByteArray("1 day 02:00") << FieldKind::String << 0
                                      << 0 << 0 << "text 1 day 02:00:00";
}

void tst_pgdriver::kinds()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QByteArray, literal);
    QFETCH(FieldKind, kind);
    QFETCH(int, size);
    QFETCH(int, precision);
    QFETCH(int, scale);
    QFETCH(QString, value);

    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS drv_kinds; CREATE TABLE drv_kinds(v " + declaration + ", n "
                                      + declaration + "); INSERT INTO drv_kinds VALUES ('"
                                      + QByteArray(literal).replace("'", "''") + "', NULL)"),
             QString());
    auto cursor = select("SELECT v, n FROM drv_kinds");
    const ColumnInfo& column = cursor->columns().at(0);
    QCOMPARE(column.name, QStringLiteral("v"));
    QCOMPARE(column.kind, kind);
    QCOMPARE(column.size, size);
    QCOMPARE(column.precision, precision);
    QCOMPARE(column.scale, scale);
    QVERIFY(column.readOnly);
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 5, rows), 1);
    QCOMPARE(shown(rows.at(0).at(0)), value);
    QCOMPARE(shown(rows.at(0).at(1)), QStringLiteral("null"));
}

void tst_pgdriver::realsWhateverTheLocale_data()
{
    QTest::addColumn<QByteArray>("locale");
    // The program's usual desktops write a decimal comma.
    QTest::newRow("C") << QByteArray("C.UTF-8");
    QTest::newRow("German") << QByteArray("de_DE.UTF-8");
    QTest::newRow("Russian") << QByteArray("ru_RU.UTF-8");
}

void tst_pgdriver::realsWhateverTheLocale()
{
    QFETCH(QByteArray, locale);
    const QByteArray before = setlocale(LC_NUMERIC, nullptr);
    QVERIFY2(setlocale(LC_NUMERIC, locale.constData()),
             qPrintable("The locale " + locale + " is missing: scripts/install-deps.sh makes it, as root."));
    // Used to fall back to the server's text under a decimal comma.
    auto cursor = select("SELECT CAST('1.5' AS float8), CAST('1e20' AS float8), CAST('-0.000125' AS real), "
                         "CAST('1e-310' AS float8), CAST('-Infinity' AS float8)");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 1, rows), 1);
    setlocale(LC_NUMERIC, before.constData());
    QStringList values;
    for (const Value& v : rows.at(0))
        values << shown(v);
    QCOMPARE(values.join(u','), QStringLiteral("real 1.5,real 1e+20,real -0.000125,real 9.9999999999999694e-311,real -inf"));
}

void tst_pgdriver::timestampWithZoneInLocalTime_data()
{
    QTest::addColumn<QByteArray>("desktopZone");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Auckland") << QByteArray("Pacific/Auckland") << QStringLiteral("text 2024-06-02 00:00:00.5");
    QTest::newRow("New York") << QByteArray("America/New_York") << QStringLiteral("text 2024-06-01 08:00:00.5");
    QTest::newRow("UTC") << QByteArray("UTC") << QStringLiteral("text 2024-06-01 12:00:00.5");
}

void tst_pgdriver::timestampWithZoneInLocalTime()
{
    // The same moment as the desktop's clock shows it, whatever the server's zone.
    QFETCH(QByteArray, desktopZone);
    QFETCH(QString, shown);
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", desktopZone);
    tzset();
    exec("SET TimeZone TO 'Asia/Kathmandu'");
    auto cursor = select("SELECT CAST('2024-06-01 12:00:00.5+00' AS timestamptz)");
    QCOMPARE(cursor->columns().at(0).kind, FieldKind::SQLTimeStamp);
    std::vector<Row> rows;
    cursor->fetch(0, 1, rows);
    const QString cell = ::shown(rows.at(0).at(0));
    if (hadZone)
        qputenv("TZ", zoneBefore);
    else
        qunsetenv("TZ");
    tzset();
    QCOMPARE(cell, shown);
}

void tst_pgdriver::datesWhateverTheDateStyle_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::newRow("SQL, DMY") << QByteArray("SET DateStyle TO SQL, DMY");
    QTest::newRow("German") << QByteArray("SET DateStyle TO German");
    QTest::newRow("Postgres, MDY") << QByteArray("SET DateStyle TO Postgres, MDY");
    QTest::newRow("ISO, DMY") << QByteArray("SET DateStyle TO ISO, DMY");
    QTest::newRow("by set_config") << QByteArray("SELECT set_config('DateStyle', 'SQL', false)");
}

void tst_pgdriver::datesWhateverTheDateStyle()
{
    // A statement that set DateStyle left later dates as the server's raw
    // text ("29.02.2024"), which no date field could read.
    QFETCH(QByteArray, setting);
    const auto statement = m_db.connection->prepare(setting);
    if (auto set = statement->execute()) {
        std::vector<Row> ignored;
        set->fetchLast(1, ignored);
    }
    auto cursor = select("SELECT CAST('2024-02-29' AS date), CAST('13:45:07' AS time), "
                         "CAST('2024-02-29 13:45:07.25' AS timestamp)");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 1, rows), 1);
    QCOMPARE(shown(rows.at(0).at(0)) + u'|' + shown(rows.at(0).at(1)) + u'|' + shown(rows.at(0).at(2)),
             QStringLiteral("text 2024-02-29|text 13:45:07|text 2024-02-29 13:45:07.25"));
}

void tst_pgdriver::textFromTheCodePage()
{
    // The editor's 8-bit text reaches the server as UTF-8, and names come back.
    auto cursor = select(codepage::fromUnicode(u"SELECT 'Привет' AS \"Имя\""));
    QCOMPARE(cursor->columns().at(0).name, QStringLiteral("Имя"));
    std::vector<Row> rows;
    cursor->fetch(0, 1, rows);
    QCOMPARE(shown(rows.at(0).at(0)), QStringLiteral("text Привет"));
}

void tst_pgdriver::statementWithoutColumnsRunsAndStays()
{
    exec("DROP TABLE IF EXISTS drv_made");
    exec("CREATE TABLE drv_made(id int)");
    exec("INSERT INTO drv_made SELECT generate_series(1, 3)");
    // Committed: another connection sees it.
    QCOMPARE(pgtest::exec("shop", "DO $$ BEGIN IF (SELECT count(*) FROM drv_made) <> 3 THEN RAISE 'lost'; END IF; END $$"),
             QString());
    exec("DROP TABLE drv_made");
}

void tst_pgdriver::refusals_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("atPrepare");
    QTest::addColumn<QString>("message");
    QTest::newRow("marker of the run") << QByteArray("SELECT n FROM drv_numbers WHERE n = ?\r\n") << false
                                       << "The statement has parameters without values\r\nNothing was run: no value "
                                          "is given for $1. Write the values into the statement.";
    QTest::newRow("server's parameters") << QByteArray("SELECT n FROM drv_numbers WHERE n > $1 AND n < $2") << false
                                         << "The statement has parameters without values\r\nNothing was run: no "
                                            "value is given for $1, $2. Write the values into the statement.";
    QTest::newRow("two statements") << QByteArray("DELETE FROM drv_numbers; SELECT 1") << true
                                    << "cannot insert multiple commands into a prepared statement\r\nSQLSTATE 42601";
    // libpq sent the text up to the NUL: the DELETE ran without its WHERE.
    QTest::newRow("NUL character") << QByteArray("DELETE FROM drv_numbers\r\n@WHERE n < 0").replace('@', '\0') << true
                                   << "The statement holds a NUL character (line 2, column 1)\r\nNothing was run: no "
                                      "database takes a NUL character in a statement. Delete it and run the statement "
                                      "again.";
    // The program speaks no copy protocol: such a statement used to leave the
    // driver asking libpq for results for ever.
    const QString noCopy = QStringLiteral("The program does not copy data to or from the server\r\nCOPY ... FROM STDIN and COPY ... TO STDOUT are not "
                                              "supported, and nothing was copied. Copy to or from a file on the server, or use "
                                              "INSERT and SELECT.");
    QTest::newRow("copy from the program") << QByteArray("COPY drv_numbers FROM STDIN") << false << noCopy;
    QTest::newRow("copy to the program") << QByteArray("COPY drv_numbers TO STDOUT") << false << noCopy;
}

void tst_pgdriver::refusals()
{
    QFETCH(QByteArray, sql);
    QFETCH(bool, atPrepare);
    QFETCH(QString, message);
    try {
        auto statement = m_db.connection->prepare(sql);
        QVERIFY(!atPrepare);
        statement->execute();
        QFAIL("executed");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.Message(), message);
    }
    QCOMPARE(count("drv_numbers"), 1000);
}

void tst_pgdriver::serverErrorTexts_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("message");
    QTest::newRow("no table") << QByteArray("SELECT * FROM drv_none") << "relation \"drv_none\" does not exist\r\nSQLSTATE 42P01";
    QTest::newRow("detail") << QByteArray("INSERT INTO drv_log(id, note) VALUES (1, 'a'), (1, 'b')")
                            << "duplicate key value violates unique constraint \"drv_log_pkey\"\r\nSQLSTATE 23505\r\n"
                               "Key (id)=(1) already exists.";
    QTest::newRow("hint") << QByteArray("SELECT abs(CAST('a' AS text))")
                          << "function abs(text) does not exist\r\nSQLSTATE 42883\r\nNo function matches the given "
                             "name and argument types. You might need to add explicit type casts.";
    QTest::newRow("while reading") << QByteArray("SELECT 1 / (n - 500) FROM drv_numbers")
                                   << "division by zero\r\nSQLSTATE 22012";
}

void tst_pgdriver::serverErrorTexts()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, message);
    try {
        auto cursor = select(sql);
        std::vector<Row> rows;
        if (cursor)
            cursor->fetch(0, 1000, rows);
        QFAIL("no failure");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.Message(), message);
    }
}

void tst_pgdriver::cursorReadsOnlyTheRowsAsked()
{
    // Forward only, each row once and only up to the last one asked for;
    // rows passed are read again from the spool, not from the server.
    auto cursor = select("SELECT n FROM drv_numbers ORDER BY n");
    std::vector<Row> rows;
    QCOMPARE(cursor->rowsReadFromEngine(), 0);
    QCOMPARE(cursor->fetch(0, 3, rows), 3);
    QCOMPARE(firstColumn(rows), QStringLiteral("int 1,int 2,int 3"));
    rows.clear();
    QCOMPARE(cursor->fetch(3, 2, rows), 2);   // straight on
    QCOMPARE(firstColumn(rows), QStringLiteral("int 4,int 5"));
    QCOMPARE(cursor->rowsReadFromEngine(), 5);
    rows.clear();
    QCOMPARE(cursor->fetch(600, 2, rows), 2);   // a jump forward reads the rows between
    QCOMPARE(firstColumn(rows), QStringLiteral("int 601,int 602"));
    QCOMPARE(cursor->rowsReadFromEngine(), 602);
    rows.clear();
    QCOMPARE(cursor->fetch(10, 2, rows), 2);    // and back, from the spool
    QCOMPARE(firstColumn(rows), QStringLiteral("int 11,int 12"));
    QCOMPARE(cursor->rowsReadFromEngine(), 602);
    rows.clear();
    QCOMPARE(cursor->fetch(998, 5, rows), 2);   // the end
    QCOMPARE(firstColumn(rows), QStringLiteral("int 999,int 1000"));
    QCOMPARE(cursor->fetch(1000, 5, rows), 0);
    QCOMPARE(cursor->rowsReadFromEngine(), 1000);
}

void tst_pgdriver::lastRows()
{
    auto cursor = select("SELECT n FROM drv_numbers ORDER BY n");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 4, rows), 4);
    rows.clear();
    QCOMPARE(cursor->fetchLast(3, rows), 997);
    QCOMPARE(firstColumn(rows), QStringLiteral("int 998,int 999,int 1000"));
    QCOMPARE(cursor->rowsReadFromEngine(), 1000);
    rows.clear();
    QCOMPARE(cursor->fetchLast(2, rows), 998);   // the end is known now
    QCOMPARE(firstColumn(rows), QStringLiteral("int 999,int 1000"));
    rows.clear();
    QCOMPARE(cursor->fetch(0, 1, rows), 1);
    QCOMPARE(firstColumn(rows), QStringLiteral("int 1"));
    QCOMPARE(cursor->rowsReadFromEngine(), 1000);

    // From a fresh cursor, and asking for more rows than there are.
    auto fresh = select("SELECT n FROM drv_numbers WHERE n <= 4 ORDER BY n");
    rows.clear();
    QCOMPARE(fresh->fetchLast(10, rows), 0);
    QCOMPARE(firstColumn(rows), QStringLiteral("int 1,int 2,int 3,int 4"));
}

void tst_pgdriver::lastRowsWithoutSendingTheRest()
{
    // Rows wide enough that one batch does not reach the end: the server's
    // cursor moves to the end and the rows past the spool are read from the
    // server by their place. The server made each row once: every row shows
    // its first sequence number wherever it is read from, and the sequence
    // ends at the row count.
    constexpr int total = 30000;
    QCOMPARE(pgtest::exec("shop", "DROP SEQUENCE IF EXISTS drv_seq; CREATE SEQUENCE drv_seq"), QString());
    auto cursor = select("SELECT n, nextval('drv_seq') AS v, repeat('x', 2000) AS pad FROM generate_series(1, "
                         + QByteArray::number(total) + ") AS n");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 5, rows), 5);
    rows.clear();
    QCOMPARE(cursor->fetchLast(3, rows), total - 3);
    QCOMPARE(firstColumn(rows), QStringLiteral("int 29998,int 29999,int 30000"));
    const qint64 sent = cursor->rowsReadFromEngine();
    QVERIFY2(sent < total / 2, qPrintable(QString::number(sent)));
    QCOMPARE(PQtransactionStatus(m_db.connection->link()->handle()), PQTRANS_INTRANS);   // the rest is the server's

    struct Read {
        qint64 first;
        int count;
    };
    // From the spool, across its end (sent - 3: the three last rows came by
    // their place), from the server far back and forward, the end again.
    const Read reads[] = {{0, 3}, {sent - 6, 6}, {20000, 4}, {12000, 2}, {total - 2, 5}, {sent - 20, 40}};
    for (const Read& read : reads) {
        rows.clear();
        const int expected = int(std::min<qint64>(read.count, total - read.first));
        QCOMPARE(cursor->fetch(read.first, read.count, rows), expected);
        for (int i = 0; i < expected; ++i) {
            const Row& row = rows[size_t(i)];
            QCOMPARE(row.at(0).integer, read.first + i + 1);
            QCOMPARE(row.at(1).integer, read.first + i + 1);
            QCOMPARE(row.at(2).bytes.size(), 2000);
        }
    }
    rows.clear();
    QCOMPARE(cursor->fetch(total, 5, rows), 0);
    QCOMPARE(pgtest::value("shop", "SELECT last_value FROM drv_seq"), QString::number(total));
    cursor.reset();   // closing the result ends its transaction
    m_db.statements.clear();
    QCOMPARE(PQtransactionStatus(m_db.connection->link()->handle()), PQTRANS_IDLE);
    exec("DROP SEQUENCE drv_seq");
}

void tst_pgdriver::emptyResult()
{
    auto cursor = select("SELECT n FROM drv_numbers WHERE n < 0");
    QCOMPARE(cursor->columns().size(), size_t(1));
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 5, rows), 0);
    QCOMPARE(cursor->fetchLast(5, rows), 0);
    QVERIFY(rows.empty());
}

void tst_pgdriver::cursorTransactionEndsWithCursor()
{
    PGconn* connection = m_db.connection->link()->handle();
    {
        auto cursor = select("SELECT n FROM drv_numbers");
        QCOMPARE(PQtransactionStatus(connection), PQTRANS_INTRANS);
        m_db.statements.clear();
    }
    QCOMPARE(PQtransactionStatus(connection), PQTRANS_IDLE);
}

void tst_pgdriver::resultReadToItsEndHoldsNothing()
{
    // While rows remain to be read the cursor's transaction holds the
    // query's lock; once the last row has been read the transaction ends.
    PGconn* connection = m_db.connection->link()->handle();
    const QByteArray lock = "BEGIN; SET LOCAL lock_timeout = '100ms'; LOCK TABLE drv_numbers IN ACCESS EXCLUSIVE MODE; "
                            "COMMIT";
    auto cursor = select("SELECT n FROM drv_numbers ORDER BY n");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 999, rows), 999);
    QCOMPARE(PQtransactionStatus(connection), PQTRANS_INTRANS);
    QVERIFY(pgtest::exec("shop", lock).contains(QStringLiteral("lock timeout")));
    QCOMPARE(cursor->fetch(999, 5, rows), 1);
    QCOMPARE(PQtransactionStatus(connection), PQTRANS_IDLE);
    QCOMPARE(pgtest::exec("shop", lock), QString());
    rows.clear();
    QCOMPARE(cursor->fetch(0, 2, rows), 2);   // still there, from the spool
    QCOMPARE(firstColumn(rows), QStringLiteral("int 1,int 2"));
}

void tst_pgdriver::cursorInUsersTransaction()
{
    // The user's own transaction is left to the user, also when a query in it
    // cannot be a cursor.
    PGconn* connection = m_db.connection->link()->handle();
    exec("BEGIN");
    exec("INSERT INTO drv_log(note) VALUES ('in transaction')");
    {
        auto cursor = select("SELECT note FROM drv_log WHERE note = 'in transaction' FOR UPDATE");
        std::vector<Row> rows;
        QCOMPARE(cursor->fetch(0, 5, rows), 1);
        auto second = select("SELECT count(*) FROM drv_log");
        QVERIFY(second->fetch(0, 1, rows) == 1);
        m_db.statements.clear();
    }
    QCOMPARE(PQtransactionStatus(connection), PQTRANS_INTRANS);
    exec("ROLLBACK");
    QCOMPARE(count("drv_log WHERE note = 'in transaction'"), 0);
}

void tst_pgdriver::rowsThroughTheSpool_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<int>("rows");
    QTest::newRow("INSERT RETURNING") << QByteArray("INSERT INTO drv_log(note) SELECT 'returned ' || n FROM "
                                                    "generate_series(1, 250) AS n RETURNING note")
                                      << 250;
    QTest::newRow("SHOW") << QByteArray("SHOW DateStyle") << 1;
    QTest::newRow("EXPLAIN") << QByteArray("EXPLAIN SELECT * FROM drv_numbers ORDER BY n") << -1;
    QTest::newRow("FOR UPDATE") << QByteArray("SELECT n FROM drv_numbers FOR UPDATE") << 1000;
    QTest::newRow("data-changing WITH")
        << QByteArray("WITH gone AS (DELETE FROM drv_log WHERE note LIKE 'returned %' RETURNING note) SELECT * FROM gone")
        << 250;
}

void tst_pgdriver::rowsThroughTheSpool()
{
    QFETCH(QByteArray, sql);
    QFETCH(int, rows);
    auto cursor = select(sql);
    QVERIFY(cursor);
    // Run to the end at once: nothing stays open on the server.
    QCOMPARE(PQtransactionStatus(m_db.connection->link()->handle()), PQTRANS_IDLE);
    std::vector<Row> read;
    const qint64 first = cursor->fetchLast(3, read);
    if (rows >= 0) {
        QCOMPARE(cursor->rowsReadFromEngine(), rows);
        QCOMPARE(first, rows - 3 < 0 ? 0 : rows - 3);
    }
    read.clear();
    QCOMPARE(cursor->fetch(0, 2, read), std::min(rows < 0 ? 2 : rows, 2));
    if (sql.startsWith("INSERT")) {
        QCOMPARE(shown(read.at(0).at(0)), QStringLiteral("text returned 1"));
        QCOMPARE(count("drv_log WHERE note LIKE 'returned %'"), 250);
    }
    if (sql.startsWith("SHOW"))
        QCOMPARE(shown(read.at(0).at(0)), QStringLiteral("text ISO, MDY"));
}

void tst_pgdriver::everyServerCallReported()
{
    int reports = 0;
    m_db.engine.onServerCall = [&reports](bool) { ++reports; };
    auto cursor = select("SELECT n FROM drv_numbers");
    // prepare, BEGIN, the query made a view, the view's functions read, the
    // cursor's DECLARE, its locks read: each reported as it starts and as it ends
    QCOMPARE(reports, 12);
    std::vector<Row> rows;
    cursor->fetch(0, 10, rows);
    QCOMPARE(reports, 14);
    cursor->fetch(2, 3, rows);   // within rows read before: from the spool, not the server
    QCOMPARE(reports, 14);
}

void tst_pgdriver::brokenConnectionNoticed()
{
    QVERIFY(m_db.connection->usable());
    QCOMPARE(pgtest::exec("shop", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                  "WHERE datname = 'shop' AND pid <> pg_backend_pid()"),
             QString());
    QTRY_VERIFY(!m_db.connection->usable());
}

QTEST_GUILESS_MAIN(tst_pgdriver)
#include "tst_pgdriver.moc"
