// The result grid of the real window over real SQLite results: the closed
// look, the cell text of every field kind from declared types and
// expressions, an empty result, repeated names, browsing a result larger than
// the window, the user's widths, and the window following the grid's height.
#include "app/Unit1.h"
#include "platform/application/application.h"
#include "engine/sqlite/engine.h"
#include "platform/grid/gridcelleditor.h"
#include "platform/grid/gridtitlebar.h"
#include "platform/dialogs/messagebox.h"
#include "query/fields/regionalsettings.h"
#include "query/fields/resultfield.h"
#include "query/session.h"
#include "tests/sessionengines.h"
#include "tests/platform/grid/gridtext.h"
#include "tests/processmemory.h"
#include "tests/sqlitefile.h"

#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

Q_DECLARE_METATYPE(FieldKind)

class tst_gridresults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void closedLook();
    void kinds_data();
    void kinds();
    void emptyResult();
    void repeatedNames();
    void browsingLargeResult();
    void userWidthLastsUntilNextRun();
    void windowFollowsGridHeight();
    void untypedColumn_data();
    void untypedColumn();
    void longValueThroughEditor();
    void hugeDeclaredLength();
    void firstTypoOnFreshConnection();

private:
    void exec(const QByteArray& sql);
    void run(const QString& statement);
    QString cell(int column, int line = 0) const;
    TDBGrid* grid() const { return Form1->DBGrid1; }

    QTemporaryDir m_folder;
    QString m_previousFolder;
    QStringList m_shown;  // what reached the exception box
    int m_tables = 0;
};

void tst_gridresults::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    exec("CREATE TABLE seed(x)");  // the standard database, velmora.db, exists before the first run
    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(QStringLiteral("en_US"))));
    SetMessageBoxInterceptor([this](const MessageBoxRequest& request) { m_shown << request.text; });
    Application->CreateForm(Form1);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void tst_gridresults::cleanupTestCase()
{
    delete Form1;
    Form1 = nullptr;
    SetMessageBoxInterceptor({});
    RegionalSettings::reload();
    QDir::setCurrent(m_previousFolder);
}

void tst_gridresults::init()
{
    m_shown.clear();
}

void tst_gridresults::exec(const QByteArray& sql)
{
    QCOMPARE(sqlitefile::exec(m_folder.filePath(QStringLiteral("velmora.db")), sql), QString());
}

void tst_gridresults::run(const QString& statement)
{
    Form1->Memo1->SetText(statement);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    grid()->setFocus();
}

QString tst_gridresults::cell(int column, int line) const
{
    for (const GridCell& c : grid()->Cells())
        if (c.part == GridCell::Part::Data && c.column == column && c.line == line)
            return c.text;
    return QStringLiteral("<none>");
}

void tst_gridresults::closedLook()
{
    QCOMPARE(GridText(*grid()), QStringLiteral(" |\n |"));
    run(QStringLiteral("SELECT * FROM seed"));
    QVERIFY(grid()->IsOpen());
    run(QStringLiteral("SELECT * FROM no_such_table"));
    QCOMPARE(m_shown.size(), 1);
    QVERIFY2(m_shown.first().contains(QStringLiteral("no such table: no_such_table")), qPrintable(m_shown.first()));
    QVERIFY(!grid()->IsOpen());
    QCOMPARE(GridText(*grid()), QStringLiteral(" |\n |"));
    QCOMPARE(grid()->ColumnWidth(0), TDBGrid::kClosedColumnWidth);
}

