// The real window short of memory on a server alias: in a child whose
// address space is held to what it holds once the window is up and the
// alias connected plus a little, a query over two million rows of an
// integer and a hundred characters is run and moved to its end with
// Ctrl+End, as a user does; each step ends with its rows or a message, the
// editor's text stays, the next statement runs, and the window closes and
// the program ends cleanly. This once ended the program (exit 134 or 139).
#include "app/Unit1.h"
#include "app/sessionuser.h"
#include "platform/messagebox.h"
#include "query/session.h"
#include "tests/app/windowwork.h"
#include "tests/pgtestserver.h"
#include "tests/sessionengines.h"
#include "tests/support/faults/childprocess.h"
#include "tests/support/faults/memorylimit.h"
#include "tests/testapplication.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class tst_windowmemory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void runAndCtrlEndShortOfMemory_data();
    void runAndCtrlEndShortOfMemory();

private:
    QTemporaryDir m_folder;
    QString m_previousFolder;
};

void tst_windowmemory::initTestCase()
{
    if (!kMemoryLimitsMeaningful)
        QSKIP(kNoMemoryLimits);
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    QCOMPARE(pgtest::exec("shop", "CREATE OR REPLACE VIEW wmem_gs AS "
                                  "SELECT n, repeat('x', 100) AS t FROM generate_series(1, 2000000) AS n"),
             QString());
    // libpq takes the role's password from its environment: no login dialog.
    qputenv("PGPASSWORD", pgtest::password());
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    InstallScreenSessionUser();
}

void tst_windowmemory::cleanupTestCase()
{
    qunsetenv("PGPASSWORD");
    if (!m_previousFolder.isEmpty())
        QDir::setCurrent(m_previousFolder);
    if (pgtest::missing().isEmpty())
        pgtest::exec("shop", "DROP VIEW IF EXISTS wmem_gs");
}

void tst_windowmemory::runAndCtrlEndShortOfMemory_data()
{
    QTest::addColumn<int>("headroomMb");
    for (const int mb : {5, 10, 20, 40, 80, 150, 300})
        QTest::addRow("%d MB", mb) << mb;
}

void tst_windowmemory::runAndCtrlEndShortOfMemory()
{
    QFETCH(int, headroomMb);
    const QString answer = RunInChild([headroomMb]() -> QString {
        QStringList shown;
        shown.reserve(16);
        SetMessageBoxInterceptor([&shown](const MessageBoxRequest& request) { shown << request.text; });
        Application->CreateForm(Form1);
        Form1->show();
        if (!QTest::qWaitForWindowExposed(Form1))
            return QStringLiteral("no window");
        WindowWork::run(QStringLiteral("SELECT n FROM \":shop:wmem_gs\" LIMIT 1"));
        if (!Form1->Query1->Active() || !shown.isEmpty())
            return QStringLiteral("no first run: ") + shown.join(u' ');
        const QString statement = QStringLiteral("SELECT * FROM \":shop:wmem_gs\"");
        bool active = false, atEnd = false;
        {
            MemoryLimit limit(headroomMb);
            WindowWork::run(statement);
            active = Form1->Query1->Active();
            if (active) {
                QTest::keyClick(Form1->DBGrid1, Qt::Key_End, Qt::ControlModifier);
                atEnd = Form1->Query1->Active()
                        && Form1->Query1->CellText(Form1->Query1->CurrentWindowRow(), 0) == QStringLiteral("2000000");
            }
        }
        QString outcome = active ? (atEnd ? QStringLiteral("at the end") : QStringLiteral("open"))
                                 : QStringLiteral("closed");
        for (const QString& text : std::as_const(shown))
            outcome += QStringLiteral(" [") + text.section(u'\n', 0, 0) + u']';
        if (Form1->Memo1->Text() != statement)
            outcome += QStringLiteral(" the editor's text changed");
        shown.clear();
        WindowWork::run(QStringLiteral("SELECT 'after' FROM \":shop:wmem_gs\" LIMIT 1"));
        const QString next = Form1->Query1->Active() ? Form1->Query1->CellText(0, 0) : shown.join(u' ');
        delete Form1;
        Form1 = nullptr;
        ReplaceDefaultSession(nullptr);
        SetMessageBoxInterceptor({});
        return outcome + QStringLiteral(" | ") + next;
    });
    qInfo().noquote() << answer;
    QVERIFY2(!answer.startsWith(QStringLiteral("child ended by signal")), qPrintable(answer));
    QVERIFY2(answer.endsWith(QStringLiteral(" | after")), qPrintable(answer));
    QVERIFY2(!answer.contains(QStringLiteral("the editor's text changed")), qPrintable(answer));
    const QString first = answer.section(QStringLiteral(" | "), 0, 0);
    QVERIFY2(first == QLatin1String("at the end") || first.contains(QStringLiteral("memory"), Qt::CaseInsensitive),
             qPrintable(answer));
}

VELMORA_TEST_MAIN(tst_windowmemory)
#include "tst_windowmemory.moc"
