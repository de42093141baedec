// Long work on a server in the real window, beside the throwaway PostgreSQL
// server: Esc stops a statement (the server cancels it, and its backend is
// idle afterwards), a connect to a server that never answers, a connect
// whose host name the name server keeps waiting, and a browse whose backend
// has stopped answering, which the window then closes over.
#include "app/Unit1.h"
#include "app/sessionuser.h"
#include "platform/dialogs/messagebox.h"
#include "query/session.h"
#include "tests/pgtestserver.h"
#include "engine/offthread.h"
#include "tests/support/faults/silentport.h"
#include "tests/support/faults/slowlookup.h"
#include "tests/app/windowwork.h"
#include "tests/sessionengines.h"
#include "tests/testapplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

class tst_serverlongwork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void statementStoppedAndBackendIdle();
    void connectToSilentServerStopped();
    void nameLookupStopped();
    void stoppedBackendThenEscAndClose();

private:
    static void run(const QString& statement) { WindowWork::run(statement); }

    QTemporaryDir m_folder;
    QString m_previousFolder;
    QStringList m_shown;
    WindowWork m_work;
};

void tst_serverlongwork::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    QCOMPARE(pgtest::exec("shop", "DROP TABLE IF EXISTS lw_items;"
                                  "CREATE TABLE lw_items AS SELECT n AS id FROM generate_series(1, 3) AS n"),
             QString());
    // libpq takes the role's password from its environment: no login dialog.
    qputenv("PGPASSWORD", pgtest::password());
    QVERIFY(m_folder.isValid());
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    SetMessageBoxInterceptor([this](const MessageBoxRequest& request) { m_shown << request.text; });
    InstallScreenSessionUser();
}

void tst_serverlongwork::cleanupTestCase()
{
    SetMessageBoxInterceptor({});
    qunsetenv("PGPASSWORD");
    QDir::setCurrent(m_previousFolder);
    if (pgtest::missing().isEmpty())
        pgtest::exec("shop", "DROP TABLE IF EXISTS lw_items");
}

void tst_serverlongwork::init()
{
    m_shown.clear();
    Application->CreateForm(Form1);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void tst_serverlongwork::cleanup()
{
    m_work.clear();
    delete Form1;
    Form1 = nullptr;
    ReplaceDefaultSession(nullptr);
}

void tst_serverlongwork::statementStoppedAndBackendIdle()
{
    run(QStringLiteral("SELECT pg_backend_pid() FROM \":shop:lw_items\" LIMIT 1"));
    QVERIFY(Form1->Query1->Active());
    const QString backend = Form1->Query1->CellText(0, 0);

    m_work.pressEscWhenStripShows();
    run(QStringLiteral("SELECT pg_sleep(60), id FROM \":shop:lw_items\""));
    m_work.reportStop("run");
    QCOMPARE(m_shown.size(), 1);
    QVERIFY2(m_shown.first().startsWith(QStringLiteral("The work was stopped by the user")), qPrintable(m_shown.first()));
    QVERIFY(!Form1->Query1->Active());
    // The server cancelled the statement: the same backend is idle, and runs the next one.
    QCOMPARE(pgtest::backendState(backend.toLongLong()), QStringLiteral("idle"));
    run(QStringLiteral("SELECT pg_backend_pid(), id FROM \":shop:lw_items\""));
    QVERIFY(Form1->Query1->Active());
    QCOMPARE(Form1->Query1->CellText(0, 0), backend);
    QCOMPARE(m_shown.size(), 1);
}

void tst_serverlongwork::connectToSilentServerStopped()
{
    SilentPort silent;
    QVERIFY(silent.port() > 0);
    const QByteArray host = qgetenv("PGHOST");
    const QByteArray port = qgetenv("PGPORT");
    qputenv("PGHOST", "127.0.0.1");
    qputenv("PGPORT", QByteArray::number(silent.port()));
    m_work.pressEscWhenStripShows();
    run(QStringLiteral("SELECT * FROM \":lw_nowhere:t\""));
    m_work.reportStop("connect");
    host.isNull() ? qunsetenv("PGHOST") : qputenv("PGHOST", host);
    qputenv("PGPORT", port);
    QCOMPARE(m_shown.size(), 1);
    QVERIFY2(m_shown.first().startsWith(QStringLiteral("The work was stopped by the user")), qPrintable(m_shown.first()));
    QVERIFY(!Form1->Query1->Active());
}

// The window hung, deaf to Esc, for as long as the name server kept libpq's
// lookup waiting.
void tst_serverlongwork::nameLookupStopped()
{
    const QByteArray host = qgetenv("PGHOST");
    qputenv("PGHOST", slowlookup::kSlowHost);
    m_work.pressEscWhenStripShows();
    run(QStringLiteral("SELECT * FROM \":lw_nowhere:t\""));
    const int heldAtTheEnd = slowlookup::lookupsHeld;
    m_work.reportStop("connect");
    host.isNull() ? qunsetenv("PGHOST") : qputenv("PGHOST", host);
    QCOMPARE(heldAtTheEnd, 1);   // the run ended while the lookup waited
    QCOMPARE(m_shown.size(), 1);
    QVERIFY2(m_shown.first().startsWith(QStringLiteral("The work was stopped by the user")), qPrintable(m_shown.first()));
    QVERIFY(!Form1->Query1->Active());
    // The lookup was left to the attempt's own thread, which ends it and the
    // attempt once the name server answers.
    QCOMPARE(offthread::leftRunning(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(offthread::leftRunning(), 0, 60000);   // a guard, not a pace
    QCOMPARE(slowlookup::lookupsHeld.load(), 0);
}

void tst_serverlongwork::stoppedBackendThenEscAndClose()
{
    run(QStringLiteral("SELECT pg_backend_pid() AS pid, n FROM \":shop:lw_items\" "
                       "CROSS JOIN generate_series(1, 10000000) AS n"));
    TQuery* query = Form1->Query1;
    QVERIFY(query->Active());
    const qint64 pid = query->CellText(0, 0).toLongLong();
    QVERIFY(pid > 0);
    const pgtest::StoppedBackend backend(pid);
    QVERIFY(backend.stopped());

    Form1->DBGrid1->setFocus();
    m_work.pressEscWhenStripShows();
    QTest::keyClick(Form1->DBGrid1, Qt::Key_End, Qt::ControlModifier);
    m_work.reportStop("move");
    QVERIFY(query->Active());
    QCOMPARE(query->RecNo(), 0);
    QCOMPARE(m_shown, QStringList());

    // Closed while the backend still does not answer: the window goes, and
    // letting the result go does not wait for the server.
    Form1->close();
    QVERIFY(!Form1->isVisible());
    QElapsedTimer closing;
    closing.start();
    delete Form1;
    Form1 = nullptr;
    ReplaceDefaultSession(nullptr);
    // Before, this waited for the backend for ever.
    qInfo("the result and its connection were let go in %lld ms", closing.elapsed());
}

VELMORA_TEST_MAIN(tst_serverlongwork)
#include "tst_serverlongwork.moc"