void tst_gridresults::kinds_data()
{
    QTest::addColumn<QString>("declared");  // empty: the value is an expression of a SELECT
    QTest::addColumn<QString>("value");
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");

    const FieldKind L = FieldKind::Largeint;
    QTest::newRow("integer") << "INTEGER" << "-42" << L << 15 << "-42";
    QTest::newRow("integer 64-bit") << "INTEGER" << "9223372036854775807" << L << 15 << "9223372036854775807";
    QTest::newRow("int beyond 32 bits") << "INT" << "3000000000" << L << 15 << "3000000000";
    QTest::newRow("smallint holding more") << "SMALLINT" << "100000" << FieldKind::Smallint << 10 << "100000";
    QTest::newRow("integer holding real") << "INTEGER" << "2.5" << L << 15 << "2.5";
    QTest::newRow("integer holding text") << "INTEGER" << "'n/a'" << L << 15 << "n/a";
    QTest::newRow("integer null") << "INTEGER" << "NULL" << L << 15 << "";
    QTest::newRow("varchar") << "VARCHAR(12)" << "'Привет, 世界'" << FieldKind::String << 12 << "Привет, 世界";
    QTest::newRow("text") << "TEXT" << "'hello'" << FieldKind::String << 24 << "hello";
    QTest::newRow("text holding integer") << "TEXT" << "x'41'" << FieldKind::String << 24 << "X'41'";
    QTest::newRow("real") << "REAL" << "0.1 + 0.2" << FieldKind::Float << 10 << "0.3";
    QTest::newRow("double exponent") << "DOUBLE" << "1e100" << FieldKind::Float << 10 << "1E+100";
    QTest::newRow("float holding text") << "FLOAT" << "'abc'" << FieldKind::Float << 10 << "abc";
    QTest::newRow("money") << "MONEY" << "1234.5" << FieldKind::Currency << 10 << "$1,234.50";
    QTest::newRow("money negative") << "MONEY" << "-3" << FieldKind::Currency << 10 << "($3.00)";
    QTest::newRow("decimal") << "DECIMAL(10,2)" << "12.5" << FieldKind::BCD << 11 << "12.5";
    QTest::newRow("numeric overflow") << "NUMERIC(10,5)" << "1.23456" << FieldKind::BCD << 11 << "BCD overflow";
    // Reals in a fixed-decimal column: fixed-point, never an exponent, with
    // 15 significant digits whatever scale is declared, then at most four
    // decimals. Computed money (0.1 + 0.2, 1.15 * 100) used to show "BCD
    // overflow", and then a stored 2.5 in NUMERIC(10) showed "3".
    QTest::newRow("numeric holding 1e20") << "NUMERIC(10,2)" << "1e20" << FieldKind::BCD << 11 << "100000000000000000000";
    QTest::newRow("decimal beyond 15 digits") << "DECIMAL(18,4)" << "-999999999999.9999" << FieldKind::BCD << 19
                                              << "-1000000000000";
    QTest::newRow("decimal small") << "DECIMAL(10,4)" << "0.0001" << FieldKind::BCD << 11 << "0.0001";
    QTest::newRow("decimal with five decimals") << "DECIMAL(10,4)" << "0.00001" << FieldKind::BCD << 11 << "BCD overflow";
    QTest::newRow("numeric holding a sum") << "NUMERIC(10,2)" << "0.1 + 0.2" << FieldKind::BCD << 11 << "0.3";
    QTest::newRow("decimal holding a product") << "DECIMAL(18,4)" << "1.15 * 100" << FieldKind::BCD << 19 << "115";
    QTest::newRow("numeric holding two thirds") << "NUMERIC(10,2)" << "2.0 / 3" << FieldKind::BCD << 11 << "BCD overflow";
    QTest::newRow("numeric(10) holding a half") << "NUMERIC(10)" << "2.5" << FieldKind::BCD << 11 << "2.5";
    QTest::newRow("numeric(10,2) holding three decimals") << "NUMERIC(10,2)" << "12345678.125" << FieldKind::BCD << 11
                                                          << "12345678.125";
    QTest::newRow("numeric without scale, two thirds") << "NUMERIC" << "2.0 / 3" << FieldKind::BCD << 10 << "BCD overflow";
    QTest::newRow("numeric without scale, a sum") << "NUMERIC" << "0.1 + 0.2" << FieldKind::BCD << 10 << "0.3";
    QTest::newRow("money exact") << "MONEY" << "-0.125" << FieldKind::Currency << 10 << "($0.13)";
    QTest::newRow("money large") << "MONEY" << "1e18" << FieldKind::Currency << 10 << "$1,000,000,000,000,000,000.00";
    QTest::newRow("numeric no precision") << "NUMERIC" << "7" << FieldKind::BCD << 10 << "7";
    QTest::newRow("date") << "DATE" << "'2024-01-15'" << FieldKind::Date << 10 << "1/15/24";
    QTest::newRow("date as julian day") << "DATE" << "2460325" << FieldKind::Date << 10 << "2460325";
    QTest::newRow("time") << "TIME" << "'14:30:05'" << FieldKind::Time << 10 << "2:30:05 PM";
    QTest::newRow("datetime") << "DATETIME" << "'2024-01-15 10:30:05'" << FieldKind::DateTime << 18 << "1/15/24 10:30:05 AM";
    QTest::newRow("datetime midnight") << "DATETIME" << "'2024-01-15 00:00:00'" << FieldKind::DateTime << 18 << "1/15/24";
    QTest::newRow("datetime other text") << "DATETIME" << "'tomorrow'" << FieldKind::DateTime << 18 << "tomorrow";
    QTest::newRow("timestamp") << "TIMESTAMP" << "'2024-01-15T08:00:00'" << FieldKind::SQLTimeStamp << 34 << "1/15/24 8:00:00 AM";
    QTest::newRow("boolean true") << "BOOLEAN" << "TRUE" << FieldKind::Boolean << 5 << "True";
    QTest::newRow("boolean false") << "BOOLEAN" << "0" << FieldKind::Boolean << 5 << "False";
    QTest::newRow("boolean null") << "BOOLEAN" << "NULL" << FieldKind::Boolean << 5 << "";
    QTest::newRow("boolean two") << "BOOLEAN" << "2" << FieldKind::Boolean << 5 << "2";
    QTest::newRow("blob") << "BLOB" << "x'00ff'" << FieldKind::Blob << 10 << "(BLOB)";
    QTest::newRow("blob null") << "BLOB" << "NULL" << FieldKind::Blob << 10 << "(Blob)";
    QTest::newRow("blob holding integer") << "BLOB" << "7" << FieldKind::Blob << 10 << "7";
    QTest::newRow("memo") << "MEMO" << "'long text'" << FieldKind::Memo << 10 << "(MEMO)";
    QTest::newRow("memo null") << "MEMO" << "NULL" << FieldKind::Memo << 10 << "(Memo)";
    QTest::newRow("memo holding number") << "MEMO" << "'12'" << FieldKind::Memo << 10 << "12";
    QTest::newRow("binary") << "BINARY(4)" << "x'01020304'" << FieldKind::Bytes << 10 << "(BYTES)";
    QTest::newRow("varbinary null") << "VARBINARY(8)" << "NULL" << FieldKind::VarBytes << 10 << "(VarBytes)";
    QTest::newRow("expression integer") << "" << "40 + 2" << L << 15 << "42";
    QTest::newRow("expression real") << "" << "5 / 2.0" << FieldKind::Float << 10 << "2.5";
    QTest::newRow("expression text") << "" << "'a' || 'b'" << FieldKind::String << 24 << "ab";
    QTest::newRow("expression blob") << "" << "zeroblob(3)" << FieldKind::Blob << 10 << "(BLOB)";
    QTest::newRow("expression null") << "" << "NULL" << FieldKind::String << 24 << "";
}

