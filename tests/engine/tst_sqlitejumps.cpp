// Jumps through SQLite results: random tables and random queries of a small
// grammar (joins, WHERE, GROUP BY, ORDER BY with ties, DISTINCT, LIMIT,
// views), each read forward whole, then read again from its end, by far
// jumps and a page at a time backwards from the end, the rows compared place
// by place, every place visited more than once. A query calling a function
// that does not repeat is stepped forward, never read by position; a stop
// while the rows are counted leaves the result readable.
#include "engine/engineerror.h"
#include "engine/sqlite/cursor.h"
#include "engine/sqlite/engine.h"
#include "tests/engine/jumpwalk.h"
#include "tests/sqlitefile.h"
#include "tests/support/scriptedcheck.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {

using jumpwalk::kWindow;
constexpr int kTableRows = 12000;   // far beyond what is stepped to for a jump

// A query of the grammar, drawn from random.
QByteArray randomQuery(std::mt19937& random)
{
    const auto pick = [&random](std::initializer_list<const char*> choices) {
        std::uniform_int_distribution<size_t> at(0, choices.size() - 1);
        return QByteArray(choices.begin()[at(random)]);
    };
    const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    const QByteArray from = pick({"t1", "t1", "t1 JOIN t2 ON t2.k = t1.a", "t1 LEFT JOIN t2 ON t2.k = t1.a",
                                  "v1 AS t1", "(SELECT a, b, c FROM t1 WHERE a % 2 = 0) AS t1",
                                  "t1 CROSS JOIN (SELECT 1 AS one UNION ALL SELECT 2) AS u"});
    QByteArray where;
    if (chance(60))
        where = " WHERE " + pick({"t1.a > 20", "t1.a % 3 <> 1", "t1.b LIKE 'n1%'", "t1.c IS NOT NULL",
                                  "t1.c < 0.5 OR t1.a = 7", "abs(t1.a - 50) > 10", "t1.b IN (SELECT b FROM t1 WHERE a = 3)"});
    QByteArray select;
    QByteArray group;
    if (chance(20)) {
        select = pick({"t1.a, count(*), total(t1.c)", "t1.b, max(t1.a)", "t1.a % 7, group_concat(t1.a)"});
        group = " GROUP BY 1";
        if (chance(40))
            group += " HAVING count(*) > 1";
    } else {
        select = pick({"*", "t1.a, t1.b", "t1.b, t1.c, t1.a", "t1.a * 2, upper(t1.b), length(t1.b)",
                       "t1.a, coalesce(t1.c, -1)"});
        if (chance(25))
            select = "DISTINCT " + pick({"t1.a", "t1.a, t1.b", "t1.b", "t1.a % 10, t1.c IS NULL"});
    }
    QByteArray order;
    if (chance(55))
        order = " ORDER BY " + pick({"1", "t1.a", "t1.a DESC", "t1.b", "t1.a, t1.b DESC", "t1.c", "2 DESC", "t1.a, t1.c"});
    QByteArray limit;
    if (chance(20))
        limit = pick({" LIMIT 9000", " LIMIT 50 OFFSET 4", " LIMIT 7000 OFFSET 100"});
    return "SELECT " + select + " FROM " + from + where + group + order + limit;
}

}  // namespace

class tst_sqlitejumps : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void jumpsShowTheRowsOfReadingForward();
    void readsOfARepeatingQueryAreByPosition_data();
    void readsOfARepeatingQueryAreByPosition();
    void functionsThatDoNotRepeatStepForward_data();
    void functionsThatDoNotRepeatStepForward();
    void stopWhileCountingKeepsTheResult_data();
    void stopWhileCountingKeepsTheResult();
    void stopWhileReadingByPositionKeepsTheResult();
    void stopAtTheFirstJumpDecidesAgain();
    void longValuesReadByPositionStayBounded();
    void changeOnTheConnectionStepsForward();

