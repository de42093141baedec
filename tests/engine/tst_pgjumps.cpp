// Jumps through PostgreSQL results on the test server: random tables and
// random queries of a small grammar (joins, WHERE, GROUP BY, ORDER BY with
// ties, DISTINCT, LIMIT, views), each read forward whole, then read again
// from its end, by far jumps and a page at a time backwards from the end, the
// rows compared place by place, every place visited more than once. Batches
// are kept small (a small work_mem), so that the last rows and the jumps are
// read from the server by their place. A query calling no volatile function
// goes back over the query itself; one that calls one, anywhere, keeps its
// rows on the server, and shows the same values on every revisit.
#include "engine/engineerror.h"
#include "engine/postgres/fetchcursor.h"
#include "tests/engine/jumpwalk.h"
#include "tests/engine/pgshop.h"
#include "tests/pgtestserver.h"
#include "tests/support/scriptedcheck.h"

#include <QTest>

#include <random>

namespace {

using jumpwalk::kWindow;
constexpr int kTableRows = 3000;

using Rereading = PgFetchCursor::Rereading;

// A query of the grammar, drawn from random: none calls a volatile function.
QByteArray randomQuery(std::mt19937& random)
{
    const auto pick = [&random](std::initializer_list<const char*> choices) {
        std::uniform_int_distribution<size_t> at(0, choices.size() - 1);
        return QByteArray(choices.begin()[at(random)]);
    };
    const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    const QByteArray from = pick({"j_t1 AS t1", "j_t1 AS t1", "j_t1 AS t1 JOIN j_t2 AS t2 ON t2.k = t1.a",
                                  "j_t1 AS t1 LEFT JOIN j_t2 AS t2 ON t2.k = t1.a", "j_v1 AS t1", "j_vv AS t1",
                                  "(SELECT a, b, c, d FROM j_t1 WHERE a % 2 = 0) AS t1",
                                  "j_t1 AS t1 CROSS JOIN (VALUES (1), (2)) AS u(one)"});
    QByteArray where;
    if (chance(60))
        where = " WHERE " + pick({"t1.a > 20", "t1.a % 3 <> 1", "t1.b LIKE 'n1%'", "t1.c IS NOT NULL",
                                  "t1.c < 0.5 OR t1.a = 7", "abs(t1.a - 50) > 10",
                                  "t1.b IN (SELECT b FROM j_t1 WHERE a = 3)", "j_twice(t1.a) > 40",
                                  "t1.d > now() - interval '1000 days'"});
    QByteArray select;
    QByteArray group;
    bool grouped = false;   // ordered by its first column only
    if (chance(20)) {
        grouped = true;
        select = pick({"t1.a, count(*), sum(t1.c)", "t1.b, max(t1.a)", "t1.a % 7, string_agg(t1.b, ',' ORDER BY t1.b)"});
        group = " GROUP BY 1";
        if (chance(40))
            group += " HAVING count(*) > 1";
    } else {
        select = pick({"*", "t1.a, t1.b", "t1.b, t1.c, t1.a", "t1.a * 2, upper(t1.b), length(t1.b)",
                       "t1.a, coalesce(t1.c, -1)", "t1.a, j_twice(t1.a), t1.d"});
        if (chance(25)) {
            grouped = true;
            select = "DISTINCT " + pick({"t1.a", "t1.a, t1.b", "t1.b", "t1.a % 10, t1.c IS NULL"});
        }
    }
    QByteArray order;
    if (chance(55))
        order = " ORDER BY " + (grouped ? pick({"1", "1 DESC"})
                                        : pick({"1", "t1.a", "t1.a DESC", "t1.b", "t1.a, t1.b DESC", "t1.c", "2 DESC",
                                                "t1.a, t1.c"}));
    QByteArray limit;
    if (chance(20))
        limit = pick({" LIMIT 2500", " LIMIT 50 OFFSET 4", " LIMIT 2000 OFFSET 100"});
    return "SELECT " + select + " FROM " + from + where + group + order + limit;
}

}  // namespace