// Column widths in pixels by DisplayWidth, known figures in the window's font
// (DejaVu Sans, 8 points at 96 dots per inch: a digit 7 pixels wide, and 4
// pixels more); the one-letter title is narrower than any of them.
namespace {
const QMap<int, int> kColumnPixels = {{5, 39}, {10, 74}, {11, 81}, {12, 88}, {15, 109}, {18, 130}, {19, 137}, {24, 172}, {34, 242}};
}  // namespace

void tst_gridresults::kinds()
{
    QFETCH(QString, declared);
    QFETCH(QString, value);
    QFETCH(FieldKind, kind);
    QFETCH(int, width);
    QFETCH(QString, text);

    if (declared.isEmpty()) {
        run(QStringLiteral("SELECT %1 AS c").arg(value));
    } else {
        const QString table = QStringLiteral("k%1").arg(++m_tables);
        exec(QStringLiteral("CREATE TABLE %1(c %2); INSERT INTO %1 VALUES(%3);").arg(table, declared, value).toUtf8());
        run(QStringLiteral("SELECT c FROM %1").arg(table));
    }
    QCOMPARE(m_shown, QStringList());
    QCOMPARE(grid()->ColumnCount(), 1);
    const auto* field = dynamic_cast<const ResultField*>(grid()->ColumnField(0));
    QVERIFY(field);
    QCOMPARE(field->Kind, kind);
    QCOMPARE(field->DisplayWidth, width);
    QCOMPARE(grid()->ColumnTitle(0), QStringLiteral("c"));
    QCOMPARE(grid()->ColumnWidth(0), kColumnPixels.value(width));
    QCOMPARE(cell(0), text);

    const bool numeric = kind == FieldKind::Smallint || kind == FieldKind::Integer || kind == FieldKind::Word
        || kind == FieldKind::AutoInc || kind == FieldKind::Largeint || kind == FieldKind::Float
        || kind == FieldKind::Currency || kind == FieldKind::BCD;
    QCOMPARE(field->Alignment, numeric ? Qt::Alignment(Qt::AlignRight) : Qt::Alignment(Qt::AlignLeft));
}

