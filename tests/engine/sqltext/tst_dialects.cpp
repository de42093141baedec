// Each text as each database reads it: the markers the run finds, the
// aliases it routes by and the statements the guard counts. One row per
// text and dialect; "odbc" is a data source whose driver is not known.
#include "engine/sqltext/aliasrouting.h"
#include "engine/sqltext/markerpass.h"
#include "engine/sqltext/statementcount.h"
#include "engine/sqltext/statementshape.h"

#include <QTest>

namespace {

Dialect dialectNamed(const QByteArray& name)
{
    if (name == "standard")
        return Dialect::standard();
    if (name == "sqlite")
        return Dialect::sqlite();
    if (name == "pg")
        return Dialect::postgres(true);
    if (name == "pg-scs-off")
        return Dialect::postgres(false);
    if (name == "maria")
        return Dialect::maria(true, false);
    if (name == "maria-nbe")
        return Dialect::maria(false, false);
    if (name == "maria-ansi")
        return Dialect::maria(true, true);
    if (name == "maria-nbe-ansi")
        return Dialect::maria(false, true);
    if (name == "odbc")
        return Dialect::unknown();
    qFatal("no dialect %s", name.constData());
}

QByteArray joined(const QList<QByteArray>& names)
{
    return names.isEmpty() ? QByteArray("-") : names.join(',');
}

}  // namespace

class tst_dialects : public QObject {
    Q_OBJECT
private slots:
    void readings_data();
    void readings();
    void routedText_data();
    void routedText();
    void sqlModes_data();
    void sqlModes();
    void anyReading_data();
    void anyReading();
    void bareStatement_data();
    void bareStatement();
};

