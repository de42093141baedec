// The query's row window over real SQLite results: at most V rows held, rows
// read only when a move needs them, moving back through the kept rows, and
// failures that end a move without losing the place.
#include "runfixture.h"
#include "tests/support/faults/filesizelimit.h"

#include <QSignalSpy>

namespace {

// The window as text: the first column of each row, the current one in brackets.
QString windowText(const TQuery& query)
{
    QStringList rows;
    for (int r = 0; r < query.WindowRowCount(); ++r) {
        const QString id = query.CellText(r, 0);
        rows << (r == query.CurrentWindowRow() ? QLatin1Char('[') + id + QLatin1Char(']') : id);
    }
    return rows.join(QLatin1Char(' '));
}

// Moves written as words: down, up, by:N, first, last, size:N; "xN" repeats.
void play(TQuery& query, const QString& script)
{
    for (const QString& word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList repeat = word.split(QLatin1Char('x'));
        const int times = repeat.size() > 1 ? repeat[1].toInt() : 1;
        const QString move = repeat[0];
        for (int i = 0; i < times; ++i) {
            if (move == "down")
                query.MoveBy(1);
            else if (move == "up")
                query.MoveBy(-1);
            else if (move.startsWith("by:"))
                query.MoveBy(move.mid(3).toInt());
            else if (move == "first")
                query.First();
            else if (move == "last")
                query.Last();
            else if (move.startsWith("size:"))
                query.SetWindowSize(move.mid(5).toInt());
            else
                QFAIL(qPrintable("unknown move " + move));
            QVERIFY(query.WindowRowCount() <= query.WindowSize());
        }
    }
}

}  // namespace

class tst_rowwindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void moves_data();
    void moves();
    void emptyResult();
    void everyMoveIsAnnounced();
    void engineFailureEndsTheMove();
    void spoolWriteFailureKeepsThePlace();
    void memoryStaysFlat_data();
    void memoryStaysFlat();

private:
    void makeTable(int rows);
    void open(const QByteArray& sql, int windowSize);

    std::unique_ptr<RunFixture> m_fixture;
    std::unique_ptr<TQuery> m_query;
};

void tst_rowwindow::init()
{
    m_fixture = std::make_unique<RunFixture>();
    m_query = std::make_unique<TQuery>(nullptr);
    m_query->setObjectName(QStringLiteral("Query1"));
}

void tst_rowwindow::cleanup()
{
    m_query.reset();
    m_fixture.reset();
}

void tst_rowwindow::makeTable(int rows)
{
    const QByteArray sql = "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
        + QByteArray::number(rows)
        + ") INSERT INTO t SELECT i, printf('row %08d of the table', i) FROM n;";
    m_fixture->exec(rows > 0 ? sql.constData() : "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);");
}

void tst_rowwindow::open(const QByteArray& sql, int windowSize)
{
    m_query->SetWindowSize(windowSize);
    QCOMPARE(run(*m_query, {sql}), QStringLiteral("open"));
}