private:
    void exec(const QByteArray& sql);
    std::vector<Row> readForward(const QByteArray& sql);
    // Reads sql again by jumps and compares every place with forward; true
    // when every place matched. byPosition: whether the cursor read by position.
    bool compareJumps(const QByteArray& sql, const std::vector<Row>& forward, std::mt19937& random, bool& byPosition);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_previous;
    ScriptedCheck m_check;
    SqliteEngine m_engine;
    std::unique_ptr<Connection> m_connection;
};

void tst_sqlitejumps::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_previous = QDir::currentPath();
    QDir::setCurrent(m_folder->path());
    m_check.reset();
    m_engine.workCheck = &m_check;
    m_engine.start();
    m_connection = m_engine.connectStandard();
    // Few distinct values: many ties for every ORDER BY.
    std::mt19937 random(20270103);
    QByteArray rows;
    for (int i = 0; i < kTableRows; ++i) {
        const int a = int(random() % 100);
        const QByteArray b = random() % 9 == 0 ? QByteArray("NULL") : "'n" + QByteArray::number(random() % 40) + "'";
        const QByteArray c = random() % 7 == 0 ? QByteArray("NULL") : QByteArray::number(double(random() % 8) / 8);
        rows += (rows.isEmpty() ? "" : ",") + ("(" + QByteArray::number(a) + "," + b + "," + c + ")");
    }
    exec("CREATE TABLE t1(a INTEGER, b TEXT, c REAL); INSERT INTO t1 VALUES " + rows + ";"
         "CREATE INDEX t1a ON t1(a);"
         "CREATE TABLE t2(k INTEGER PRIMARY KEY, d TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 2 FROM n WHERE i < 90) "
         "INSERT INTO t2 SELECT i, 'd' || i FROM n;"
         "CREATE VIEW v1 AS SELECT a, b, c FROM t1 WHERE b IS NOT NULL;"
         "CREATE VIEW vr AS SELECT a, b, random() AS r FROM t1;");
}

void tst_sqlitejumps::cleanup()
{
    m_connection.reset();
    m_engine.shutdown();
    QDir::setCurrent(m_previous);
    m_folder.reset();
}

void tst_sqlitejumps::exec(const QByteArray& sql)
{
    QCOMPARE(sqlitefile::exec(QStringLiteral("velmora.db"), sql), QString());
}

std::vector<Row> tst_sqlitejumps::readForward(const QByteArray& sql)
{
    auto statement = m_connection->prepare(sql);
    return jumpwalk::readForward(*statement->execute());
}

bool tst_sqlitejumps::compareJumps(const QByteArray& sql, const std::vector<Row>& forward, std::mt19937& random,
                                   bool& byPosition)
{
    auto statement = m_connection->prepare(sql);
    auto cursor = statement->execute();
    auto& sqlite = dynamic_cast<SqliteCursor&>(*cursor);
    const bool same = jumpwalk::walk(*cursor, forward, random, {70, 12, 6}, [&](qint64 lastFirst) {
        byPosition = sqlite.readsByPosition();
        // The rows in between are not made (a short result is stepped through).
        if (byPosition && lastFirst > 1 + SqliteCursor::kNearRows
            && cursor->rowsReadFromEngine() > 1 + 2 * SqliteCursor::kBlockRows) {
            qWarning("the last rows made %lld rows", cursor->rowsReadFromEngine());
            return false;
        }
        return true;
    });
    if (!same)
        qWarning("in %s", sql.constData());
    return same;
}

void tst_sqlitejumps::jumpsShowTheRowsOfReadingForward()
{
    std::mt19937 random(37);
    int byPosition = 0;
    int large = 0;
    int refused = 0;
    for (int i = 0; i < 120; ++i) {
        const QByteArray sql = randomQuery(random);
        std::vector<Row> forward;
        try {
            forward = readForward(sql);
        } catch (const EDatabaseError& e) {
            qWarning("%s: %s", sql.constData(), qPrintable(e.Message()));
            ++refused;
            continue;
        }
        QVERIFY2(forward == readForward(sql), sql.constData());   // the query repeats at all
        bool positional = false;
        QVERIFY(compareJumps(sql, forward, random, positional));
        if (forward.size() > size_t(SqliteCursor::kNearRows + kWindow)) {
            ++large;
            byPosition += positional ? 1 : 0;
        }
    }
    qInfo("%d of %d large results read by position; %d queries refused by SQLite", byPosition, large, refused);
    QVERIFY(refused < 10);
    // The grammar's queries mostly qualify: the jumps were made by position.
    QVERIFY(large >= 40);
    QVERIFY(byPosition * 2 >= large);
}

