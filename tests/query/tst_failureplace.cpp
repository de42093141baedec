// A failure whose place the engine names ends with the line and column of
// that place in the editor's lines, through the real session on SQLite and
// the throwaway PostgreSQL and MariaDB servers; the engine's own texts stay
// above it as they stand.
#include "engine/router/engines.h"
#include "query/query.h"
#include "query/session.h"
#include "query/silentuser.h"
#include "runfixture.h"
#include "tests/engine/mariadb/mariashop.h"
#include "tests/pgtestserver.h"
#include "tests/sqlitefile.h"
#include "core/codepage.h"

#include <QTest>

namespace {

// The session's prompts end here, so no dialog opens and a statement naming a server alias
// connects unattended.
class Logins : public SilentSessionUser {
public:
    bool askLogin(const QString& alias, DatabaseLogin& login) override
    {
        // MariaDB's alias is the one told apart. Any other alias asked about, such as velmora_shop
        // or velmora_legacy in the rows below, gets the PostgreSQL login, so an alias on a further
        // server needs its own branch here.
        const DatabaseLogin given = alias == u"velmora_maria" ? mariatest::login() : pgtest::login();
        // Building from pointer and length copies the bytes, so login keeps its own text after the
        // local given is gone.
        login.user = QByteArray(given.user.constData(), given.user.size());
        login.password = QByteArray(given.password.constData(), given.password.size());
        return true;
    }
};

const QByteArray kCast = ": the \"::\" written here was sent as one \":\", as two colons always are; write "
                         "CAST(x AS type) for a cast";

}  // namespace

class tst_failureplace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void place_data();
    void place();
    void noPlaceNoLine();

private:
    // Holds the SQLite database of one test row and is the current folder meanwhile, so it has to
    // outlive both the query and the session.
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_previousFolder;
    Logins m_logins;
    std::unique_ptr<TQuery> m_query;
};

// Runs once, for what lasts across the rows: the tables on the two servers. The SQLite table is
// made anew in init(). A failure here keeps the test functions from running, so a server that is
// missing is reported once with its reason, not as a wrong place in row after row.
void tst_failureplace::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    if (!mariatest::missing().isEmpty())
        QFAIL(qPrintable(mariatest::missing()));
    // The servers can still hold the table from an earlier run, hence the DROP first. exec() gives
    // back an error text, and an empty one means success.
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS placed; CREATE TABLE placed(id int, total numeric);"),
             QString());
    MariaShop shop;
    shop.connect();
    shop.select("DROP TABLE IF EXISTS placed");
    shop.select("CREATE TABLE placed(a INT, b TEXT)");
}

// Runs before each data row. The folder must be current and velmora.db must exist before the
// session is made, because statements without an alias look for table t there.
void tst_failureplace::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_work->path());
    QCOMPARE(sqlitefile::exec(m_work->filePath(QStringLiteral("velmora.db")), "CREATE TABLE t(a, b)"), QString());
    // The query made below works through the default session, so the session is replaced first.
    // One Logins object fills all three of the user roles the session takes.
    ReplaceDefaultSession(
        std::make_unique<TSession>(makeStandardEngine(), makeServerEngine(), m_logins, m_logins, m_logins));
    m_query = std::make_unique<TQuery>(nullptr);
    m_query->setObjectName(QStringLiteral("Query1"));
}

// Undoes init() backwards: the query goes before the session it uses, and the process leaves the
// folder before the folder is deleted, since some systems refuse to delete a current folder.
void tst_failureplace::cleanup()
{
    m_query.reset();
    ReplaceDefaultSession(nullptr);
    QDir::setCurrent(m_previousFolder);
    m_work.reset();
}