void tst_gridresults::emptyResult()
{
    exec("CREATE TABLE empty(id INTEGER, name VARCHAR(10), note MEMO, picture BLOB, active BOOLEAN)");
    run(QStringLiteral("SELECT * FROM empty"));
    QCOMPARE(GridText(*grid()), QStringLiteral(" |id|name|note|picture|active\n>|[]||(Memo)|(Blob)|"));
    QTest::keyClick(grid(), Qt::Key_Down);
    QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(grid(), Qt::Key_Tab);
    QCOMPARE(GridText(*grid()), QStringLiteral(" |id|name|note|picture|active\n>||[]|(Memo)|(Blob)|"));
    QCOMPARE(m_shown, QStringList());
}

void tst_gridresults::repeatedNames()
{
    run(QStringLiteral("SELECT 1 AS ID, 'x' AS NAME, 2 AS ID, 3 AS id"));
    QStringList titles;
    for (int column = 0; column < grid()->ColumnCount(); ++column)
        titles << grid()->ColumnTitle(column);
    QCOMPARE(titles, (QStringList{"ID", "NAME", "ID_1", "id_2"}));
}

void tst_gridresults::browsingLargeResult()
{
    exec("CREATE TABLE big(id INTEGER PRIMARY KEY, name TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
         " INSERT INTO big SELECT i, 'row ' || i FROM n;");
    run(QStringLiteral("SELECT * FROM big"));
    TQuery* query = Form1->Query1;
    const int V = grid()->VisibleRowCount();
    QVERIFY(V >= 3);
    QCOMPARE(query->WindowRowCount(), V);
    QCOMPARE(cell(0, V - 1), QString::number(V));

    QTest::keyClick(grid(), Qt::Key_Right);
    QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(query->RecNo(), 19999);
    QCOMPARE(query->WindowRowCount(), V);
    QCOMPARE(grid()->Col(), 1);
    QVERIFY(GridText(*grid()).endsWith(QStringLiteral(">|20000|[row 20000]")));
    const qint64 heldAtEnd = query->BytesHeld();
    QVERIFY2(heldAtEnd < 4 * 1024 * 1024, qPrintable(QString::number(heldAtEnd)));  // buffers, not rows

    // Down on the last row and the keys that would change rows change nothing.
    const QString atEnd = GridText(*grid());
    for (int key : {Qt::Key_Down, Qt::Key_Insert, Qt::Key_Delete})
        QTest::keyClick(grid(), Qt::Key(key));
    QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(GridText(*grid()), atEnd);

    // Tab on the last column of the last row wraps within the row.
    QTest::keyClick(grid(), Qt::Key_Tab);
    QCOMPARE(grid()->Col(), 0);
    QCOMPARE(query->RecNo(), 19999);
    QCOMPARE(QApplication::focusWidget(), grid());

    // Back up across the window's top edge, re-reading kept rows.
    for (int i = 0; i < V + 1; ++i)
        QTest::keyClick(grid(), Qt::Key_Up);
    QCOMPARE(query->RecNo(), 19999 - V - 1);
    QCOMPARE(query->CurrentWindowRow(), 0);
    QCOMPARE(cell(0, 0), QString::number(20000 - V - 1));
    QCOMPARE(cell(1, V - 1), QStringLiteral("row %1").arg(20000 - 2));

    QTest::keyClick(grid(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(query->RecNo(), 0);
    QCOMPARE(cell(1, 0), QStringLiteral("row 1"));
    QCOMPARE(query->WindowRowCount(), V);
    QVERIFY(query->BytesHeld() <= heldAtEnd * 2);
    QCOMPARE(m_shown, QStringList());
}

void tst_gridresults::userWidthLastsUntilNextRun()
{
    run(QStringLiteral("SELECT 1 AS a, 2 AS b"));
    const int width = grid()->ColumnWidth(0);
    grid()->TitleBar()->resizeSection(grid()->TitleBar()->logicalIndex(0), width + 31);
    grid()->TitleBar()->moveSection(0, 1);
    QCOMPARE(grid()->ColumnTitle(1), QStringLiteral("a"));
    QCOMPARE(grid()->ColumnWidth(1), width + 30);
    QTest::keyClick(grid(), Qt::Key_Down);
    QCOMPARE(grid()->ColumnWidth(1), width + 30);

    run(QStringLiteral("SELECT 1 AS a, 2 AS b"));
    QCOMPARE(grid()->ColumnTitle(0), QStringLiteral("a"));
    QCOMPARE(grid()->ColumnWidth(0), width);
}

void tst_gridresults::windowFollowsGridHeight()
{
    exec("CREATE TABLE tall(n INTEGER);"
         "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 100) INSERT INTO tall SELECT i FROM s;");
    run(QStringLiteral("SELECT n FROM tall"));
    const int V = grid()->VisibleRowCount();
    const QSize size = grid()->size();
    grid()->resize(size.width(), size.height() + 3 * grid()->RowHeight());
    QCOMPARE(grid()->VisibleRowCount(), V + 3);
    QCOMPARE(Form1->Query1->WindowRowCount(), V + 3);
    QCOMPARE(cell(0, V + 2), QString::number(V + 3));
    grid()->resize(size);
    QCOMPARE(Form1->Query1->WindowRowCount(), V);
}

// Each cell of an untyped column shows its own value, whatever the row that
// came first. A blob in the first row used to make later text show "(BLOB)".
void tst_gridresults::untypedColumn_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("shown");

    QTest::newRow("blob first") << "ORDER BY id"
                                << " |id|x\n>|[1]|(BLOB)\n |2|hello\n |3|42\n |4|2.5\n |5|";
    QTest::newRow("null first") << "ORDER BY id DESC"
                                << " |id|x\n>|[5]|\n |4|2.5\n |3|42\n |2|hello\n |1|(BLOB)";
}

void tst_gridresults::untypedColumn()
{
    QFETCH(QString, order);
    QFETCH(QString, shown);

    Form1->Query1->Close();   // its read would lock the writes out
    exec("CREATE TABLE IF NOT EXISTS dyn3(id INTEGER, x);"
         "DELETE FROM dyn3; INSERT INTO dyn3 VALUES (1, x'00ff'), (2, 'hello'), (3, 42), (4, 2.5), (5, NULL);");
    run(QStringLiteral("SELECT id, x FROM dyn3 ") + order);
    QVERIFY(grid()->VisibleRowCount() >= 5);
    QCOMPARE(GridText(*grid()), shown);
    QCOMPARE(m_shown, QStringList());
}

// The in-place editor holds the whole value; it used to keep 32,767
// characters, so copying lost the rest. The cell itself gets only its start.
// F2 on a 10 MB value used to lay the whole value out on every repaint: the
// window froze for seconds and took hundreds of megabytes; the editor now
// shows what its width can show, and copies the whole value.
void tst_gridresults::longValueThroughEditor()
{
    constexpr int kLength = 10 * 1000 * 1000;
    // A steady caret, so that two pictures of the editor compare.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    run(QStringLiteral("SELECT printf('%.*c', %1, 'x') || 'END' AS v").arg(kLength));
    QString whole = QStringLiteral("x").repeated(kLength) + QStringLiteral("END");
    QVERIFY(cell(0).size() < 2 * grid()->ColumnWidth(0) + 17);
    QVERIFY(whole.startsWith(cell(0)));
    QApplication::clipboard()->clear();

    const qint64 base = processmemory::resetPeak();
    QTest::keyClick(grid(), Qt::Key_F2);
    QVERIFY(grid()->EditorMode());
    GridCellEditor* editor = grid()->InplaceEditor();
    editor->repaint();
    QCOMPARE(editor->text().size(), whole.size());
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    editor->repaint();
    // The value as the engine gives it is 10 MB; its text, 20 MB, is shared
    // by the editor and the clipboard.
    const qint64 growth = processmemory::peakGrowth(base);
    QVERIFY2(!processmemory::kBoundsHold || growth <= 3 * qint64(kLength), qPrintable(QString::number(growth >> 20) + " MB"));
    QVERIFY(QApplication::clipboard()->text() == whole);

    // What it shows is the end of the value, where the caret stands after
    // selecting it all: the same picture as the editor over that end alone.
    const QImage shown = editor->grab().toImage();
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!grid()->EditorMode());
    whole.clear();
    run(QStringLiteral("SELECT printf('%.*c', 2000, 'x') || 'END' AS v"));
    QTest::keyClick(grid(), Qt::Key_F2);
    QVERIFY(grid()->EditorMode());
    QCOMPARE(editor->grab().toImage(), shown);
    QTest::keyClick(editor, Qt::Key_Escape);
}

