// A query on a server alias short of memory, as the window runs it: in a
// child whose address space is held to what it holds once the session is
// open plus a little, the run and the move to the end each end with a
// message (or their rows), and the session goes on with the next statement
// and ends cleanly. Two million rows of an integer and a hundred characters
// read to the end once ended the program.
#include "app/sessionuser.h"
#include "platform/dialogs/logindialog.h"
#include "query/fields/regionalsettings.h"
#include "runfixture.h"
#include "tests/pgtestserver.h"
#include "tests/support/faults/childprocess.h"
#include "tests/support/faults/memorylimit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

class tst_querymemory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void runAndLastShortOfMemory_data();
    void runAndLastShortOfMemory();
};

void tst_querymemory::initTestCase()
{
    if (!kMemoryLimitsMeaningful)
        QSKIP(kNoMemoryLimits);
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    QCOMPARE(pgtest::exec("shop", "CREATE OR REPLACE VIEW qmem_gs AS "
                                  "SELECT n, repeat('x', 100) AS t FROM generate_series(1, 2000000) AS n"),
             QString());
    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(QStringLiteral("en_US"))));
    InstallScreenSessionUser();
    SetLoginDialogInterceptor([](TLoginDialog& dialog) {
        dialog.Password->setText(QString::fromUtf8(pgtest::password()));
        dialog.OKButton->click();
    });
}

void tst_querymemory::cleanupTestCase()
{
    SetLoginDialogInterceptor(nullptr);
    if (pgtest::missing().isEmpty())
        pgtest::exec("shop", "DROP VIEW IF EXISTS qmem_gs");
}

void tst_querymemory::runAndLastShortOfMemory_data()
{
    QTest::addColumn<int>("headroomMb");
    // The alias not yet connected: the lookup of its service, libpq's
    // connect and its first work come under the limit too (a lookup short of
    // memory once told of an alias "named by no service").
    QTest::addColumn<bool>("connectedFirst");
    for (const bool connected : {true, false})
        for (const int mb : {5, 10, 20, 40, 80, 150, 300})
            QTest::addRow("%s, %d MB", connected ? "connected" : "not yet connected", mb) << mb << connected;
}

void tst_querymemory::runAndLastShortOfMemory()
{
    QFETCH(int, headroomMb);
    QFETCH(bool, connectedFirst);
    const QString answer = RunInChild([headroomMb, connectedFirst]() -> QString {
        auto fixture = std::make_unique<RunFixture>();
        auto query = std::make_unique<TQuery>(nullptr);
        query->SetWindowSize(20);
        // The session and its connection to the alias, opened before.
        if (connectedFirst) {
            if (run(*query, {"SELECT 1 FROM \":shop:qmem_gs\" LIMIT 1"}) != QStringLiteral("open"))
                return QStringLiteral("no first run");
            query->Close();
        }
        std::exception_ptr failure;
        {
            MemoryLimit limit(headroomMb);
            failure = attempt([&] {
                query->Close();
                query->ClearSQL();
                query->SetSQL({"SELECT * FROM \":shop:qmem_gs\""});
                query->Open();
                query->Last();
            });
        }
        const QString first = shownOf(failure);
        failure = nullptr;
        const QString next = shownOf(attempt([&] {
            query->Close();
            query->ClearSQL();
            query->SetSQL({"SELECT 'after' FROM \":shop:qmem_gs\" LIMIT 1"});
            query->Open();
            if (query->CellText(0, 0) != QStringLiteral("after"))
                throw std::runtime_error("no row after");
        }));
        query.reset();
        fixture.reset();
        return first + QStringLiteral(" | ") + next;
    });
    qInfo().noquote() << answer;
    const QString wrong = shortageNotWeatheredIn(answer);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_MAIN(tst_querymemory)
#include "tst_querymemory.moc"
