// A job on a thread of the program's own hands whatever it failed with to the
// caller as an engine failure: the call thread of a connect (OffThreadCall)
// once let a shortage of memory through as std::bad_alloc, which no engine
// caller expects.
#include "engine/engineerror.h"
#include "engine/offthread.h"

#include <QTest>
#include <new>
#include <stdexcept>

class tst_threadfailure : public QObject {
    Q_OBJECT
private slots:
    void failureReachesTheCaller_data();
    void failureReachesTheCaller();
    void stoppedStaysStopped();
};

void tst_threadfailure::failureReachesTheCaller_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");

    QTest::newRow("out of memory") << std::function<void()>([] { throw std::bad_alloc(); })
                                   << "Out of memory" << EDBEngineError::SqlStateCode("HY001");
    QTest::newRow("another library's failure") << std::function<void()>([] { throw std::runtime_error("no room"); })
                                               << "no room" << EDBEngineError::SqlStateCode("XX000");
    QTest::newRow("an engine failure as it is")
        << std::function<void()>([] { throw EDBEngineError::Refusal("08001", "refused", "detail"); })
        << "refused\r\ndetail" << EDBEngineError::SqlStateCode("08001");
    QTest::newRow("anything at all") << std::function<void()>([] { throw 42; }) << "Unknown failure"
                                     << EDBEngineError::SqlStateCode("XX000");
}

void tst_threadfailure::failureReachesTheCaller()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, message);
    QFETCH(int, code);
    OffThreadCall<int> call([fail](const std::atomic<bool>&) {
        fail();
        return 0;
    });
    QTRY_VERIFY_WITH_TIMEOUT(call.waitFor(0), 60000);
    try {
        call.take();
        QFAIL("no failure");
    } catch (const EDBEngineError& e) {
        QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
        QCOMPARE(e.ErrorCode(), code);
    } catch (...) {
        QFAIL("a failure that is not an engine failure");
    }
}

void tst_threadfailure::stoppedStaysStopped()
{
    OffThreadCall<int> call([](const std::atomic<bool>&) -> int { throw EStopped(7); });
    QTRY_VERIFY_WITH_TIMEOUT(call.waitFor(0), 60000);
    QVERIFY_THROWS_EXCEPTION(EStopped, call.take());
}

QTEST_GUILESS_MAIN(tst_threadfailure)
#include "tst_threadfailure.moc"
