// Long work in the real window over real SQLite files: Esc stops a run and
// a move, the progress strip shows while the work lasts, the window keeps
// painting, no other input acts meanwhile, and closing the window stops the
// work and then closes it.
#include "app/Unit1.h"
#include "app/sessionuser.h"
#include "app/workprogress.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "query/session.h"
#include "tests/app/windowwork.h"
#include "tests/sqlitefile.h"
#include "tests/testapplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(WorkStage)

namespace {

// Rows 1, 2, 3, ... without end: a result no read can finish.
const QString kEndless = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT i FROM c");

// What the progress strip over the grid (or another control) says now; empty
// while it is hidden.
QString stripText(QWidget* over = nullptr)
{
    for (QLabel* strip : (over ? over : Form1->DBGrid1)->findChildren<QLabel*>(QStringLiteral("WorkStrip")))
        if (strip->isVisible())
            return strip->text();
    return QString();
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

class tst_longwork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void runStoppedByEsc_data();
    void runStoppedByEsc();
    void windowPaintsAndDropsInputDuringWork();
    void moveStoppedKeepsWindowAndGoesOn();
    void closingStopsWorkThenCloses();
    void openingStoppedByEsc();
    void stripSaysStoppingOnceEscIsPressed();
    void stripTexts_data();
    void stripTexts();

private:
    void exec(const QByteArray& sql);
    qint64 count(const QByteArray& table);
    static void run(const QString& statement) { WindowWork::run(statement); }
    static void at(int ms, const std::function<void()>& what) { WindowWork::at(ms, what); }

    QTemporaryDir m_folder;
    QString m_previousFolder;
    QStringList m_shown;   // what reached the exception box and message boxes
    WindowWork m_work;
};

void tst_longwork::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    exec("CREATE TABLE t(x INTEGER); INSERT INTO t VALUES (1), (2), (3)");
    SetMessageBoxInterceptor([this](const MessageBoxRequest& request) { m_shown << request.text; });
    InstallScreenSessionUser();
    Application->CreateForm(Form1);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void tst_longwork::cleanupTestCase()
{
    delete Form1;
    Form1 = nullptr;
    ReplaceDefaultSession(nullptr);
    SetMessageBoxInterceptor({});
    QDir::setCurrent(m_previousFolder);
}

void tst_longwork::init()
{
    m_shown.clear();
}

void tst_longwork::exec(const QByteArray& sql)
{
    QCOMPARE(sqlitefile::exec(m_folder.filePath(QStringLiteral("velmora.db")), sql), QString());
}

qint64 tst_longwork::count(const QByteArray& table)
{
    return sqlitefile::integer(m_folder.filePath(QStringLiteral("velmora.db")), "SELECT count(*) FROM " + table);
}

void tst_longwork::runStoppedByEsc_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("a query that runs for minutes") << QStringLiteral("SELECT count(*) FROM (%1)").arg(kEndless);
    QTest::newRow("a write that runs for minutes") << QStringLiteral("INSERT INTO t SELECT i FROM (%1)").arg(kEndless);
}

void tst_longwork::runStoppedByEsc()
{
    QFETCH(QString, statement);
    m_work.pressEscAt(300);
    run(statement);
    m_work.reportStop("run");
    QCOMPARE(m_shown.size(), 1);
    QVERIFY2(m_shown.first().startsWith(QStringLiteral("The work was stopped by the user")), qPrintable(m_shown.first()));
    QVERIFY(!Form1->Query1->Active());
    QCOMPARE(stripText(), QString());
    // A stopped write leaves nothing behind; the next run works.
    QCOMPARE(count("t"), 3);
    run(QStringLiteral("SELECT sum(x) FROM t"));
    QVERIFY(Form1->Query1->Active());
    QCOMPARE(Form1->Query1->CellText(0, 0), QStringLiteral("6"));
    QCOMPARE(m_shown.size(), 1);
}