void tst_dialects::readings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("dialect");
    QTest::addColumn<QByteArray>("markers");     // names, "-" for none; "?" when the readings disagree
    QTest::addColumn<QByteArray>("aliases");     // "-" for none; "?" when the readings disagree
    QTest::addColumn<int>("statements");

    // The server ends 'a\'' at the second quote when standard_conforming_strings is off.
    const QByteArray hidden = R"sql(SELECT id FROM ":p:lk" WHERE 'a\'' <> 'x'; DELETE FROM victim; --')sql";
    QTest::newRow("hidden delete, scs on") << hidden << QByteArray("pg") << QByteArray("-") << QByteArray("p") << 1;
    QTest::newRow("hidden delete, scs off") << hidden << QByteArray("pg-scs-off") << QByteArray("-") << QByteArray("p") << 2;
    // MariaDB: "--'" is no comment, so its quote opens a third statement.
    QTest::newRow("hidden delete, maria") << hidden << QByteArray("maria") << QByteArray("-") << QByteArray("p") << 3;
    QTest::newRow("hidden delete, odbc") << hidden << QByteArray("odbc") << QByteArray("-") << QByteArray("p") << 3;
    QTest::newRow("E string, scs on") << QByteArray(R"sql(SELECT E'\'; DELETE' FROM ":p:t")sql") << QByteArray("pg")
                                      << QByteArray("-") << QByteArray("p") << 1;

    // A backslash in a MariaDB string takes the quote after it along.
    const QByteArray escaped = R"sql(UPDATE ":m:t" SET b='it\'s :x' WHERE a=1)sql";
    QTest::newRow("escaped quote, maria") << escaped << QByteArray("maria") << QByteArray("-") << QByteArray("m") << 1;
    QTest::newRow("escaped quote, no backslash escapes")
        << escaped << QByteArray("maria-nbe") << QByteArray("x' WHERE a=1") << QByteArray("m") << 1;
    QTest::newRow("escaped quote, standard") << escaped << QByteArray("standard") << QByteArray("x' WHERE a=1")
                                             << QByteArray("m") << 1;
    QTest::newRow("escaped quote, odbc") << escaped << QByteArray("odbc") << QByteArray("?") << QByteArray("m") << 1;
    const QByteArray inString = R"sql(INSERT INTO ":m:t" VALUES (4, 'it\'s ":m:t" here'))sql";
    QTest::newRow("alias in a string, maria") << inString << QByteArray("maria") << QByteArray("-") << QByteArray("m") << 1;
    QTest::newRow("alias in a string, odbc") << inString << QByteArray("odbc") << QByteArray("-") << QByteArray("?") << 1;
    QTest::newRow("double colon in a string, maria") << QByteArray(R"sql(SELECT 'it\'s a::b')sql") << QByteArray("maria")
                                                     << QByteArray("-") << QByteArray("-") << 1;

    // MariaDB's comments: "#", "-- " before a blank only; "/*! */" is run.
    QTest::newRow("hash comment, maria") << QByteArray(R"sql(SELECT a FROM ":m:t" # see :x)sql") << QByteArray("maria")
                                         << QByteArray("-") << QByteArray("m") << 1;
    QTest::newRow("hash comment, standard") << QByteArray(R"sql(SELECT a FROM ":m:t" # see :x)sql")
                                            << QByteArray("standard") << QByteArray("x") << QByteArray("m") << 1;
    QTest::newRow("hash comment hides a statement, maria") << QByteArray("SELECT 1 # ;DELETE FROM victim")
                                                          << QByteArray("maria") << QByteArray("-") << QByteArray("-") << 1;
    QTest::newRow("hash comment hides nothing, odbc") << QByteArray("SELECT 1 # ;DELETE FROM victim")
                                                     << QByteArray("odbc") << QByteArray("-") << QByteArray("-") << 2;
    QTest::newRow("dashes without a blank, maria") << QByteArray("SELECT 1--:x\n") << QByteArray("maria")
                                                   << QByteArray("x") << QByteArray("-") << 1;
    QTest::newRow("dashes and a blank, maria") << QByteArray("SELECT 1-- :x\n") << QByteArray("maria")
                                               << QByteArray("-") << QByteArray("-") << 1;
    QTest::newRow("run comment, maria") << QByteArray("SELECT /*! :x */ 1") << QByteArray("maria") << QByteArray("x")
                                        << QByteArray("-") << 1;
    QTest::newRow("run comment holds a statement, maria") << QByteArray("SELECT 1 /*!; DELETE FROM victim */")
                                                         << QByteArray("maria") << QByteArray("-") << QByteArray("-") << 2;
    QTest::newRow("run comment, odbc") << QByteArray("SELECT 1 /*M!; DELETE FROM victim */") << QByteArray("odbc")
                                       << QByteArray("-") << QByteArray("-") << 2;

    // Double quotes: a string on MariaDB, a name under ANSI_QUOTES.
    QTest::newRow("double-quoted string, maria") << QByteArray(R"sql(SELECT "a\" ;:x" FROM ":m:t")sql")
                                                 << QByteArray("maria") << QByteArray("-") << QByteArray("m") << 1;
    QTest::newRow("double-quoted name, ansi quotes") << QByteArray(R"sql(SELECT "a\" ;:x" FROM ":m:t")sql")
                                                     << QByteArray("maria-ansi") << QByteArray(R"sql(x" FROM ":m:t")sql")
                                                     << QByteArray("-") << 2;

    // Backquoted and bracketed names.
    const QByteArray backquoted = "SELECT a AS `x\"y` FROM \":m:t\"";
    QTest::newRow("backquoted name, maria") << backquoted << QByteArray("maria") << QByteArray("-") << QByteArray("m") << 1;
    QTest::newRow("backquoted name, sqlite") << backquoted << QByteArray("sqlite") << QByteArray("-") << QByteArray("m") << 1;
    QTest::newRow("backquoted name, pg") << backquoted << QByteArray("pg") << QByteArray("m:t\"") << QByteArray("-")
                                        << 1;
    const QByteArray bracketed = R"sql(SELECT * FROM ":s:t" AS [q"]; DELETE FROM victim; SELECT 1 AS ["])sql";
    QTest::newRow("bracketed name, sqlite") << bracketed << QByteArray("sqlite") << QByteArray("-") << QByteArray("s") << 3;
    QTest::newRow("bracketed name, pg") << bracketed << QByteArray("pg") << QByteArray("-") << QByteArray("s") << 1;
    QTest::newRow("bracketed name, odbc") << bracketed << QByteArray("odbc") << QByteArray("-") << QByteArray("s") << 3;
    QTest::newRow("comment after the statement, odbc") << QByteArray("SELECT 1 FROM \":s:t\"; -- x")
                                                       << QByteArray("odbc") << QByteArray("-") << QByteArray("s") << 1;

    // PostgreSQL's own quoting.
    QTest::newRow("dollar quote, pg") << QByteArray("SELECT $f$ ; :x $f$") << QByteArray("pg") << QByteArray("-")
                                      << QByteArray("-") << 1;
    QTest::newRow("dollar quote, sqlite") << QByteArray("SELECT $f$ ; :x $f$") << QByteArray("sqlite")
                                          << QByteArray("x") << QByteArray("-") << 2;
    QTest::newRow("nested comment, pg") << QByteArray("SELECT 1 /* /* */ ; */") << QByteArray("pg") << QByteArray("-")
                                        << QByteArray("-") << 1;
    QTest::newRow("nested comment, odbc") << QByteArray("SELECT 1 /* /* */ ; */") << QByteArray("odbc")
                                          << QByteArray("-") << QByteArray("-") << 2;
    QTest::newRow("unicode name, pg") << QByteArray(R"sql(SELECT U&"a;" FROM ":p:t")sql") << QByteArray("pg")
                                      << QByteArray("-") << QByteArray("p") << 1;

    // Bodies that hold semicolons of their own.
    QTest::newRow("trigger body, odbc") << QByteArray(R"sql(CREATE TRIGGER t1r1 UPDATE ON ":a:t1" BEGIN SELECT 1; END;)sql")
                                        << QByteArray("odbc") << QByteArray("-") << QByteArray("a") << 1;
    QTest::newRow("trigger body and more, odbc")
        << QByteArray("CREATE TRIGGER r AFTER INSERT ON t BEGIN SELECT 1; END; DELETE FROM victim") << QByteArray("odbc")
        << QByteArray("-") << QByteArray("-") << 2;
    QTest::newRow("case in a trigger, sqlite")
        << QByteArray("CREATE TRIGGER r AFTER INSERT ON t WHEN (new.a > 0) BEGIN UPDATE t SET b = CASE WHEN a THEN 1 "
                      "ELSE 2 END; DELETE FROM u; END")
        << QByteArray("sqlite") << QByteArray("-") << QByteArray("-") << 1;
    QTest::newRow("atomic body, odbc")
        << QByteArray("CREATE FUNCTION f1() RETURNS integer LANGUAGE sql BEGIN ATOMIC SELECT 1; END") << QByteArray("odbc")
        << QByteArray("-") << QByteArray("-") << 1;
    QTest::newRow("a parameter named begin, odbc")
        << QByteArray("CREATE FUNCTION f(begin int) RETURNS int LANGUAGE sql AS 'SELECT 1'; DELETE FROM victim; "
                      "SELECT 1 AS end")
        << QByteArray("odbc") << QByteArray("-") << QByteArray("-") << 3;
    // A name begin in a routine's head once hid the statements after it.
    QTest::newRow("begin after =, odbc")
        << QByteArray("CREATE FUNCTION f() RETURNS int LANGUAGE sql SET search_path = begin SET datestyle = iso AS "
                      "'SELECT 1'; DELETE FROM victim; SELECT 1 AS end")
        << QByteArray("odbc") << QByteArray("-") << QByteArray("-") << 3;
    QTest::newRow("begin after TO, odbc")
        << QByteArray("CREATE FUNCTION f() RETURNS int LANGUAGE sql SET search_path TO begin SET datestyle TO iso AS "
                      "'SELECT 1'; DELETE FROM victim; SELECT 1 AS end")
        << QByteArray("odbc") << QByteArray("-") << QByteArray("-") << 3;
    QTest::newRow("a type named begin, odbc")
        << QByteArray("CREATE FUNCTION f() RETURNS begin LANGUAGE sql AS 'SELECT 1'; DELETE FROM victim; SELECT 1 AS end")
        << QByteArray("odbc") << QByteArray("-") << QByteArray("-") << 3;
    QTest::newRow("a table named begin, odbc")
        << QByteArray("CREATE TRIGGER r AFTER INSERT ON begin FOR EACH ROW EXECUTE FUNCTION g(); DELETE FROM victim; "
                      "SELECT 1 AS end")
        << QByteArray("odbc") << QByteArray("-") << QByteArray("-") << 3;
    QTest::newRow("function body, maria")
        << QByteArray("CREATE FUNCTION f() RETURNS INT DETERMINISTIC BEGIN DECLARE x INT; SET x = 1; RETURN x; END")
        << QByteArray("maria") << QByteArray("-") << QByteArray("-") << 1;
    QTest::newRow("labelled body, maria") << QByteArray("CREATE PROCEDURE p() lbl: BEGIN SELECT 1; END lbl")
                                          << QByteArray("maria") << QByteArray("") << QByteArray("-") << 1;
    QTest::newRow("empty body and more, maria") << QByteArray("CREATE PROCEDURE p() BEGIN END; DELETE FROM victim")
                                                << QByteArray("maria") << QByteArray("-") << QByteArray("-") << 2;
    QTest::newRow("begin outside a routine, odbc") << QByteArray("BEGIN; DELETE FROM victim; END") << QByteArray("odbc")
                                                   << QByteArray("-") << QByteArray("-") << 3;
    QTest::newRow("procedure blocks, maria")
        << QByteArray("CREATE PROCEDURE p() BEGIN IF 1 THEN SELECT 1; END IF; BEGIN SELECT CASE 1 WHEN 1 THEN 2 "
                      "END; END; CASE WHEN 1 THEN SELECT 3; END CASE; WHILE 0 DO SELECT 4; END WHILE; END")
        << QByteArray("maria") << QByteArray("-") << QByteArray("-") << 1;
    QTest::newRow("procedure and more, maria") << QByteArray("CREATE PROCEDURE p() BEGIN SELECT 1; END; DROP TABLE t")
                                               << QByteArray("maria") << QByteArray("-") << QByteArray("-") << 2;
    QTest::newRow("event body, odbc")
        << QByteArray("CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO BEGIN DELETE FROM t; END") << QByteArray("odbc")
        << QByteArray("-") << QByteArray("-") << 1;
    QTest::newRow("body word in a string, odbc")
        << QByteArray("CREATE TRIGGER r AFTER INSERT ON t BEGIN SELECT 'end;'; END") << QByteArray("odbc")
        << QByteArray("-") << QByteArray("-") << 1;

    // What the design's own rule keeps for the standard database.
    QTest::newRow("quotes not told apart, standard") << QByteArray("SELECT \"a' :x") << QByteArray("standard")
                                                     << QByteArray("x") << QByteArray("-") << 1;
    QTest::newRow("empty statements, standard") << QByteArray(";;SELECT 1;;\r\n-- x\r\n") << QByteArray("sqlite")
                                                << QByteArray("-") << QByteArray("-") << 1;
}