void tst_rowwindow::moves_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("read");   // rows taken from the engine by then

    QTest::newRow("open reads the first V rows") << 100 << 5 << "" << "[1] 2 3 4 5" << 5;
    QTest::newRow("down within the window") << 100 << 5 << "downx4" << "1 2 3 4 [5]" << 5;
    QTest::newRow("down past the edge reads one row") << 100 << 5 << "downx5" << "2 3 4 5 [6]" << 6;
    QTest::newRow("a long move reads up to its row") << 100 << 5 << "by:20" << "17 18 19 20 [21]" << 21;
    QTest::newRow("up within the window") << 100 << 5 << "by:20 upx4" << "[17] 18 19 20 21" << 21;
    QTest::newRow("up past the edge reads kept rows") << 100 << 5 << "by:20 upx5" << "[16] 17 18 19 20" << 21;
    QTest::newRow("page up past the start") << 100 << 5 << "by:20 by:-5 by:-100" << "[1] 2 3 4 5" << 21;
    QTest::newRow("last reads the last V rows") << 100 << 5 << "last" << "96 97 98 99 [100]" << 100;
    QTest::newRow("down on the last row adds nothing") << 100 << 5 << "last downx3" << "96 97 98 99 [100]" << 100;
    QTest::newRow("last, then back across the edge") << 100 << 5 << "last upx4 up" << "[95] 96 97 98 99" << 100;
    QTest::newRow("last, then first") << 100 << 5 << "last first" << "[1] 2 3 4 5" << 100;
    QTest::newRow("last, then page up twice") << 100 << 5 << "last by:-5 by:-5" << "[90] 91 92 93 94" << 100;
    QTest::newRow("a move beyond the end stops at the last row") << 100 << 5 << "by:1000" << "96 97 98 99 [100]" << 100;
    QTest::newRow("the end found by a move") << 10 << 5 << "by:9 down" << "6 7 8 9 [10]" << 10;
    QTest::newRow("up on the first row") << 100 << 5 << "up by:-3 first" << "[1] 2 3 4 5" << 5;
    QTest::newRow("result shorter than the window") << 3 << 5 << "" << "[1] 2 3" << 3;
    QTest::newRow("short result, down stops") << 3 << 5 << "downx5" << "1 2 [3]" << 3;
    QTest::newRow("short result, last") << 3 << 5 << "last first last" << "1 2 [3]" << 3;
    QTest::newRow("window shrinks from below") << 100 << 5 << "size:3" << "[1] 2 3" << 5;
    QTest::newRow("window shrinks around the current row") << 100 << 5 << "by:10 size:3" << "9 10 [11]" << 11;
    QTest::newRow("window grows downwards") << 100 << 5 << "size:8" << "[1] 2 3 4 5 6 7 8" << 8;
    QTest::newRow("window grows upwards at the end") << 100 << 5 << "last size:8" << "93 94 95 96 97 98 99 [100]"
                                                     << 100;
    QTest::newRow("window grows and the result ends") << 6 << 5 << "size:8" << "[1] 2 3 4 5 6" << 6;
    QTest::newRow("page down in a grown window") << 100 << 5 << "size:8 by:8" << "2 3 4 5 6 7 8 [9]" << 9;
}

void tst_rowwindow::moves()
{
    QFETCH(int, rows);
    QFETCH(int, size);
    QFETCH(QString, script);
    QFETCH(QString, window);
    QFETCH(int, read);
    makeTable(rows);
    open("SELECT * FROM t", size);
    play(*m_query, script);
    QCOMPARE(windowText(*m_query), window);
    QCOMPARE(m_query->RowsReadFromEngine(), qint64(read));
    QCOMPARE(m_query->RecNo() + 1, window.section(QLatin1Char('['), 1).section(QLatin1Char(']'), 0, 0).toLongLong());
}

void tst_rowwindow::emptyResult()
{
    makeTable(0);
    open("SELECT id, name, CAST(NULL AS BLOB) AS b FROM t", 5);
    QVERIFY(m_query->Active());
    QCOMPARE(m_query->FieldCount(), 3);
    QCOMPARE(m_query->WindowRowCount(), 0);
    QCOMPARE(m_query->CurrentWindowRow(), 0);
    QCOMPARE(m_query->RecordCount(), 0);
    play(*m_query, "down up last first by:10 size:3");
    QCOMPARE(m_query->WindowRowCount(), 0);
    for (int f = 0; f < m_query->FieldCount(); ++f)
        QCOMPARE(m_query->CellText(0, f), m_query->Field(f)->NullText());
}

void tst_rowwindow::everyMoveIsAnnounced()
{
    makeTable(20);
    open("SELECT * FROM t", 5);
    QSignalSpy changed(m_query.get(), &TDataSet::windowChanged);
    play(*m_query, "down by:10 last first up size:7");
    QCOMPARE(changed.count(), 6);
}

