// Copying out of the result grid over real SQLite results: Ctrl+C and
// Ctrl+Insert copy the current cell's value as the engine holds it,
// Ctrl+Shift+C the whole result as tab-separated text under a title line,
// read through the cursor as a move to the end reads it and stopped like one;
// a copy whose text would pass the limit is refused with the clipboard left
// as it was.
#include "engine/router/engines.h"
#include "engine/sqlite/engine.h"
#include "platform/grid/datasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/grid/gridtitlebar.h"
#include "platform/dialogs/messagebox.h"
#include "query/query.h"
#include "query/session.h"
#include "query/silentuser.h"
#include "tests/sqlitefile.h"
#include "tests/support/scriptedcheck.h"
#include "tests/testapplication.h"

#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The session's monitor in the user's place: the scripted check, counting
// the pieces of work (what shows the progress strip and takes Esc).
class ScriptedMonitor : public ScriptedCheck, public WorkMonitor {
public:
    // Both calls are qualified with the base's name; without it they would call themselves. The
    // script thus decides when the work is told to stop.
    bool keepGoing(WorkStage stage, qint64 rowsRead) override { return ScriptedCheck::keepGoing(stage, rowsRead); }
    void letPaint(WorkStage stage, qint64 rowsRead) override { ScriptedCheck::letPaint(stage, rowsRead); }
    // Counts the pieces of work begun, not those still running, as endWork() takes nothing off.
    void beginWork() override { ++works; }
    void endWork() override {}
    // The inherited reset() knows nothing of this counter, so init() sets it to zero separately.
    int works = 0;
};

// A marker text rather than an empty clipboard, because copying a NULL cell properly leaves empty
// text. With it, "copied nothing" and "copied an empty value" can be told apart.
const QString kUntouched = QStringLiteral("(clipboard untouched)");

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// Reads the tab-separated format by itself, apart from the plain text. Without clipboard data it
// returns an empty array, so a comparison fails instead of the test crashing.
QByteArray clipboardTsv()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(QStringLiteral("text/tab-separated-values")) : QByteArray();
}

// Rows 1..n: the number and a text "row <n>".
QString numbered(int n)
{
    // LIMIT inside the recursive part is what ends it; the recursion has no other stop.
    return QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c LIMIT %1) "
                          "SELECT i, 'row ' || i AS label FROM c")
        .arg(n);
}

// The text a full copy of numbered(n) must give. The last row ends with a line feed too: for n = 2
// it is "i\tlabel\n1\trow 1\n2\trow 2\n".
QString numberedText(int n)
{
    QString text = QStringLiteral("i\tlabel\n");
    for (int i = 1; i <= n; ++i)
        text += QStringLiteral("%1\trow %1\n").arg(i);
    return text;
}

}  // namespace

class tst_gridcopy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void cellCopy_data();
    void cellCopy();
    void cellCopyOfEmptyResultLeavesClipboard();
    void resultCopy();
    void resultCopyFollowsShownColumnOrder();
    void largeResultCopied();
    void resultCopyRefusedPastLimit();
    void cellCopyRefusedPastLimit();
    void defaultLimitIs256MB();
    void resultCopyStopped();

private:
    void open(const QString& statement);
    // Sends the key straight to the grid, so the tests do not depend on which widget has the
    // focus.
    void key(int key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(m_grid, Qt::Key(key), modifiers); }

    QTemporaryDir m_folder;
    QString m_previousFolder;
    SilentSessionUser m_silent;
    ScriptedMonitor m_monitor;
    // Parent of the query, the data source and the grid, which are deleted with it. The three
    // plain pointers below are valid from init() until cleanup() resets this one.
    std::unique_ptr<QWidget> m_window;
    TDBGrid* m_grid = nullptr;
    TDataSource* m_source = nullptr;
    TQuery* m_query = nullptr;
    // Texts of the message boxes raised since the last clear. An empty list means the user was
    // shown nothing.
    QStringList m_shown;
};

void tst_gridcopy::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    // The sum is stored as a double, not as 0.3, which the "decimal exact" row relies on.
    QCOMPARE(sqlitefile::exec(m_folder.filePath(QStringLiteral("velmora.db")),
                              "CREATE TABLE money(amount DECIMAL(18,4), day DATE);"
                              "INSERT INTO money VALUES (0.1 + 0.2, '2024-01-15')"),
             QString());
    // Collects the text in place of a box that would wait for a click. The lambda holds this
    // object, so cleanupTestCase() takes it out again.
    SetMessageBoxInterceptor([this](const MessageBoxRequest& request) { m_shown << request.text; });
}

void tst_gridcopy::cleanupTestCase()
{
    SetMessageBoxInterceptor({});
    QDir::setCurrent(m_previousFolder);
}

