// The SQL-wait cursor: shown at a call to the server, kept while a call is
// under way and until more than 50 ms have passed since the last one ended,
// gone at once when ended.
#include "platform/work/sqlwaitcursor.h"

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
    void keptWhileACallIsUnderWay();
    void endedAtOnce();
    void callsDoNotStack();
};

void tst_sqlwaitcursor::shownUntil50msAfterTheLastCall()
{
    SqlWaitCursor wait;
    QCOMPARE(shape(), -1);
    wait.callStarts();
    QCOMPARE(shape(), int(Qt::BusyCursor));
    wait.callEnds();
    QTest::qWait(30);
    wait.callStarts();
    wait.callEnds();   // counts afresh: the first end's 50 ms would be over 20 ms from now
    QElapsedTimer sinceLast;
    sinceLast.start();
    QTRY_COMPARE(shape(), -1);
    QVERIFY(sinceLast.elapsed() >= 50);
    QVERIFY(!wait.shown());
}

// The window paints while a long call lasts, so the cursor's timer runs
// inside the call: the normal pointer came back 50 ms into it.
void tst_sqlwaitcursor::keptWhileACallIsUnderWay()
{
    SqlWaitCursor wait;
    wait.callStarts();
    wait.callStarts();   // a call within a call
    wait.callEnds();
    QTest::qWait(200);
    QCOMPARE(shape(), int(Qt::BusyCursor));
    wait.callEnds();
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    QTRY_COMPARE(shape(), -1);
    QVERIFY(sinceEnd.elapsed() >= 50);
}

void tst_sqlwaitcursor::endedAtOnce()
{
    SqlWaitCursor wait;
    wait.callStarts();
    wait.callEnds();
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
        for (int i = 0; i < 5; ++i) {
            wait.callStarts();
            wait.callEnds();
        }
        QCOMPARE(shape(), int(Qt::BusyCursor));
    }
    QCOMPARE(shape(), int(Qt::WaitCursor));
    QGuiApplication::restoreOverrideCursor();
    QCOMPARE(shape(), -1);
}

QTEST_MAIN(tst_sqlwaitcursor)
#include "tst_sqlwaitcursor.moc"