void tst_sqlitejumps::readsOfARepeatingQueryAreByPosition_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("table") << QByteArray("SELECT * FROM t1");
    QTest::newRow("where") << QByteArray("SELECT a, b FROM t1 WHERE c IS NOT NULL");
    QTest::newRow("indexed order, ties") << QByteArray("SELECT * FROM t1 ORDER BY a");
    QTest::newRow("join") << QByteArray("SELECT t1.*, t2.d FROM t1 JOIN t2 ON t2.k = t1.a");
    QTest::newRow("view") << QByteArray("SELECT * FROM v1");
    QTest::newRow("deterministic functions") << QByteArray("SELECT abs(a - 50), upper(b), round(c, 1) FROM t1");
    QTest::newRow("trailing comment") << QByteArray("SELECT * FROM t1 -- all of it");
    QTest::newRow("semicolon") << QByteArray("SELECT * FROM t1;");
}

void tst_sqlitejumps::readsOfARepeatingQueryAreByPosition()
{
    QFETCH(QByteArray, sql);
    std::mt19937 random(1);
    const std::vector<Row> forward = readForward(sql);
    QVERIFY(forward.size() > size_t(SqliteCursor::kNearRows));
    bool byPosition = false;
    QVERIFY(compareJumps(sql, forward, random, byPosition));
    QVERIFY(byPosition);
}

void tst_sqlitejumps::functionsThatDoNotRepeatStepForward_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("random()") << QByteArray("SELECT a, random() FROM t1");
    QTest::newRow("random() in WHERE") << QByteArray("SELECT * FROM t1 WHERE random() % 2 = 0");
    QTest::newRow("randomblob()") << QByteArray("SELECT a, randomblob(4) FROM t1");
    QTest::newRow("changes()") << QByteArray("SELECT a, changes() FROM t1");
    QTest::newRow("total_changes()") << QByteArray("SELECT a, total_changes() FROM t1");
    QTest::newRow("last_insert_rowid()") << QByteArray("SELECT a, last_insert_rowid() FROM t1");
    QTest::newRow("date('now')") << QByteArray("SELECT a, date('now') FROM t1");
    QTest::newRow("strftime of now") << QByteArray("SELECT a, strftime('%s', 'now') FROM t1");
    QTest::newRow("julianday of a value") << QByteArray("SELECT a, julianday(b) FROM t1");
    QTest::newRow("current_timestamp") << QByteArray("SELECT a, current_timestamp FROM t1");
    QTest::newRow("upper case name") << QByteArray("SELECT a, RANDOM() FROM t1");
    QTest::newRow("inside a view") << QByteArray("SELECT * FROM vr");
    QTest::newRow("unindexed order, ties") << QByteArray("SELECT * FROM t1 ORDER BY b");
    QTest::newRow("own limit") << QByteArray("SELECT * FROM t1 LIMIT 9000");
}

// These take the forward path: the last rows are stepped to, every row kept.
void tst_sqlitejumps::functionsThatDoNotRepeatStepForward()
{
    QFETCH(QByteArray, sql);
    auto statement = m_connection->prepare(sql);
    auto cursor = statement->execute();
    std::vector<Row> rows;
    const qint64 first = cursor->fetchLast(kWindow, rows);
    QCOMPARE(rows.size(), size_t(kWindow));
    QVERIFY(first > SqliteCursor::kNearRows + 1);
    QVERIFY(!dynamic_cast<SqliteCursor&>(*cursor).readsByPosition());
    QCOMPARE(cursor->rowsReadFromEngine(), first + kWindow);
    rows.clear();
    QCOMPARE(cursor->fetch(first / 2, kWindow, rows), kWindow);
    QCOMPARE(cursor->rowsReadFromEngine(), first + kWindow);
}