// Builds a fresh session, window and grid for each test or data row, so a copy limit or a moved
// column does not carry over. The session comes before the query that uses it.
void tst_gridcopy::init()
{
    m_monitor.reset();
    m_monitor.works = 0;
    ReplaceDefaultSession(std::make_unique<TSession>(makeStandardEngine(), makeServerEngine(), m_silent, m_silent,
                                                     m_monitor));
    m_window = std::make_unique<QWidget>();
    m_window->resize(600, 300);
    m_query = new TQuery(m_window.get());
    m_source = new TDataSource(m_window.get());
    // The grid reaches the query through this source; the copies tested here travel from query to
    // grid to clipboard.
    m_source->SetDataSet(m_query);
    m_grid = new TDBGrid(m_window.get());
    m_grid->setGeometry(0, 0, 600, 300);
    m_grid->SetDataSource(m_source);
    m_window->show();
    m_grid->setFocus();
    m_shown.clear();
    QGuiApplication::clipboard()->setText(kUntouched);
}

// The query is closed while its session still exists, then the window deletes it, and the session
// goes last.
void tst_gridcopy::cleanup()
{
    m_query->Close();
    m_window.reset();
    ReplaceDefaultSession(nullptr);
}

// A failed check returns from this helper, not from the test that called it, which goes on but
// counts as failed.
void tst_gridcopy::open(const QString& statement)
{
    m_query->SetSQL({statement.toUtf8()});
    m_query->Open();
    QVERIFY(m_query->Active());
}

void tst_gridcopy::cellCopy_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("copied");

    const int c = Qt::Key_C;
    QTest::newRow("long text whole") << "SELECT printf('%.*c', 300000, 'x')" << 0 << c << QString(300000, u'x');
    // The cell shows 0.3; the engine holds the nearest double to 0.1 + 0.2.
    QTest::newRow("decimal exact") << "SELECT amount FROM money" << 0 << c << "0.30000000000000004";
    // The stored text is copied, not a date written in the regional format.
    QTest::newRow("date as held") << "SELECT day FROM money" << 0 << c << "2024-01-15";
    // Expects empty text, not the marker: a NULL is copied as nothing, but it is copied.
    QTest::newRow("null as nothing") << "SELECT NULL" << 0 << c << "";
    // A single cell is copied bare. The same value within a whole result gets quotes, as
    // resultCopy() shows.
    QTest::newRow("tab inside") << "SELECT 'a' || char(9) || 'b'" << 0 << c << "a\tb";
    // The largest signed 64-bit integer; passing through a double would change its last digits.
    QTest::newRow("integer in full") << "SELECT 9223372036854775807" << 0 << c << "9223372036854775807";
    // Bytes come out as an SQL hex literal in capitals, and the leading zero byte does not cut
    // them short.
    QTest::newRow("bytes whole") << "SELECT x'00ff10'" << 0 << c << "X'00FF10'";
    QTest::newRow("second column") << "SELECT 1, 'two'" << 1 << c << "two";
    QTest::newRow("Ctrl+Insert") << "SELECT 'by insert'" << 0 << int(Qt::Key_Insert) << "by insert";
}

void tst_gridcopy::cellCopy()
{
    QFETCH(QString, statement);
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(QString, copied);
    open(statement);
    for (int i = 0; i < column; ++i)
        this->key(Qt::Key_Right, Qt::NoModifier);
    // The fetched int key hides the method of that name, hence this-> here and above.
    this->key(key, Qt::ControlModifier);
    QCOMPARE(m_shown, QStringList());
    // Sizes first, so that a cut value is reported as two numbers before the long texts are
    // compared.
    QCOMPARE(clipboardText().size(), copied.size());
    QCOMPARE(clipboardText(), copied);
}

// With no row there is no value to copy, unlike a NULL cell, which does replace the clipboard's
// text.
void tst_gridcopy::cellCopyOfEmptyResultLeavesClipboard()
{
    open(QStringLiteral("SELECT 1 WHERE 0"));
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), kUntouched);
}

// A field holding a tab, a line feed, a carriage return or a quote is put in quotes, with inner
// quotes doubled: say "hi" becomes "say ""hi""". Other fields stay bare, and a NULL is an empty
// field without quotes.
void tst_gridcopy::resultCopy()
{
    open(QStringLiteral("SELECT 1 AS n, 'plain' AS t UNION ALL SELECT 2, 'a' || char(9) || 'b' "
                        "UNION ALL SELECT 3, 'two' || char(10) || 'lines' UNION ALL SELECT 4, 'say \"hi\"' "
                        "UNION ALL SELECT NULL, 'cr' || char(13) UNION ALL SELECT 0.5, NULL"));
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_shown, QStringList());
    const QString expected = QStringLiteral("n\tt\n1\tplain\n2\t\"a\tb\"\n3\t\"two\nlines\"\n4\t\"say \"\"hi\"\"\"\n"
                                            "\t\"cr\r\"\n0.5\t\n");
    QCOMPARE(clipboardText(), expected);
    QCOMPARE(clipboardTsv(), expected.toUtf8());
    QCOMPARE(m_query->RecNo(), 0);   // the window stays where it was
}