class tst_pgjumps : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void jumpsShowTheRowsOfReadingForward();
    void queriesWithoutVolatileFunctionsGoBackOverTheQuery_data();
    void queriesWithoutVolatileFunctionsGoBackOverTheQuery();
    void volatileFunctionsKeepTheRows_data();
    void volatileFunctionsKeepTheRows();
    void queryTheServerWillNotViewKeepsTheRows();
    void stopOnTheWayKeepsTheRows_data();
    void stopOnTheWayKeepsTheRows();

private:
    void exec(const QByteArray& sql);
    std::vector<Row> readForward(const QByteArray& sql);
    // Reads sql again by jumps and compares every place with forward; true
    // when every place matched. how: the cursor's way of reading rows again.
    bool compareJumps(const QByteArray& sql, const std::vector<Row>& forward, std::mt19937& random, Rereading& how);

    PgShop m_db;
    ScriptedCheck m_check;
};

void tst_pgjumps::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    // Few distinct values: many ties for every ORDER BY.
    std::mt19937 random(20270103);
    QByteArray rows;
    for (int i = 0; i < kTableRows; ++i) {
        const int a = int(random() % 100);
        const QByteArray b = random() % 9 == 0 ? QByteArray("NULL") : "'n" + QByteArray::number(random() % 40) + "'";
        const QByteArray c = random() % 7 == 0 ? QByteArray("NULL") : QByteArray::number(double(random() % 8) / 8);
        const QByteArray d = "DATE '2026-01-01' + " + QByteArray::number(random() % 30);
        rows += (rows.isEmpty() ? "" : ",") + ("(" + QByteArray::number(a) + "," + b + "," + c + "," + d + ")");
    }
    QCOMPARE(pgtest::exec("shop",
                          "DROP TABLE IF EXISTS j_t1, j_t2, j_guarded CASCADE; DROP SEQUENCE IF EXISTS j_seq;"
                          "DROP FUNCTION IF EXISTS j_twice, j_noisy, j_plus CASCADE;"
                          "CREATE TABLE j_t1(a integer, b text, c double precision, d date);"
                          "INSERT INTO j_t1 VALUES " + rows + ";"
                          "CREATE INDEX j_t1a ON j_t1(a);"
                          "CREATE TABLE j_t2(k integer PRIMARY KEY, e text);"
                          "INSERT INTO j_t2 SELECT i, 'e' || i FROM generate_series(0, 90, 2) AS i;"
                          "CREATE FUNCTION j_twice(integer) RETURNS integer IMMUTABLE LANGUAGE sql AS 'SELECT 2 * $1';"
                          "CREATE FUNCTION j_noisy(integer) RETURNS integer VOLATILE LANGUAGE sql AS 'SELECT $1';"
                          "CREATE FUNCTION j_plus(integer, integer) RETURNS integer VOLATILE LANGUAGE sql AS 'SELECT $1 + $2';"
                          "CREATE OPERATOR #+# (LEFTARG = integer, RIGHTARG = integer, FUNCTION = j_plus);"
                          "CREATE SEQUENCE j_seq;"
                          "CREATE VIEW j_v1 AS SELECT a, b, c, d FROM j_t1 WHERE b IS NOT NULL;"
                          "CREATE VIEW j_vv AS SELECT * FROM j_v1 WHERE a <> 13;"
                          "CREATE VIEW j_vr AS SELECT a, b, random() AS r FROM j_t1;"
                          "CREATE VIEW j_vvr AS SELECT a, r FROM j_vr WHERE a > 5;"
                          "CREATE TABLE j_guarded AS SELECT * FROM j_t1;"
                          "ALTER TABLE j_guarded ENABLE ROW LEVEL SECURITY;"
                          "CREATE POLICY j_mine ON j_guarded USING (a >= 0);"
                          "ANALYZE j_t1, j_t2"),
             QString());
}