void tst_sqlitejumps::stopWhileCountingKeepsTheResult_data()
{
    QTest::addColumn<int>("ask");
    QTest::newRow("first question") << 1;
    QTest::newRow("third question") << 3;
}

// Esc while the rows are counted: the count stops at the question, the rows
// read stay, and the next Ctrl+End counts again and shows the last rows.
void tst_sqlitejumps::stopWhileCountingKeepsTheResult()
{
    QFETCH(int, ask);
    // Enough rows to count that the count asks more than a few questions.
    const QByteArray sql = "SELECT x.a, y.a FROM t1 AS x CROSS JOIN (SELECT a FROM t1 LIMIT 40) AS y WHERE x.b IS NOT NULL";
    const std::vector<Row> forward = readForward(sql);
    QVERIFY(forward.size() > 100000);
    auto statement = m_connection->prepare(sql);
    auto cursor = statement->execute();
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, kWindow, rows), kWindow);
    rows.clear();
    // A far jump settles that the query is read by position; it counts nothing.
    QCOMPARE(cursor->fetch(90000, kWindow, rows), kWindow);
    QVERIFY(dynamic_cast<SqliteCursor&>(*cursor).readsByPosition());
    QVERIFY(rows == std::vector<Row>(forward.begin() + 90000, forward.begin() + 90000 + kWindow));

    m_check.stopAtAsk(ask);
    const qint64 asksBefore = m_check.asks();
    rows.clear();
    QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetchLast(kWindow, rows));
    QCOMPARE(m_check.asks() - asksBefore, qint64(ask));
    QCOMPARE(m_check.lastStage(), WorkStage::Running);

    m_check.reset();
    rows.clear();
    QCOMPARE(cursor->fetch(5, kWindow, rows), kWindow);
    QVERIFY(rows == std::vector<Row>(forward.begin() + 5, forward.begin() + 5 + kWindow));
    rows.clear();
    const qint64 first = cursor->fetchLast(kWindow, rows);
    QCOMPARE(first, qint64(forward.size()) - kWindow);
    QVERIFY(rows == std::vector<Row>(forward.end() - kWindow, forward.end()));
    QVERIFY(dynamic_cast<SqliteCursor&>(*cursor).readsByPosition());
}

// Esc while rows are read by position: the read stops at the question, and
// the same rows come at the next read.
void tst_sqlitejumps::stopWhileReadingByPositionKeepsTheResult()
{
    const QByteArray sql = "SELECT x.a, y.a FROM t1 AS x CROSS JOIN (SELECT a FROM t1 LIMIT 40) AS y";
    const std::vector<Row> forward = readForward(sql);
    auto statement = m_connection->prepare(sql);
    auto cursor = statement->execute();
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(90000, kWindow, rows), kWindow);
    QVERIFY(dynamic_cast<SqliteCursor&>(*cursor).readsByPosition());

    m_check.stopAtAsk(2);
    rows.clear();
    QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetch(400000, kWindow, rows));
    QCOMPARE(m_check.lastStage(), WorkStage::Running);
    m_check.reset();
    for (const qint64 first : {qint64(400000), qint64(90000), qint64(forward.size()) - 7}) {
        rows.clear();
        cursor->fetch(first, kWindow, rows);
        const auto end = std::min(forward.end(), forward.begin() + first + kWindow);
        QVERIFY(rows == std::vector<Row>(forward.begin() + first, end));
    }
    QVERIFY(cursor->rowsReadFromEngine() < 5 * SqliteCursor::kBlockRows);
}

