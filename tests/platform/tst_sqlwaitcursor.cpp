// The SQL-wait cursor: shown at a call to the server, kept until more than
// 50 ms have passed since the last call, gone at once when ended.
#include "platform/sqlwaitcursor.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>

namespace {

int shape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}

}  // namespace

class tst_sqlwaitcursor : public QObject {
    Q_OBJECT
private slots:
    void shownUntil50msAfterTheLastCall();
    void endedAtOnce();
    void callsDoNotStack();
};

void tst_sqlwaitcursor::shownUntil50msAfterTheLastCall()
{
    SqlWaitCursor wait;
    QCOMPARE(shape(), -1);
    wait.serverCall();
    QCOMPARE(shape(), int(Qt::BusyCursor));
    QTest::qWait(30);
    wait.serverCall();   // counts afresh
    QElapsedTimer sinceLast;
    sinceLast.start();
    QTest::qWait(35);
    QCOMPARE(shape(), int(Qt::BusyCursor));
    QTRY_COMPARE(shape(), -1);
    QVERIFY(sinceLast.elapsed() > 50);
    QVERIFY(!wait.shown());
}

void tst_sqlwaitcursor::endedAtOnce()
{
    SqlWaitCursor wait;
    wait.serverCall();
    wait.end();
    QCOMPARE(shape(), -1);
    wait.end();   // twice is harmless
    QCOMPARE(shape(), -1);
}

void tst_sqlwaitcursor::callsDoNotStack()
{
    // Many calls, one cursor: one restore brings the normal pointer back,
    // and a cursor set by others around it stays theirs.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    {
        SqlWaitCursor wait;
        for (int i = 0; i < 5; ++i)
            wait.serverCall();
        QCOMPARE(shape(), int(Qt::BusyCursor));
    }
    QCOMPARE(shape(), int(Qt::WaitCursor));
    QGuiApplication::restoreOverrideCursor();
    QCOMPARE(shape(), -1);
}

QTEST_MAIN(tst_sqlwaitcursor)
#include "tst_sqlwaitcursor.moc"