// Lines and columns count from 1, in characters as typed. In the first row the last line is "GROUP
// x": five letters and a space come before the x, so it stands in column 7.
void tst_failureplace::place_data()
{
    QTest::addColumn<QByteArray>("statement");   // the editor's lines, joined by "\n"
    QTest::addColumn<QString>("engineText");     // how the engine's own message begins
    QTest::addColumn<QString>("placeLine");      // the message's last line

    // Used to say only: near "x": syntax error.
    QTest::newRow("sqlite, line 5 of 5") << QByteArray("SELECT a,\n  b\nFROM t\nWHERE a = 1\nGROUP x")
                                         << QStringLiteral("SQL logic error") << QStringLiteral("Line 5, column 7");
    // The marker counts as written, whatever the engine receives for it: ":p" fills columns 8 and
    // 9, the comma 10, the space 11, and nosuch begins at 12.
    QTest::newRow("sqlite, after a marker") << QByteArray("SELECT :p, nosuch FROM t")
                                            << QStringLiteral("SQL logic error") << QStringLiteral("Line 1, column 12");
    // The place is the first of the two colons: "SELECT " takes seven columns, a is the eighth,
    // the colon the ninth.
    QTest::newRow("sqlite, '::'") << QByteArray("SELECT a::int FROM t") << QStringLiteral("SQL logic error")
                                  << QStringLiteral("Line 1, column 9") + kCast;
    // Characters of two bytes in the UTF-8 the engines are sent count one each.
    QTest::newRow("sqlite, Cyrillic before") << codepage::fromUnicode(u"SELECT 'ёжик' AS н, nosuch FROM t")
                                             << QStringLiteral("SQL logic error") << QStringLiteral("Line 1, column 21");
    // A tab is one column, not a jump to a tab stop. The tab and 5000 spaces fill columns 1 to
    // 5001, and the second "=" is the 18th character after them: 5019.
    QTest::newRow("sqlite, a tab and a long line")
        << QByteArray("SELECT 1\n\t" + QByteArray(5000, ' ') + "FROM t WHERE a = = 2")
        << QStringLiteral("SQL logic error") << QStringLiteral("Line 2, column 5019");

    // Used to say "syntax error at or near ":"", of a ":" the user never wrote.
    QTest::newRow("postgres, '::'") << QByteArray(R"(SELECT total::int FROM ":velmora_shop:placed")")
                                    << QStringLiteral("syntax error at or near \":\"")
                                    << QStringLiteral("Line 1, column 13") + kCast;
    // The place is the start of the whole name b.nosuch, column 14, not of nosuch at 16. Two
    // quoted alias names on the line above must not shift it.
    QTest::newRow("postgres, after alias names")
        << QByteArray("SELECT 1\nFROM \":velmora_shop:placed\" AS a, \":velmora_shop:placed\" AS b\n"
                      "WHERE a.id = b.nosuch")
        << QStringLiteral("column b.nosuch does not exist") << QStringLiteral("Line 3, column 14");
    QTest::newRow("postgres, after a marker")
        << QByteArray("SELECT :p, nosuch FROM \":velmora_shop:placed\"")
        << QStringLiteral("column \"nosuch\" does not exist") << QStringLiteral("Line 1, column 12");
    // The five Cyrillic letters before nosuch take ten bytes in UTF-8, so a count of bytes would
    // give column 26 instead of 21.
    QTest::newRow("postgres, Cyrillic before")
        << codepage::fromUnicode(u"SELECT 'ёжик' AS н, nosuch FROM \":velmora_shop:placed\"")
        << QStringLiteral("column \"nosuch\" does not exist") << QStringLiteral("Line 1, column 21");
    // Sent in LATIN1, where the server counts one byte a character.
    QTest::newRow("postgres, another client encoding")
        << codepage::fromUnicode(u"SELECT '§§' AS x, nosuch FROM \":velmora_legacy:pg_class\"")
        << QStringLiteral("column \"nosuch\" does not exist") << QStringLiteral("Line 1, column 19");
    QTest::newRow("postgres, line 3") << QByteArray("SELECT id\nFROM \":velmora_shop:placed\"\nGROUP x")
                                      << QStringLiteral("syntax error at or near \"x\"")
                                      << QStringLiteral("Line 3, column 7");
    // Found as the statement runs, not as it is prepared.
    QTest::newRow("postgres, a type CREATE TABLE names")
        << QByteArray(R"(CREATE TABLE ":velmora_shop:made" (a nosuchtype))")
        << QStringLiteral("type \"nosuchtype\" does not exist") << QStringLiteral("Line 1, column 38");
    // The place may lie one past the last character: WHERE ends in column 43, and the missing
    // condition is reported at 44.
    QTest::newRow("postgres, end of the text") << QByteArray("SELECT id FROM \":velmora_shop:placed\" WHERE")
                                               << QStringLiteral("syntax error at end of input")
                                               << QStringLiteral("Line 1, column 44");

    // MariaDB's syntax error quotes the rest of the statement and names a line, but no column. The
    // column has to be found from where that rest begins, which is what the rows below try in
    // different ways.
    const QString maria = QStringLiteral("You have an error in your SQL syntax");
    QTest::newRow("mariadb, line 3") << QByteArray("SELECT a\nFROM \":velmora_maria:placed\"\nGROUP x") << maria
                                     << QStringLiteral("Line 3, column 7");
    // The quoted name counts at its typed length of 23 characters, quotes and alias included,
    // which puts the second "=" in column 49.
    QTest::newRow("mariadb, after an alias name")
        << QByteArray(R"(SELECT a FROM ":velmora_maria:placed" WHERE a = = 1)") << maria
        << QStringLiteral("Line 1, column 49");
    QTest::newRow("mariadb, Cyrillic before")
        << codepage::fromUnicode(u"SELECT 'ёжик' AS н, a FROM \":velmora_maria:placed\" WHERE a = = 1") << maria
        << QStringLiteral("Line 1, column 62");
    QTest::newRow("mariadb, '::'") << QByteArray(R"(SELECT a::int FROM ":velmora_maria:placed")") << maria
                                   << QStringLiteral("Line 1, column 9") + kCast;
    // The server quotes the text from the place on, cut after 80 characters.
    QTest::newRow("mariadb, a long rest") << QByteArray("SELECT a FROM \":velmora_maria:placed\"\nWHERE a = = 1 AND b = '"
                                                        + QByteArray(100, 'x') + "'")
                                          << maria << QStringLiteral("Line 2, column 11");
    // The rest "= 1" stands earlier in the line too, in a string.
    QTest::newRow("mariadb, a rest found twice")
        << QByteArray(R"(SELECT a FROM ":velmora_maria:placed" WHERE b = '= 1' AND a = = 1)") << maria
        << QStringLiteral("Line 1, column 63");
}