void tst_pgjumps::cleanupTestCase()
{
    if (pgtest::missing().isEmpty())
        pgtest::exec("shop", "DROP TABLE IF EXISTS j_t1, j_t2, j_guarded CASCADE; DROP SEQUENCE IF EXISTS j_seq;"
                             "DROP FUNCTION IF EXISTS j_twice, j_noisy, j_plus CASCADE");
}

void tst_pgjumps::init()
{
    m_check.reset();
    m_db.engine.workCheck = &m_check;
    m_db.connect();
    // Batches of a few hundred rows: the rows past them are read by their place.
    exec("SET work_mem = '64kB'");
}

void tst_pgjumps::cleanup()
{
    m_db.close();
}

void tst_pgjumps::exec(const QByteArray& sql)
{
    m_db.statements.push_back(m_db.connection->prepare(sql));
    QVERIFY(m_db.statements.back()->execute() == nullptr);
}

std::vector<Row> tst_pgjumps::readForward(const QByteArray& sql)
{
    auto statement = m_db.connection->prepare(sql);
    return jumpwalk::readForward(*statement->execute());
}

bool tst_pgjumps::compareJumps(const QByteArray& sql, const std::vector<Row>& forward, std::mt19937& random,
                               Rereading& how)
{
    auto statement = m_db.connection->prepare(sql);
    auto cursor = statement->execute();
    auto& pg = dynamic_cast<PgFetchCursor&>(*cursor);
    how = pg.rereading();
    const qint64 total = qint64(forward.size());
    const bool same = jumpwalk::walk(*cursor, forward, random, {40, 10, 4}, [&](qint64) {
        // The rows in between are not sent: the first batches and a block at the end.
        if (how != Rereading::None && total > 2 * PgFetchCursor::kFirstBatchRows
            && (pg.state() != PgFetchCursor::State::EndFound || cursor->rowsReadFromEngine() >= total)) {
            qWarning("the last rows sent %lld rows", cursor->rowsReadFromEngine());
            return false;
        }
        return true;
    });
    if (!same)
        qWarning("in %s", sql.constData());
    return same;
}

// The grammar's queries, each in a transaction of its own, and every third
// inside the user's transaction (the cursor within a savepoint of it).
void tst_pgjumps::jumpsShowTheRowsOfReadingForward()
{
    std::mt19937 random(37);
    int placed = 0;
    int refused = 0;
    for (int i = 0; i < 60; ++i) {
        const QByteArray sql = randomQuery(random);
        const bool users = i % 3 == 2;
        if (users)
            exec("BEGIN");
        std::vector<Row> forward;
        try {
            forward = readForward(sql);
        } catch (const EDatabaseError& e) {
            qWarning("%s: %s", sql.constData(), qPrintable(e.Message()));
            ++refused;
            if (users)
                exec("ROLLBACK");
            continue;
        }
        QVERIFY2(forward == readForward(sql), sql.constData());   // the query repeats at all
        Rereading how = Rereading::None;
        QVERIFY(compareJumps(sql, forward, random, how));
        QVERIFY2(how == Rereading::Remade, sql.constData());
        if (users) {
            QCOMPARE(pgtest::value("shop", "SELECT 1"), QStringLiteral("1"));
            exec("COMMIT");
        }
        if (forward.size() > 2000)
            ++placed;
    }
    qInfo("%d large results; %d queries refused by the server", placed, refused);
    QCOMPARE(refused, 0);
    QVERIFY(placed >= 15);
}