void tst_longwork::windowPaintsAndDropsInputDuringWork()
{
    const QString statement = QStringLiteral("SELECT count(*) FROM (%1)").arg(kEndless);
    const QSize before = Form1->size();
    const int gridWidthBefore = Form1->DBGrid1->width();
    PaintCounter gridPaints;
    QString stripDuring;
    int gridWidthDuring = 0;
    at(100, [] {
        // Typing, a click on the about button, and a second run: all dropped.
        QTest::keyClicks(Form1->Memo1, QStringLiteral("zz"));
        QTest::keyClick(Form1->Memo1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Form1->Memo1, Qt::Key_Delete);
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    });
    at(200, [&] {
        Form1->DBGrid1->viewport()->installEventFilter(&gridPaints);
        Form1->resize(before + QSize(40, 0));   // as the window manager would
    });
    at(700, [&] {
        stripDuring = stripText();
        gridWidthDuring = Form1->DBGrid1->width();
    });
    m_work.pressEscAt(800);
    run(statement);
    Form1->DBGrid1->viewport()->removeEventFilter(&gridPaints);

    QCOMPARE(Form1->Memo1->Text(), statement);
    QCOMPARE(m_shown.size(), 1);   // the stop alone: no about box, no second run
    QVERIFY2(m_shown.first().startsWith(QStringLiteral("The work was stopped by the user")), qPrintable(m_shown.first()));
    QVERIFY2(stripDuring.startsWith(QStringLiteral("Выполнение запроса… 0:00")), qPrintable(stripDuring));
    QVERIFY2(stripDuring.endsWith(QStringLiteral("Esc — остановить")), qPrintable(stripDuring));
    QCOMPARE(gridWidthDuring, gridWidthBefore + 40);   // the resize rule ran during the work
    QVERIFY(gridPaints.paints > 0);
    QCOMPARE(stripText(), QString());
    Form1->resize(before);
}

void tst_longwork::moveStoppedKeepsWindowAndGoesOn()
{
    // random() shows whether a row was made again: a kept row keeps its value.
    run(QStringLiteral("SELECT i, random() AS r FROM (%1)").arg(kEndless));
    TQuery* query = Form1->Query1;
    QVERIFY(query->Active());
    const QString firstValue = query->CellText(0, 1);
    Form1->DBGrid1->setFocus();
    qint64 readBefore = query->RowsReadFromEngine();
    for (int stop = 0; stop < 2; ++stop) {
        QString stripDuring;
        at(700, [&] { stripDuring = stripText(); });
        m_work.pressEscAt(800);
        QTest::keyClick(Form1->DBGrid1, Qt::Key_End, Qt::ControlModifier);
        m_work.reportStop("move");
        QVERIFY2(stripDuring.startsWith(QStringLiteral("Чтение строк: прочитано ")), qPrintable(stripDuring));
        // Where it was, nothing shown as read, and the rows read kept.
        QVERIFY(query->Active());
        QCOMPARE(query->RecNo(), 0);
        QCOMPARE(query->CellText(0, 0), QStringLiteral("1"));
        QCOMPARE(query->RecordCount(), -1);
        QVERIFY2(query->RowsReadFromEngine() > readBefore,
                 qPrintable(QStringLiteral("%1 rows, %2 before").arg(query->RowsReadFromEngine()).arg(readBefore)));
        readBefore = query->RowsReadFromEngine();
    }
    QCOMPARE(m_shown, QStringList());
    // Rows read are not made again: far down and back, the first row is the same.
    QTest::keyClick(Form1->DBGrid1, Qt::Key_PageDown);
    QTest::keyClick(Form1->DBGrid1, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(query->CellText(0, 1), firstValue);
    QCOMPARE(query->RowsReadFromEngine(), readBefore);
}

void tst_longwork::closingStopsWorkThenCloses()
{
    at(300, [] { Form1->close(); });
    run(QStringLiteral("SELECT count(*) FROM (%1)").arg(kEndless));
    QCOMPARE(m_shown, QStringList());   // closing is no failure to report
    QVERIFY(!Form1->Query1->Active());
    QTRY_VERIFY(!Form1->isVisible());
}

// Opening a large file used to freeze the window until it was read. A read
// that lasts shows the strip over the editor, and Esc stops it with the
// editor as it was; a slow disk is stood in for by a pause while it paints.
void tst_longwork::openingStoppedByEsc()
{
    Form1->show();   // a test before closes it
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    const QString path = m_folder.filePath(QStringLiteral("large.sql"));
    const QByteArray line = QByteArray("SELECT 1;").repeated(10) + "\r\n";
    const int lines = (64 << 20) / line.size();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(line.repeated(lines)) > 0);
    }
    SetFileDialogInterceptor([&path](const TFileDialog&) { return std::optional<FileDialogChoice>({path, 1}); });
    const auto noDialog = qScopeGuard([] { SetFileDialogInterceptor({}); });
    TMemo* memo = Form1->Memo1;
    memo->SetText(QStringLiteral("SELECT 'kept'"));
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("x"));
    memo->Select(3, 5);

    QString stripDuring;
    PaintCounter stripPaints;
    at(0, [&] {
        QThread::msleep(600);
        at(0, [&] {
            stripDuring = stripText(memo);
            for (QLabel* strip : memo->findChildren<QLabel*>(QStringLiteral("WorkStrip")))
                strip->installEventFilter(&stripPaints);
            m_work.pressEscAt(50);
        });
    });
    QTest::mouseClick(Form1->Button6, Qt::LeftButton);
    QVERIFY2(stripDuring.startsWith(QStringLiteral("Чтение файла: ")), qPrintable(stripDuring));
    QVERIFY2(stripDuring.endsWith(QStringLiteral("Esc — остановить")), qPrintable(stripDuring));
    // Painted over the editor while the editor's text waits for the end.
    QVERIFY(stripPaints.paints > 0);
    QCOMPARE(stripText(memo), QString());
    QCOMPARE(memo->Text(), QStringLiteral("xSELECT 'kept'"));
    QCOMPARE(memo->AnchorPos(), 3);
    QCOMPARE(memo->CaretPos(), 5);
    QVERIFY(memo->CanUndo());
    QCOMPARE(m_shown, QStringList());   // the user's own stop: nothing to report

    // Unstopped, the file is read whole.
    QTest::mouseClick(Form1->Button6, Qt::LeftButton);
    QCOMPARE(memo->Content().lineCount(), lines + 1);
    QCOMPARE(memo->Lines().first(), QString::fromLatin1(line.chopped(2)));
    QVERIFY(!memo->CanUndo());
}