void tst_gridcopy::resultCopyFollowsShownColumnOrder()
{
    open(QStringLiteral("SELECT 1 AS a, 2 AS b, 3 AS c"));
    // Moves a from first to third place, so both the titles and the values must read b, c, a.
    m_grid->TitleBar()->moveSection(0, 2);
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(clipboardText(), QStringLiteral("b\tc\ta\n2\t3\t1\n"));
}

void tst_gridcopy::largeResultCopied()
{
    open(numbered(100000));
    // Leaves the first row, so that RecNo() of 1 afterwards shows the position was kept and not
    // merely set to the start.
    key(Qt::Key_Down, Qt::NoModifier);
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_shown, QStringList());
    // A plain comparison, since printing two texts of 100,000 rows on failure would help nobody.
    QVERIFY(clipboardText() == numberedText(100000));
    QCOMPARE(clipboardTsv(), numberedText(100000).toUtf8());
    QCOMPARE(m_query->RecNo(), 1);
    QCOMPARE(m_query->RowsReadFromEngine(), 100000);
    QVERIFY(m_monitor.asked(WorkStage::Reading));
    // Every row was read once: the move to the end reads none again.
    key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_query->RecNo(), 99999);
    QCOMPARE(m_query->RowsReadFromEngine(), 100000);
}

// The limit itself is still allowed. The text for 2000 rows is 25,794 bytes long: a limit of
// 25,794 copies it, and 25,793 refuses it with one message.
void tst_gridcopy::resultCopyRefusedPastLimit()
{
    const qint64 whole = numberedText(2000).toUtf8().size();
    open(numbered(2000));
    m_grid->SetCopyLimit(whole);
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_shown, QStringList());
    QCOMPARE(clipboardText(), numberedText(2000));

    QGuiApplication::clipboard()->setText(kUntouched);
    m_grid->SetCopyLimit(whole - 1);
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_shown, QStringList{CopyRefusal(whole - 1) + u'.'});
    QCOMPARE(clipboardText(), kUntouched);

    // Refused as the text grows past the limit: the rest is not read.
    m_query->Close();
    // The list still holds the refusal from above, and the check below expects exactly one.
    m_shown.clear();
    open(numbered(100000));
    m_grid->SetCopyLimit(1000);
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_shown, QStringList{CopyRefusal(1000) + u'.'});
    QCOMPARE(clipboardText(), kUntouched);
    // The text passes 1000 bytes at row 101: 992 bytes through row 100, then 12 more. The bound of
    // 1000 rows leaves room for reading ahead, yet is far below the 100,000 there are.
    QVERIFY2(m_query->RowsReadFromEngine() <= 1000, qPrintable(QString::number(m_query->RowsReadFromEngine())));
    QVERIFY(m_query->Active());
}

// The limit counts the value alone, with no title or line end: 5000 characters fit a limit of 5000
// and are refused at 4999.
void tst_gridcopy::cellCopyRefusedPastLimit()
{
    open(QStringLiteral("SELECT printf('%.*c', 5000, 'x')"));
    m_grid->SetCopyLimit(4999);
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(m_shown, QStringList{CopyRefusal(4999) + u'.'});
    QCOMPARE(clipboardText(), kUntouched);
    m_grid->SetCopyLimit(5000);
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QString(5000, u'x'));
}

void tst_gridcopy::defaultLimitIs256MB()
{
    // CopyRefusal() gives its text without a full stop, while the message box shows one; the other
    // tests therefore append it.
    QCOMPARE(m_grid->CopyLimit(), qint64(256) * 1024 * 1024);
    QCOMPARE(CopyRefusal(m_grid->CopyLimit()),
             QStringLiteral("Nothing was copied: the text would pass 256 MB, more than the clipboard takes"));
}

// Esc during the copy: the scripted check answers "stop" at its third
// question. Nothing is copied, nothing is shown, the window stays; the next
// copy reads on from the rows kept and gives the whole result.
void tst_gridcopy::resultCopyStopped()
{
    open(numbered(100000));
    // Taken after open(), so that work begun by opening the query is not counted as the copy's.
    const int worksBefore = m_monitor.works;
    m_monitor.stopAtAsk(3);
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(m_monitor.stopped());
    QCOMPARE(m_monitor.works, worksBefore + 1);   // the copy is work the strip shows
    QCOMPARE(m_shown, QStringList());
    QCOMPARE(clipboardText(), kUntouched);
    QCOMPARE(m_query->RecNo(), 0);
    QVERIFY(m_query->RowsReadFromEngine() < 100000);

    // Takes the stop out of the script, so the second copy can run to its end.
    m_monitor.reset();
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_shown, QStringList());
    QVERIFY(clipboardText() == numberedText(100000));
    // The total is still 100,000 after two copies: rows read before the stop were not fetched from
    // the engine again.
    QCOMPARE(m_query->RowsReadFromEngine(), 100000);
}

VELMORA_TEST_MAIN(tst_gridcopy)
#include "tst_gridcopy.moc"