void tst_dialects::readings()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, dialect);
    QFETCH(QByteArray, markers);
    QFETCH(QByteArray, aliases);
    QFETCH(int, statements);
    const Dialect reading = dialectNamed(dialect);
    const MarkerPass pass = markerPass(text, reading);
    QCOMPARE(pass.agreed ? joined(pass.params) : QByteArray("?"), markers);
    // The standard database routes by its engine's own reading.
    const AliasRoute route = routeAliases(text, '"', reading.standardDatabase ? Dialect::sqlite() : reading);
    QCOMPARE(route.agreed ? joined(route.aliases) : QByteArray("?"), aliases);
    QCOMPARE(statementCount(text, reading.standardDatabase ? Dialect::sqlite() : reading), qsizetype(statements));
}

void tst_dialects::routedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("dialect");
    QTest::addColumn<QByteArray>("sent");

    // Used to store "it's `t` here": the alias inside the string was replaced.
    QTest::newRow("alias in a string, maria") << QByteArray(R"sql(INSERT INTO ":m:t" VALUES (4, 'it\'s ":m:t" here'))sql")
                                              << QByteArray("maria")
                                              << QByteArray(R"sql(INSERT INTO `t` VALUES (4, 'it\'s ":m:t" here'))sql");
    QTest::newRow("alias in a string, no backslash escapes")
        << QByteArray(R"sql(INSERT INTO ":m:t" VALUES (4, 'it''s ":m:t" here'))sql") << QByteArray("maria-nbe")
        << QByteArray(R"sql(INSERT INTO `t` VALUES (4, 'it''s ":m:t" here'))sql");
    QTest::newRow("double-quoted string, maria") << QByteArray(R"sql(SELECT "\"", a FROM ":m:t")sql")
                                                 << QByteArray("maria") << QByteArray(R"sql(SELECT "\"", a FROM `t`)sql");
    QTest::newRow("ansi quotes") << QByteArray(R"sql(SELECT "a" FROM ":m:s.t")sql") << QByteArray("maria-ansi")
                                 << QByteArray("SELECT \"a\" FROM `s`.`t`");
}