// VARCHAR(400000000) used to give an 11-pixel column (an int overflowed).
void tst_gridresults::hugeDeclaredLength()
{
    Form1->Query1->Close();
    exec("CREATE TABLE wide(v VARCHAR(400000000), n INTEGER); INSERT INTO wide VALUES ('text', 7);");
    run(QStringLiteral("SELECT * FROM wide"));
    QCOMPARE(grid()->ColumnWidth(0), TDBGrid::kMaxColumnWidth);
    QTest::keyClick(grid(), Qt::Key_End);
    QCOMPARE(grid()->Col(), 1);
    QVERIFY(GridText(*grid()).endsWith(QStringLiteral("|[7]")));
    QCOMPARE(m_shown, QStringList());
}

// On a fresh connection to a non-empty database the first statement that
// fails before naming a table used to report "database schema has changed"
// over its own error; it reads as on any later run.
void tst_gridresults::firstTypoOnFreshConnection()
{
    Form1->Query1->Close();
    ReplaceDefaultSession(std::make_unique<TSession>(std::make_unique<SqliteEngine>()));
    run(QStringLiteral("SELECT nosuchcol"));
    run(QStringLiteral("SELECT nosuchcol"));
    const QString expected = QStringLiteral("SQL logic error\r\nno such column: nosuchcol\r\nLine 1, column 8.");
    QCOMPARE(m_shown, QStringList({expected, expected}));
}

int main(int argc, char** argv)
{
    TApplication application(argv[0]);
    application.SetTitle(QStringLiteral("Velmora 1.0"));
    tst_gridresults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gridresults.moc"
