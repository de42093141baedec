// Long work in the real window over real SQLite files: Esc stops a run and
// a move, the progress strip shows while the work lasts, the window keeps
// painting, and other input (keys, clicks, drops, closing the window) acts
// only once the work has ended, all of it and in its order.
#include "app/Unit1.h"
#include "app/sessionuser.h"
#include "app/loadprogress.h"
#include "app/workprogress.h"
#include "statementfiles/loadwatch.h"
#include "platform/dialogs/filedialog.h"
#include "platform/dialogs/messagebox.h"
#include "query/session.h"
#include "tests/app/windowwork.h"
#include "tests/sqlitefile.h"
#include "tests/sessionengines.h"
#include "tests/testapplication.h"

#include <sqlite3.h>

#include <QDir>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(WorkStage)

namespace {

// Rows 1, 2, 3, ... without end: a result no read can finish.
const QString kEndless = QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT i FROM c");

QString stripText(QWidget* over = nullptr)
{
    return WindowWork::stripText(over);
}

// A write that ends on its own: held up by another program's lock (see
// closeWaitsForTheWork), then quick.
const QString kSlowWrite = QStringLiteral("INSERT INTO big SELECT i FROM (WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL "
                                          "SELECT i + 1 FROM c LIMIT 500000) SELECT i FROM c)");

// The keys that reach a widget, by name, modifier keys left out.
class KeyRecorder : public QObject {
public:
    QStringList keys;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Control && key->key() != Qt::Key_Shift && key->key() != Qt::Key_Alt)
            keys << QKeySequence(key->keyCombination()).toString();
        return false;
    }
};

// Drops text at pos of the window as the window system does: enter, move,
// drop; the text goes with the drag. Whether the drop was taken, and how.
QString dropText(const QString& text, QPoint pos)
{
    QMimeData data;
    data.setText(text);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1->windowHandle(), &enter);
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1->windowHandle(), &move);
    QDropEvent drop(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1->windowHandle(), &drop);
    if (!drop.isAccepted())
        return QStringLiteral("refused");
    return drop.dropAction() == Qt::CopyAction ? QStringLiteral("copied") : QStringLiteral("moved");
}

// A point of the editor in the window's coordinates.
QPoint inEditor(QPoint viewportPoint)
{
    return Form1->Memo1->viewport()->mapTo(Form1, viewportPoint);
}

// The window's file-read watch, but holding the read half-way until it is
// stopped: a disk too slow to finish before the strip shows, however fast
// the machine. Once the strip is up over the editor, atStrip runs (the test
// presses Esc there).
class HeldLoad : public LoadWatch {
public:
    HeldLoad(LoadWatch* inner, std::function<void()> atStrip) : m_inner(inner), m_atStrip(std::move(atStrip)) {}
    LoadWatch* inner() const { return m_inner; }

    void beginLoad() override { m_inner->beginLoad(); }
    void endLoad() override { m_inner->endLoad(); }
    bool keepLoading(qint64 done, qint64 total) override
    {
        if (done * 2 < total)
            return m_inner->keepLoading(done, total);
        QDeadlineTimer cap(60000);   // only a guard against a hang
        while (m_inner->keepLoading(done, total)) {
            if (cap.hasExpired())
                return false;
            if (m_atStrip && !WindowWork::stripText(Form1->Memo1).isEmpty())
                std::exchange(m_atStrip, nullptr)();
            QThread::msleep(1);
        }
        return false;
    }

private:
    LoadWatch* m_inner;
    std::function<void()> m_atStrip;
};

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
    void cleanup();

    void runStoppedByEsc_data();
    void runStoppedByEsc();
    void windowPaintsAndHoldsInputDuringWork();
    void moveStoppedKeepsWindowAndGoesOn();
    void closeWaitsForTheWork_data();
    void closeWaitsForTheWork();
    void openingStoppedByEsc();
    void stripSaysStoppingOnceEscIsPressed();
    void stripTexts_data();
    void stripTexts();
    void stripFitsTheWindow_data();
    void stripFitsTheWindow();

private:
    void exec(const QByteArray& sql);
    qint64 count(const QByteArray& table);
    static void run(const QString& statement) { WindowWork::run(statement); }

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
    exec("CREATE TABLE t(x INTEGER); INSERT INTO t VALUES (1), (2), (3); CREATE TABLE big(i INTEGER)");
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