void tst_pgjumps::queriesWithoutVolatileFunctionsGoBackOverTheQuery_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("users");   // inside the user's transaction, whose now() reading forward shows too
    QTest::newRow("table") << QByteArray("SELECT * FROM j_t1") << false;
    QTest::newRow("ties") << QByteArray("SELECT * FROM j_t1 ORDER BY a") << false;
    QTest::newRow("join") << QByteArray("SELECT j_t1.*, j_t2.e FROM j_t1 LEFT JOIN j_t2 ON j_t2.k = j_t1.a") << false;
    QTest::newRow("view of a view") << QByteArray("SELECT * FROM j_vv") << false;
    QTest::newRow("names repeated") << QByteArray("SELECT a, a, 1, 1 FROM j_t1") << false;
    QTest::newRow("immutable function of the user's") << QByteArray("SELECT j_twice(a) FROM j_t1") << false;
    QTest::newRow("stable functions") << QByteArray("SELECT a, now(), current_date - d FROM j_t1") << true;
    QTest::newRow("operators") << QByteArray("SELECT a + 1, b || 'x' FROM j_t1 WHERE a <> 3") << false;
    QTest::newRow("WITH") << QByteArray("WITH w AS (SELECT a, b FROM j_t1) SELECT * FROM w ORDER BY b") << false;
    QTest::newRow("set-returning function") << QByteArray("SELECT * FROM generate_series(1, 5000) AS n") << false;
    QTest::newRow("in the user's transaction") << QByteArray("SELECT b, a FROM j_t1 ORDER BY b DESC") << true;
}

void tst_pgjumps::queriesWithoutVolatileFunctionsGoBackOverTheQuery()
{
    QFETCH(QByteArray, sql);
    QFETCH(bool, users);
    if (users)
        exec("BEGIN");
    std::mt19937 random(1);
    const std::vector<Row> forward = readForward(sql);
    QVERIFY(forward.size() > 2000);
    Rereading how = Rereading::None;
    QVERIFY(compareJumps(sql, forward, random, how));
    QCOMPARE(how, Rereading::Remade);
    if (users)
        exec("COMMIT");
}

// Also a table with row security, whose policies the server's record of the
// query does not hold.
void tst_pgjumps::volatileFunctionsKeepTheRows_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("random()") << QByteArray("SELECT a, random() FROM j_t1");
    QTest::newRow("random() in WHERE") << QByteArray("SELECT * FROM j_t1 WHERE random() < 0.5");
    QTest::newRow("random() in ORDER BY") << QByteArray("SELECT a FROM j_t1 ORDER BY random()");
    QTest::newRow("nextval") << QByteArray("SELECT a, nextval('j_seq') FROM j_t1");
    QTest::newRow("clock_timestamp()") << QByteArray("SELECT a, clock_timestamp() FROM j_t1");
    QTest::newRow("the user's volatile function") << QByteArray("SELECT j_noisy(a) FROM j_t1");
    QTest::newRow("operator over a volatile function") << QByteArray("SELECT a #+# 1 FROM j_t1");
    QTest::newRow("in a subquery") << QByteArray("SELECT a FROM j_t1 WHERE a > (SELECT random() * 10)");
    QTest::newRow("in a view") << QByteArray("SELECT * FROM j_vr");
    QTest::newRow("in a view under a view") << QByteArray("SELECT * FROM j_vvr");
    QTest::newRow("in WITH") << QByteArray("WITH w AS (SELECT a, random() AS r FROM j_t1) SELECT * FROM w");
    QTest::newRow("a table with row security") << QByteArray("SELECT * FROM j_guarded");
}

// The server keeps the rows: each row's values are those it showed first,
// at every place, however it is reached.
void tst_pgjumps::volatileFunctionsKeepTheRows()
{
    QFETCH(QByteArray, sql);
    auto statement = m_db.connection->prepare(sql);
    auto cursor = statement->execute();
    QCOMPARE(dynamic_cast<PgFetchCursor&>(*cursor).rereading(), Rereading::Kept);
    std::vector<Row> first;
    QCOMPARE(cursor->fetch(0, 300, first), 300);
    std::vector<Row> last;
    const qint64 lastFirst = cursor->fetchLast(kWindow, last);
    QVERIFY(lastFirst > 1000);
    QVERIFY(cursor->rowsReadFromEngine() < lastFirst);
    for (const qint64 place : {lastFirst / 2, qint64(100), lastFirst - 500, lastFirst / 2, lastFirst}) {
        std::vector<Row> once;
        std::vector<Row> again;
        QCOMPARE(cursor->fetch(place, kWindow, once), kWindow);
        std::vector<Row> other;
        QCOMPARE(cursor->fetch(place > 600 ? place - 600 : place + 600, kWindow, other), kWindow);
        QCOMPARE(cursor->fetch(place, kWindow, again), kWindow);
        QVERIFY(once == again);
        if (place == lastFirst)
            QVERIFY(once == last);
        if (place < 300)
            QVERIFY(std::equal(once.begin(), once.end(), first.begin() + place));
    }
}