void tst_dialects::routedText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, dialect);
    QFETCH(QByteArray, sent);
    QCOMPARE(routeAliases(text, '`', dialectNamed(dialect)).text, sent);
}

void tst_dialects::sqlModes_data()
{
    QTest::addColumn<QByteArray>("sqlMode");
    QTest::addColumn<QByteArray>("dialect");
    QTest::newRow("empty") << QByteArray("") << QByteArray("maria");
    QTest::newRow("default") << QByteArray("STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER")
                             << QByteArray("maria");
    QTest::newRow("no backslash escapes") << QByteArray("NO_BACKSLASH_ESCAPES") << QByteArray("maria-nbe");
    QTest::newRow("ansi") << QByteArray("REAL_AS_FLOAT,PIPES_AS_CONCAT,ANSI_QUOTES,IGNORE_SPACE,ANSI")
                          << QByteArray("maria-ansi");
    QTest::newRow("both") << QByteArray("ANSI_QUOTES,NO_BACKSLASH_ESCAPES") << QByteArray("maria-nbe-ansi");
    QTest::newRow("a longer name is not the mode") << QByteArray("ANSI_QUOTES_X,NO_BACKSLASH_ESCAPES_Y")
                                                   << QByteArray("maria");
}

void tst_dialects::sqlModes()
{
    QFETCH(QByteArray, sqlMode);
    QFETCH(QByteArray, dialect);
    QVERIFY(mariaDialect(sqlMode) == dialectNamed(dialect));
}