void tst_longwork::cleanup()
{
    m_work.clear();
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
    m_work.pressEscWhenStripShows();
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

// Input during the work used to be thrown away: a click into the editor
// and what was typed were lost.
void tst_longwork::windowPaintsAndHoldsInputDuringWork()
{
    // On lines of its own, so that a drop below them goes to the end.
    const QString statement = QStringLiteral("SELECT count(*)\r\nFROM (%1)\r\n").arg(kEndless);
    const QSize before = Form1->size();
    const int gridWidthBefore = Form1->DBGrid1->width();
    PaintCounter gridPaints;
    KeyRecorder editorKeys;
    QString stripDuring, textDuring, dropDuring;
    QStringList shownDuring;
    int gridWidthDuring = 0;
    m_work.soon([&] {
        // Through the window, as the window system delivers them: a click at
        // the editor's start, typing, Ctrl+End, typing, a drop at its end...
        QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {}, inEditor({3, 3}));
        QTest::keyClick(Form1->windowHandle(), 'y');
        QTest::keyClick(Form1->windowHandle(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(Form1->windowHandle(), 'x');
        dropDuring = dropText(QStringLiteral("z"), inEditor({10, Form1->Memo1->viewport()->height() - 4}));
        // ...and straight to a control: a click on the about button.
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        Form1->Memo1->installEventFilter(&editorKeys);
        Form1->DBGrid1->viewport()->installEventFilter(&gridPaints);
        Form1->resize(before + QSize(40, 0));   // as the window manager would
    });
    // Once the strip shows, the grid has been painted since the resize.
    m_work.poll([&] { return !stripText().isEmpty() && gridPaints.paints > 0; }, [&] {
        stripDuring = stripText();
        gridWidthDuring = Form1->DBGrid1->width();
        textDuring = Form1->Memo1->Text();
        shownDuring = m_shown;
        m_work.pressEsc();
    });
    run(statement);
    Form1->DBGrid1->viewport()->removeEventFilter(&gridPaints);

    // Nothing acted during the work; the drop was taken as a copy, so the
    // drag's source keeps its text.
    QCOMPARE(textDuring, statement);
    QCOMPARE(shownDuring, QStringList());
    QCOMPARE(dropDuring, QStringLiteral("copied"));
    QVERIFY2(stripDuring.startsWith(QStringLiteral("Выполнение запроса… 0:00")), qPrintable(stripDuring));
    QVERIFY2(stripDuring.endsWith(QStringLiteral("Esc — остановить")), qPrintable(stripDuring));
    QCOMPARE(gridWidthDuring, gridWidthBefore + 40);   // the resize rule ran during the work
    QVERIFY(gridPaints.paints > 0);
    QCOMPARE(stripText(), QString());

    // Once the work has ended all of it happens, in its order; Esc only stopped it.
    QTRY_COMPARE(m_shown.size(), 2);
    QVERIFY2(m_shown.first().startsWith(QStringLiteral("The work was stopped by the user")), qPrintable(m_shown.first()));
    QVERIFY2(m_shown.last().startsWith(QStringLiteral("Velmora 1.0. Автор")), qPrintable(m_shown.last()));
    QCOMPARE(Form1->Memo1->Text(), u'y' + statement + QStringLiteral("xz"));
    Form1->Memo1->removeEventFilter(&editorKeys);
    QCOMPARE(editorKeys.keys, (QStringList{QStringLiteral("Y"), QStringLiteral("Ctrl+End"), QStringLiteral("X")}));
    QCOMPARE(QApplication::focusWidget(), Form1->Button2);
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
        m_work.whenStripShows([&] {
            stripDuring = stripText();
            m_work.pressEsc();
        });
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

void tst_longwork::closeWaitsForTheWork_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("esc");   // pressed after the close; otherwise the write goes on to its end
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("rowsWritten");
    QTest::newRow("a write ends and stays") << kSlowWrite << false << "Error creating cursor handle" << qint64(500000);
    QTest::newRow("a run stopped with Esc") << QStringLiteral("SELECT count(*) FROM (%1)").arg(kEndless) << true
                                            << "The work was stopped by the user" << qint64(0);
}

// Closing the window during a write used to stop it, and SQLite rolled it
// back without a word. The close waits for the work to end like any input:
// the statement ends, its outcome is shown, and the window then closes. Only
// Esc stops the work.
void tst_longwork::closeWaitsForTheWork()
{
    QFETCH(QString, statement);
    QFETCH(bool, esc);
    QFETCH(QString, shown);
    QFETCH(qint64, rowsWritten);
    Form1->show();   // a test before may have closed it
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    exec("DELETE FROM big");
    // Another program holds the file's write lock until the close has come,
    // so the write is still under way then, however fast the machine.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(m_folder.filePath(QStringLiteral("velmora.db"))), &other), SQLITE_OK);
    const auto closeOther = qScopeGuard([&other] { sqlite3_close(other); });
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    bool visibleAfterClose = false;
    m_work.soon([&] {
        QCloseEvent close;   // as the window system asks for Alt+F4
        QCoreApplication::sendEvent(Form1->windowHandle(), &close);
        visibleAfterClose = Form1->isVisible();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        if (esc)
            m_work.pressEsc();
    });
    run(statement);
    QVERIFY(visibleAfterClose);
    QCOMPARE(m_shown.size(), 1);
    QVERIFY2(m_shown.first().startsWith(shown), qPrintable(m_shown.first()));
    QCOMPARE(count("big"), rowsWritten);
    QTRY_VERIFY(!Form1->isVisible());
    QCOMPARE(m_shown.size(), 1);
}

// Opening a large file used to freeze the window until it was read. A read
// that lasts shows the strip over the editor, and Esc stops it with the
// editor as it was; a slow disk is stood in for by a read held half-way
// until the stop comes.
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
    HeldLoad held(CurrentLoadWatch(), [&] {
        stripDuring = stripText(memo);
        for (QLabel* strip : memo->findChildren<QLabel*>(QStringLiteral("WorkStrip")))
            strip->installEventFilter(&stripPaints);
        // Once the strip has been painted, while the window takes its events.
        m_work.poll([&stripPaints] { return stripPaints.paints > 0; }, [this] { m_work.pressEsc(); });
    });
    InstallLoadWatch(&held);
    QTest::mouseClick(Form1->Button6, Qt::LeftButton);
    InstallLoadWatch(held.inner());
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
    // Work that asks until the strip shows, is stopped, and goes on asking
    // until the strip says so: each step follows the one before.
    QString running;
    QString stopping;
    bool escPosted = false;
    bool stopSeen = false;
    QDeadlineTimer cap(60000);   // only a guard against a hang
    while (!cap.hasExpired() && (stopping.isEmpty() || !stopSeen)) {
        stopSeen |= !monitor.keepGoing(WorkStage::Running, 0);
        const QString shown = stripText();
        if (!escPosted && !shown.isEmpty()) {
            running = shown;
            QCoreApplication::postEvent(Form1->DBGrid1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            escPosted = true;
        } else if (stopSeen && !shown.startsWith(QStringLiteral("Выполнение"))) {
            stopping = shown;
        }
        QThread::msleep(1);
    }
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
    // Behind a connection pooler whose server connections are all taken.
    QTest::newRow("awaiting a server") << WorkStage::AwaitingServer << qint64(0) << qint64(4200) << false
                                       << QStringLiteral("Ожидание свободного соединения пула с сервером… 0:04") + esc;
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
    QCOMPARE(ScreenWorkMonitor::stripText(stage, rows, elapsedMs, stopping), text);
}

void tst_longwork::stripFitsTheWindow_data()
{
    QTest::addColumn<QStringList>("forms");
    QTest::addColumn<QString>("shown");
    const QString esc = QStringLiteral("   Esc — остановить");
    QTest::newRow("running") << ScreenWorkMonitor::stripForms(WorkStage::Running, 0, 5000)
                             << QStringLiteral("Выполнение запроса… 0:05") + esc;
    // Cut at the window's design width: "…прочитано 4 899 833... 0:00 Esc — остановит".
    QTest::newRow("reading millions of rows") << ScreenWorkMonitor::stripForms(WorkStage::Reading, 4899833, 600000)
                                              << QStringLiteral("Прочитано 4\u00a0899\u00a0833… 10:00") + esc;
    QTest::newRow("reading a file") << ScreenLoadWatch::stripForms(100, 1000, false)
                                    << QStringLiteral("Чтение файла: 100 %… 0:01") + esc;
}

// At the window's design width each strip says the most that fits, its Esc
// hint whole.
void tst_longwork::stripFitsTheWindow()
{
    QFETCH(QStringList, forms);
    QFETCH(QString, shown);
    Form1->show();   // a test before closes it
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    Form1->resize(397 - (Form1->frameGeometry().width() - Form1->width()), Form1->height());
    QTRY_COMPARE(Form1->DBGrid1->width(), 372);
    TWorkStrip strip;
    strip.Show(Form1->DBGrid1, forms);
    const auto* label = Form1->DBGrid1->findChild<QLabel*>(QStringLiteral("WorkStrip"));
    QVERIFY(label);
    QVERIFY(label->fontMetrics().horizontalAdvance(strip.Text()) <= strip.TextRoom(372));
    QCOMPARE(strip.Text(), shown);
    strip.Hide();
}

VELMORA_TEST_MAIN(tst_longwork)
#include "tst_longwork.moc"
