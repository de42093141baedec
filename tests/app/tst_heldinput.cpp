// Input held during long work in the real window, handed back once the work
// has ended: a click on a button acts where it was made, whatever the pointer
// did afterwards, and what was typed for a box or dialog that a held click
// opens reaches that box or dialog. The work is a write waiting for another
// program's lock, held open until the test lets it go.
#include "app/Unit1.h"
#include "app/sessionuser.h"
#include "platform/dialogs/filedialog.h"
#include "platform/dialogs/messagebox.h"
#include "query/session.h"
#include "tests/app/windowwork.h"
#include "tests/sqlitefile.h"
#include "tests/sessionengines.h"
#include "tests/support/faults/writegate.h"
#include "tests/testapplication.h"

#include <QClipboard>
#include <QLineEdit>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A point of a control in the window's coordinates.
QPoint inWindow(QWidget* control, QPoint point)
{
    return control->mapTo(Form1, point);
}

QPoint centreOf(QWidget* control)
{
    return inWindow(control, control->rect().center());
}

// Closes a box or dialog that the input meant for it never reached, so that
// the fault fails the test instead of hanging it: a bound, never a pace.
class Watchdog {
public:
    explicit Watchdog(QStringList& log)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [&log] {
            if (QWidget* open = QApplication::activeModalWidget()) {
                QString typed;
                for (QLineEdit* edit : open->findChildren<QLineEdit*>())
                    typed += edit->text();
                log << QStringLiteral("left open: %1 holding \"%2\"").arg(open->windowTitle(), typed);
                open->close();
            }
        });
        m_timer.start(20000);
    }

private:
    QTimer m_timer;
};

}  // namespace

class tst_heldinput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void heldClickActsWherePressed_data();
    void heldClickActsWherePressed();
    void typedPathOpensTheFile();
    void returnReachesTheBox();

private:
    QString database() const { return m_folder.filePath(QStringLiteral("velmora.db")); }
    qint64 rows() const { return sqlitefile::integer(database(), "SELECT count(*) FROM t"); }
    TButton* button(const QString& caption) const;
    // Runs the write with the gate closed; during the work does what, then
    // opens the gate. Returns when the run has ended.
    void runHeld(const std::function<void()>& what);

    QTemporaryDir m_folder;
    QString m_previousFolder;
    QStringList m_shown;     // what reached the exception box and message boxes
    QStringList m_dialogs;   // the file dialogs asked for
    bool m_realAboutBox = false;   // the about box shown for real, not only noted
    WindowWork m_work;
};

void tst_heldinput::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    QCOMPARE(sqlitefile::exec(database(), "CREATE TABLE t(x INTEGER)"), QString());
    SetMessageBoxInterceptor([this](const MessageBoxRequest& request) {
        m_shown << request.text;
        if (m_realAboutBox && request.caption == QStringLiteral("ИНФОРМАЦЬОН")) {
            StandardMessageBox box(request);
            m_shown << QStringLiteral("closed with %1").arg(box.exec() == QMessageBox::Ok ? "OK" : "something else");
        }
    });
    SetFileDialogInterceptor([this](const TFileDialog& dialog) {
        m_dialogs << (dialog.DialogMode() == TFileDialog::Mode::Open ? QStringLiteral("open") : QStringLiteral("save"));
        return std::optional<FileDialogChoice>();
    });
    InstallScreenSessionUser();
    Application->CreateForm(Form1);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // The first run connects the database (and gives it its journal), so
    // that the gate's lock later holds only the writes.
    WindowWork::run(QStringLiteral("SELECT 1"));
    QVERIFY(Form1->Query1->Active());
}

void tst_heldinput::cleanupTestCase()
{
    delete Form1;
    Form1 = nullptr;
    ReplaceDefaultSession(nullptr);
    SetMessageBoxInterceptor({});
    SetFileDialogInterceptor({});
    QDir::setCurrent(m_previousFolder);
}

void tst_heldinput::init()
{
    if (!Form1->isVisible()) {   // "Выход" closed it
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    m_shown.clear();
    m_dialogs.clear();
    m_work.clear();
}

TButton* tst_heldinput::button(const QString& caption) const
{
    for (TButton* each : Form1->findChildren<TButton*>())
        if (each->text() == caption)
            return each;
    return nullptr;
}

void tst_heldinput::runHeld(const std::function<void()>& what)
{
    WriteGate gate(database());
    QVERIFY(gate.closed());
    // Fires at the work's first pump: the window takes no event before.
    m_work.soon([&] {
        what();
        gate.open();
    });
    WindowWork::run(QStringLiteral("INSERT INTO t VALUES (1)"));
}

void tst_heldinput::heldClickActsWherePressed_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("acted");
    QTest::newRow("SQL-Запрос") << "SQL-Запрос" << "shown: Error creating cursor handle.; rows: 2";
    QTest::newRow("О...") << "О..." << "shown: Velmora 1.0. Автор; rows: 1";
    QTest::newRow("Выход") << "Выход" << "closed; rows: 1";
    QTest::newRow("Вставка") << "Вставка" << "pasted; rows: 1";
    QTest::newRow("Сохранить") << "Сохранить" << "dialog: save; rows: 1";
    QTest::newRow("Открыть") << "Открыть" << "dialog: open; rows: 1";
}