void tst_failureplace::place()
{
    QFETCH(QByteArray, statement);
    QFETCH(QString, engineText);
    QFETCH(QString, placeLine);
    const QString outcome = run(*m_query, statement.split('\n'));
    const QStringList lines = outcome.split(QStringLiteral("\r\n"));
    QVERIFY2(lines.front().startsWith(QStringLiteral("EDBEngineError: ") + engineText), qPrintable(outcome));
    QCOMPARE(lines.back(), placeLine);
    // The place line comes once, after the engine's texts.
    QCOMPARE(outcome.count(QStringLiteral("Line ")), 1);
}

// One statement for each engine: a division by zero met while running, an unknown table in SQLite,
// and an unknown column in MariaDB, whose message quotes no rest of the statement.
void tst_failureplace::noPlaceNoLine()
{
    // Failures without a place end as the engine's texts end.
    for (const QByteArray& statement : {QByteArray(R"(SELECT 1/0 FROM ":velmora_shop:placed")"),
                                        QByteArray("SELECT * FROM nosuchtable"),
                                        QByteArray(R"(SELECT nosuch FROM ":velmora_maria:placed")")}) {
        const QString outcome = run(*m_query, {statement});
        // Checked first, since a statement that did not fail would also lack a place line and pass
        // the next check.
        QVERIFY2(outcome.startsWith(QStringLiteral("EDBEngineError: ")), qPrintable(outcome));
        QVERIFY2(!outcome.contains(QStringLiteral("Line ")), qPrintable(outcome));
    }
}

// No window or clipboard is needed, so a core application is enough.
QTEST_GUILESS_MAIN(tst_failureplace)
#include "tst_failureplace.moc"