// Work may go on for a moment after Esc (a server answering the cancel, a
// step let end): the strip then said the work was still running.
void tst_longwork::stripSaysStoppingOnceEscIsPressed()
{
    Form1->show();   // a test before closes it
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    ScreenWorkMonitor monitor;
    monitor.beginWork();
    QElapsedTimer clock;
    clock.start();
    QString running;
    bool escPosted = false;
    bool stopSeen = false;
    while (clock.elapsed() < 1400) {
        stopSeen |= !monitor.keepGoing(WorkStage::Running, 0);
        if (!escPosted && clock.elapsed() >= 800) {
            running = stripText();
            QCoreApplication::postEvent(Form1->DBGrid1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            escPosted = true;
        }
        QThread::msleep(2);
    }
    const QString stopping = stripText();
    monitor.endWork();
    QVERIFY(stopSeen);
    // The exact texts are the table's below; here, which one shows when.
    QVERIFY2(running.startsWith(QStringLiteral("Выполнение запроса… 0:0")), qPrintable(running));
    QVERIFY2(stopping.startsWith(QStringLiteral("Остановка… 0:0")), qPrintable(stopping));
    QCOMPARE(stripText(), QString());
}

void tst_longwork::stripTexts_data()
{
    QTest::addColumn<WorkStage>("stage");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<bool>("stopping");
    QTest::addColumn<QString>("text");
    const QString esc = QStringLiteral("   Esc — остановить");
    QTest::newRow("connecting") << WorkStage::Connecting << qint64(0) << qint64(500) << false
                                << QStringLiteral("Соединение с сервером… 0:00") + esc;
    QTest::newRow("running") << WorkStage::Running << qint64(0) << qint64(61999) << false
                             << QStringLiteral("Выполнение запроса… 1:01") + esc;
    QTest::newRow("reading, no row yet") << WorkStage::Reading << qint64(0) << qint64(2000) << false
                                         << QStringLiteral("Чтение строк… 0:02") + esc;
    // Thousands grouped as the window's language writes them (a no-break space).
    QTest::newRow("reading rows") << WorkStage::Reading << qint64(1234567) << qint64(600000) << false
                                  << QStringLiteral("Чтение строк: прочитано 1\u00a0234\u00a0567… 10:00") + esc;
    // Esc has been pressed: no second call to press it.
    QTest::newRow("stopping a run") << WorkStage::Running << qint64(0) << qint64(3500) << true
                                    << QStringLiteral("Остановка… 0:03");
    QTest::newRow("stopping a read") << WorkStage::Reading << qint64(1000) << qint64(75000) << true
                                     << QStringLiteral("Остановка… 1:15");
}

void tst_longwork::stripTexts()
{
    QFETCH(WorkStage, stage);
    QFETCH(qint64, rows);
    QFETCH(qint64, elapsedMs);
    QFETCH(bool, stopping);
    QFETCH(QString, text);
    QCOMPARE(ScreenWorkMonitor::StripText(stage, rows, elapsedMs, stopping), text);
}

VELMORA_TEST_MAIN(tst_longwork)
#include "tst_longwork.moc"