// A click made during the work did nothing when the pointer had moved off
// the button before the work ended: the held release was judged where the
// pointer was then.
void tst_heldinput::heldClickActsWherePressed()
{
    QFETCH(QString, caption);
    QFETCH(QString, acted);
    TButton* pressed = button(caption);
    QVERIFY(pressed);
    QCOMPARE(sqlitefile::exec(database(), "DELETE FROM t"), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    Form1->Memo1->setFocus();
    QWindow* window = Form1->windowHandle();
    runHeld([&] {
        // As the window system delivers them: a press and a release on the
        // button, then the pointer away over the editor and the grid.
        QTest::mousePress(window, Qt::LeftButton, {}, centreOf(pressed));
        QTest::mouseRelease(window, Qt::LeftButton, {}, centreOf(pressed));
        QTest::mouseMove(window, centreOf(Form1->Memo1));
        QTest::mouseMove(window, centreOf(Form1->DBGrid1));
    });
    QCOMPARE(m_shown.value(0), QStringLiteral("Error creating cursor handle."));   // the write's own end
    QTRY_VERIFY(m_shown.size() > 1 || !m_dialogs.isEmpty() || !Form1->isVisible()
                || Form1->Memo1->Text().contains(QStringLiteral("pasted")));
    QStringList happened;
    for (const QString& shown : m_shown.mid(1))
        happened << QStringLiteral("shown: ") + shown.left(shown.startsWith(u'V') ? 18 : shown.size());
    for (const QString& dialog : m_dialogs)
        happened << QStringLiteral("dialog: ") + dialog;
    if (!Form1->isVisible())
        happened << QStringLiteral("closed");
    if (Form1->Memo1->Text().contains(QStringLiteral("pasted")))
        happened << QStringLiteral("pasted");
    happened << QStringLiteral("rows: %1").arg(rows());
    QCOMPARE(happened.join(QStringLiteral("; ")), acted);
}

// Typed during the work after a click on "Открыть", a path used to wait for
// the dialog to close and then reach the main window: the dialog opened
// empty. Then the Enter typed after it was taken by the popup of the dialog's
// name completer, which the path had opened, and the dialog stayed open: a
// real Enter there opens the file.
void tst_heldinput::typedPathOpensTheFile()
{
    const QString path = m_folder.filePath(QStringLiteral("typed.sql"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("SELECT 'typed'") > 0);
    }
    SetFileDialogInterceptor({});   // the toolkit's own dialog
    const auto noDialog = qScopeGuard([this] {
        SetFileDialogInterceptor([this](const TFileDialog&) {
            m_dialogs << QStringLiteral("asked");
            return std::optional<FileDialogChoice>();
        });
    });
    QStringList left;
    Watchdog watchdog(left);
    Form1->Memo1->setFocus();
    QWindow* window = Form1->windowHandle();
    runHeld([&] {
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(Form1->Button6));
        for (const QChar typed : path)
            QTest::keyClick(window, typed.toLatin1());
        QTest::keyClick(window, Qt::Key_Return);
    });
    QTRY_VERIFY_WITH_TIMEOUT(Form1->Memo1->Text() == QStringLiteral("SELECT 'typed'") || !left.isEmpty(), 30000);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u';')));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(Form1->OpenDialog1->FileName, path);
}

// After a click on "О..." during the work, Return left the box open and
// reached the main window once it was closed. What came for the main window
// while the box is open is lost, as the box keeps it from the window system.
void tst_heldinput::returnReachesTheBox()
{
    m_realAboutBox = true;
    const auto noBox = qScopeGuard([this] { m_realAboutBox = false; });
    Form1->Memo1->setFocus();
    QStringList left;
    Watchdog watchdog(left);
    QWindow* window = Form1->windowHandle();
    runHeld([&] {
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(Form1->Button2));
        QCloseEvent close;   // Alt+F4 on the main window, which the box then keeps
        QCoreApplication::sendEvent(window, &close);
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(Form1->Button3));   // "Выход", kept too
        QTest::keyClick(window, Qt::Key_Return);
    });
    QTRY_VERIFY_WITH_TIMEOUT(m_shown.size() == 3 || !left.isEmpty(), 30000);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u';')));
    QCOMPARE(m_shown.value(2), QStringLiteral("closed with OK"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(Form1->isVisible());   // the close and the click came while the box was open
}

VELMORA_TEST_MAIN(tst_heldinput)
#include "tst_heldinput.moc"