void tst_rowwindow::engineFailureEndsTheMove()
{
    makeTable(100);
    // Row 50 fails while SQLite computes it.
    open("SELECT id, CASE WHEN id = 50 THEN abs(-9223372036854775807 - 1) ELSE id END FROM t", 5);
    play(*m_query, "by:40");
    const QString before = windowText(*m_query);
    for (const char* move : {"by:20", "last"}) {
        try {
            play(*m_query, QString::fromLatin1(move));
            QFAIL("the move did not fail");
        } catch (const EDBEngineError& e) {
            QCOMPARE(e.Message(), QStringLiteral("SQL logic error\r\ninteger overflow"));
        }
        QVERIFY(m_query->Active());
        QCOMPARE(windowText(*m_query), before);
    }
    // The rows read before the failure can still be browsed.
    play(*m_query, "by:8 by:-30");
    QCOMPARE(windowText(*m_query), QStringLiteral("[19] 20 21 22 23"));
    play(*m_query, "by:30");
    QCOMPARE(windowText(*m_query), QStringLiteral("45 46 47 48 [49]"));
}

void tst_rowwindow::spoolWriteFailureKeepsThePlace()
{
    makeTable(100000);   // about 4 MB of kept rows
    // random() keeps the query from being read by position: it is stepped
    // to its end, and every row kept.
    open("SELECT * FROM t WHERE random() IS NOT NULL", 5);
    play(*m_query, "by:10");
    QString message;
    {
        const FileSizeLimit full(1536 * 1024);
        try {
            m_query->Last();
        } catch (const EDatabaseError& e) {
            message = e.Message();
        }
    }
    QVERIFY2(message.startsWith("The rows read so far cannot be kept: writing the temporary file in "), qPrintable(message));
    QVERIFY2(message.endsWith(": File too large"), qPrintable(message));
    QVERIFY(m_query->Active());
    QCOMPARE(windowText(*m_query), QStringLiteral("7 8 9 10 [11]"));

    // With room again nothing is lost: every row comes back in its place.
    play(*m_query, "last");
    QCOMPARE(windowText(*m_query), QStringLiteral("99996 99997 99998 99999 [100000]"));
    play(*m_query, "by:-60000");
    QCOMPARE(windowText(*m_query), QStringLiteral("[40000] 40001 40002 40003 40004"));
    QCOMPARE(m_query->CellText(0, 1), QStringLiteral("row 00040000 of the table"));
    play(*m_query, "first");
    QCOMPARE(windowText(*m_query), QStringLiteral("[1] 2 3 4 5"));
    QCOMPARE(m_query->RowsReadFromEngine(), 100000);
}

void tst_rowwindow::memoryStaysFlat_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("stepped");
    // Stepped to the end, every row kept; or its last rows read by position.
    QTest::newRow("stepped") << QByteArray("SELECT * FROM t WHERE random() IS NOT NULL") << true;
    QTest::newRow("by position") << QByteArray("SELECT * FROM t") << false;
}

void tst_rowwindow::memoryStaysFlat()
{
    QFETCH(QByteArray, sql);
    QFETCH(bool, stepped);
    const int rows = 1000000;
    makeTable(rows);   // about 40 MB of rows
    open(sql, 30);
    const qint64 atOpen = m_query->BytesHeld();
    play(*m_query, "last");
    if (stepped)
        QCOMPARE(m_query->RowsReadFromEngine(), qint64(rows));
    else
        QVERIFY2(m_query->RowsReadFromEngine() < 3000, qPrintable(QString::number(m_query->RowsReadFromEngine())));
    QCOMPARE(m_query->CellText(29, 0), QString::number(rows));
    const qint64 atLast = m_query->BytesHeld();
    play(*m_query, "first by:500000");
    const qint64 inTheMiddle = m_query->BytesHeld();
    qInfo("bytes held: %lld at open, %lld at the last row, %lld in the middle", atOpen, atLast, inTheMiddle);
    QVERIFY(atLast < 4 * 1024 * 1024);
    QVERIFY(inTheMiddle < 4 * 1024 * 1024);
}

QTEST_GUILESS_MAIN(tst_rowwindow)
#include "tst_rowwindow.moc"