void tst_dialects::anyReading_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("aliases");
    // The backquoted name hid the alias from the one reading there was.
    QTest::newRow("behind a backquoted name") << QByteArray("SELECT a AS `x\"y` FROM \":m:t\"") << QByteArray("m");
    QTest::newRow("behind a bracketed name") << QByteArray("SELECT [x\"y] FROM \":m:t\"") << QByteArray("m");
    QTest::newRow("behind a backslash") << QByteArray(R"sql(SELECT 'a\' ":m:t" ')sql") << QByteArray("m");
    QTest::newRow("in a string for all") << QByteArray("SELECT '\":m:t\"'") << QByteArray("-");
    QTest::newRow("in a comment for all") << QByteArray("SELECT 1 -- \":m:t\"") << QByteArray("-");
    QTest::newRow("two") << QByteArray("SELECT * FROM \":a:t\" # \":b:t\"") << QByteArray("a,b");
}

void tst_dialects::anyReading()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, aliases);
    QCOMPARE(joined(anyReadingAliases(text)), aliases);
}

void tst_dialects::bareStatement_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("dialect");
    QTest::addColumn<QByteArray>("bare");
    // With scs off the string runs to the last quote: no comment to cut.
    QTest::newRow("scs off") << QByteArray(R"sql(SELECT '\' -- ')sql") << QByteArray("pg-scs-off")
                             << QByteArray(R"sql(SELECT '\' -- ')sql");
    QTest::newRow("scs on") << QByteArray(R"sql(SELECT '\' -- ')sql") << QByteArray("pg")
                            << QByteArray(R"sql(SELECT '\')sql");
}

void tst_dialects::bareStatement()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, dialect);
    QFETCH(QByteArray, bare);
    QCOMPARE(::bareStatement(text, dialectNamed(dialect)), bare);
}

QTEST_GUILESS_MAIN(tst_dialects)
#include "tst_dialects.moc"