// Esc at the first far jump, while it may still be settling whether the
// query is read by position: the next jump settles it, and finds its rows.
void tst_sqlitejumps::stopAtTheFirstJumpDecidesAgain()
{
    const QByteArray sql = "SELECT abs(x.a - 50), upper(x.b), y.a FROM t1 AS x CROSS JOIN (SELECT a FROM t1 LIMIT 30) AS y";
    const std::vector<Row> forward = readForward(sql);
    auto statement = m_connection->prepare(sql);
    auto cursor = statement->execute();
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, kWindow, rows), kWindow);
    m_check.stopAtAsk(1);
    rows.clear();
    QVERIFY_THROWS_EXCEPTION(EStopped, cursor->fetch(300000, kWindow, rows));
    // The function list SQLite was asked for takes more than one question:
    // the stop came before it was settled.
    QVERIFY(!dynamic_cast<SqliteCursor&>(*cursor).readsByPosition());
    m_check.reset();
    rows.clear();
    QCOMPARE(cursor->fetch(300000, kWindow, rows), kWindow);
    QVERIFY(dynamic_cast<SqliteCursor&>(*cursor).readsByPosition());
    QVERIFY(rows == std::vector<Row>(forward.begin() + 300000, forward.begin() + 300000 + kWindow));
    QVERIFY(cursor->rowsReadFromEngine() < 2 * SqliteCursor::kBlockRows + kWindow);
}

// Rows of long values read by position: a block holds what fits the
// memory kept, from as near the rows wanted as it takes, and those rows
// whatever their size.
void tst_sqlitejumps::longValuesReadByPositionStayBounded()
{
    exec("CREATE TABLE long(id INTEGER PRIMARY KEY, v TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5200) "
         "INSERT INTO long SELECT i, printf('%d %.*c', i, 40000, 'x') FROM n;");
    const QByteArray sql = "SELECT * FROM long";
    auto statement = m_connection->prepare(sql);
    auto cursor = statement->execute();
    std::vector<Row> rows;
    const auto startsWith = [&rows](int row, int id) {
        return rows.at(size_t(row)).at(0).integer == id
               && rows.at(size_t(row)).at(1).bytes.startsWith(QByteArray::number(id) + " x");
    };
    for (const qint64 first : {qint64(5100), qint64(4500), qint64(5190), qint64(4999), qint64(5100)}) {
        rows.clear();
        QCOMPARE(cursor->fetch(first, kWindow, rows), int(std::min<qint64>(kWindow, 5200 - first)));
        QVERIFY(dynamic_cast<SqliteCursor&>(*cursor).readsByPosition());
        for (int i = 0; i < int(rows.size()); ++i)
            QVERIFY(startsWith(i, int(first) + i + 1));
        QVERIFY2(cursor->bytesHeld() < SqliteCursor::kBlockBytesKept + kWindow * 41000 + (1 << 20),
                 qPrintable(QString::number(cursor->bytesHeld())));
    }
    rows.clear();
    QCOMPARE(cursor->fetchLast(kWindow, rows), qint64(5200 - kWindow));
    QVERIFY(startsWith(kWindow - 1, 5200));
    QVERIFY(cursor->bytesHeld() < SqliteCursor::kBlockBytesKept + kWindow * 41000 + (1 << 20));
}

// A change made on the result's own connection, which its read transaction
// would see: the result is read forward from then on, its rows in place.
void tst_sqlitejumps::changeOnTheConnectionStepsForward()
{
    const QByteArray sql = "SELECT * FROM t1";
    const std::vector<Row> forward = readForward(sql);
    auto statement = m_connection->prepare(sql);
    auto cursor = statement->execute();
    auto& sqlite = dynamic_cast<SqliteCursor&>(*cursor);
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(9000, kWindow, rows), kWindow);
    QVERIFY(sqlite.readsByPosition());
    QVERIFY(m_connection->prepare("INSERT INTO t2 VALUES (1001, 'new')")->execute() == nullptr);
    rows.clear();
    QCOMPARE(cursor->fetch(10000, kWindow, rows), kWindow);
    QVERIFY(!sqlite.readsByPosition());
    QCOMPARE(cursor->rowsReadFromEngine() - SqliteCursor::kBlockRows, qint64(10000 + kWindow));
    QVERIFY(rows == std::vector<Row>(forward.begin() + 10000, forward.begin() + 10000 + kWindow));
    rows.clear();
    QCOMPARE(cursor->fetchLast(kWindow, rows), qint64(kTableRows - kWindow));
    QVERIFY(rows == std::vector<Row>(forward.end() - kWindow, forward.end()));
}

QTEST_GUILESS_MAIN(tst_sqlitejumps)
#include "tst_sqlitejumps.moc"