// In a read-only transaction the server makes no temporary view: the rows
// are kept by the server, the same as reading forward, and the user's
// transaction goes on as it was.
void tst_pgjumps::queryTheServerWillNotViewKeepsTheRows()
{
    const QByteArray sql = "SELECT * FROM j_t1 ORDER BY a";
    const std::vector<Row> forward = readForward(sql);
    exec("BEGIN READ ONLY");
    std::mt19937 random(5);
    Rereading how = Rereading::None;
    QVERIFY(compareJumps(sql, forward, random, how));
    QCOMPARE(how, Rereading::Kept);
    auto statement = m_db.connection->prepare("SELECT count(*) FROM pg_catalog.pg_class WHERE relname = 'velmora_probe'");
    auto cursor = statement->execute();
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 1, rows), 1);
    QCOMPARE(rows.at(0).at(0).integer, qint64(0));
    cursor.reset();
    statement.reset();
    exec("COMMIT");
}

void tst_pgjumps::stopOnTheWayKeepsTheRows_data()
{
    QTest::addColumn<int>("ask");
    for (const int ask : {1, 2, 3, 5, 8, 13})
        QTest::addRow("question %d", ask) << ask;
}

// Esc at a question of Ctrl+End over the query itself (the moves to the end,
// back to the start and forward again, the block read), then of a jump back:
// the next reads show the rows of reading forward. (Where the questions fall
// depends on the link's waits; the stop sweep stops at every one in turn.)
void tst_pgjumps::stopOnTheWayKeepsTheRows()
{
    QFETCH(int, ask);
    const QByteArray sql = "SELECT x.a, x.b, y.n FROM j_t1 AS x CROSS JOIN generate_series(1, 20) AS y(n) ORDER BY x.a";
    const std::vector<Row> forward = readForward(sql);
    const qint64 total = qint64(forward.size());
    auto statement = m_db.connection->prepare(sql);
    auto cursor = statement->execute();
    QCOMPARE(dynamic_cast<PgFetchCursor&>(*cursor).rereading(), Rereading::Remade);
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, kWindow, rows), kWindow);
    const auto same = [&](qint64 first, const std::vector<Row>& got) {
        return got == std::vector<Row>(forward.begin() + first, forward.begin() + std::min(total, first + kWindow));
    };
    for (const qint64 place : {qint64(-1), total / 3}) {
        m_check.stopAtAsk(ask);
        rows.clear();
        bool stopped = false;
        try {
            if (place < 0)
                cursor->fetchLast(kWindow, rows);
            else
                cursor->fetch(place, kWindow, rows);
        } catch (const EStopped&) {
            stopped = true;
        }
        m_check.reset();
        if (!stopped)
            QVERIFY(same(place < 0 ? total - kWindow : place, rows));
        rows.clear();
        QCOMPARE(cursor->fetchLast(kWindow, rows), total - kWindow);
        QVERIFY(same(total - kWindow, rows));
        rows.clear();
        QCOMPARE(cursor->fetch(total / 3, kWindow, rows), kWindow);
        QVERIFY(same(total / 3, rows));
        rows.clear();
        QCOMPARE(cursor->fetch(total - 3 * kWindow, kWindow, rows), kWindow);
        QVERIFY(same(total - 3 * kWindow, rows));
    }
}

QTEST_GUILESS_MAIN(tst_pgjumps)
#include "tst_pgjumps.moc"
