// The ODBC link's thread, without a driver: what its jobs fail with reaches
// the caller as an engine failure (a shortage of memory once ended the
// program there), its end never waits for ever on a call that does not
// return, the threads left so are counted and end with their call, and a
// thread left so makes no further call once the program is ending.
#include "engine/engineerror.h"
#include "engine/odbc/link.h"
#include "tests/support/scriptedcheck.h"

#include <QTest>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Holds the jobs that wait on it until it is opened.
class Gate {
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Ends link on a thread of its own; false when that end did not return
// within a minute (it waits on the gate, which is then opened to free it).
bool endsWithoutTheGate(std::unique_ptr<OdbcLink>& link, Gate& gate)
{
    std::promise<void> ended;
    std::future<void> endedFuture = ended.get_future();
    std::thread ender([&] {
        link.reset();
        ended.set_value();
    });
    const bool returned = endedFuture.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    gate.open();
    ender.join();
    return returned;
}

// In a child that ends with exit(): as the last of exit's handlers (it was
// made before main), opens the gate of the call let go and tells whether
// the job given behind it ran, once its thread has ended.
struct ExitWatch {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<bool>> ran = std::make_shared<std::atomic<bool>>(false);
    int answer = -1;

    ~ExitWatch()
    {
        if (answer < 0)
            return;
        gate->open();
        // Polled for the thread's end, which has no signal of its own.
        for (int i = 0; i < 6000 && OdbcLink::lettingGo() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const char* text = OdbcLink::lettingGo() > 0 ? "the thread went on" : *ran ? "ran after the end" : "nothing ran";
        (void)!::write(answer, text, std::strlen(text));
    }
} g_exitWatch;

}  // namespace

class tst_odbclink : public QObject {
    Q_OBJECT
private slots:
    void jobFailureReachesTheCaller_data();
    void jobFailureReachesTheCaller();
    void postedFailureIsDropped();
    void endDoesNotWaitOnACallThatDoesNotReturn();
    void callLetGoEndsWhenItReturns();
    void threadLeftAloneCallsNothingOnceTheProgramEnds();
};

void tst_odbclink::jobFailureReachesTheCaller_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("message");

    QTest::newRow("out of memory") << std::function<void()>([] { throw std::bad_alloc(); }) << "Out of memory";
    QTest::newRow("a library's failure") << std::function<void()>([] { throw std::length_error("too long"); })
                                         << "too long";
    QTest::newRow("a stop") << std::function<void()>([] { throw EStopped(EDBEngineError::SqlStateCode("HY008")); })
                            << EStopped::StoppedText();
}

void tst_odbclink::jobFailureReachesTheCaller()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, message);
    ScriptedCheck check;
    OdbcLink link(QStringLiteral("alias"), nullptr, check);
    try {
        link.run(fail, {});
        QFAIL("no failure");
    } catch (const EDBEngineError& e) {
        QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
    }
    // The thread goes on with the next job.
    bool ran = false;
    QCOMPARE(link.run([&ran] { ran = true; }, {}), OdbcLink::Outcome::Ended);
    QVERIFY(ran);
    QVERIFY(link.usable());
}

void tst_odbclink::postedFailureIsDropped()
{
    ScriptedCheck check;
    OdbcLink link(QStringLiteral("alias"), nullptr, check);
    link.post([] { throw std::bad_alloc(); });
    bool ran = false;
    QCOMPARE(link.run([&ran] { ran = true; }, {}), OdbcLink::Outcome::Ended);
    QVERIFY(ran);
}

void tst_odbclink::endDoesNotWaitOnACallThatDoesNotReturn()
{
    // A statement freed as the window closes, which the driver sends to a
    // server that no longer answers (a stopped backend): the program's end
    // once waited for it as long as the server stayed stopped.
    ScriptedCheck check;
    auto gate = std::make_shared<Gate>();
    auto link = std::make_unique<OdbcLink>(QStringLiteral("alias"), nullptr, check);
    link->post([gate] { gate->pass(); });
    const int before = OdbcLink::lettingGo();
    QVERIFY2(endsWithoutTheGate(link, *gate), "the link's end waited for a call that did not return");
    QTRY_COMPARE_WITH_TIMEOUT(OdbcLink::lettingGo(), before, 60000);   // the thread ends with its call
}

void tst_odbclink::callLetGoEndsWhenItReturns()
{
    ScriptedCheck check;
    auto gate = std::make_shared<Gate>();
    auto link = std::make_unique<OdbcLink>(QStringLiteral("alias"), nullptr, check);
    check.stopAtAsk(1);
    const StopPolicy letGo{OnStop::Leave, WorkStage::Connecting, 0, 0};
    QCOMPARE(link->run([gate] { gate->pass(); }, letGo), OdbcLink::Outcome::LetGo);
    QVERIFY(!link->usable());
    const int before = OdbcLink::lettingGo();
    link.reset();   // at once: the call is the driver's
    QCOMPARE(OdbcLink::lettingGo(), before + 1);
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(OdbcLink::lettingGo(), before, 60000);
}

void tst_odbclink::threadLeftAloneCallsNothingOnceTheProgramEnds()
{
    // A driver call let go, and behind it the link's disconnect: once ran
    // through the driver manager's function table while exit tore it down.
    int channel[2];
    QVERIFY(::pipe(channel) == 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        ScriptedCheck check;
        auto link = std::make_unique<OdbcLink>(QStringLiteral("alias"), nullptr, check);
        check.stopAtAsk(1);
        const StopPolicy letGo{OnStop::Leave, WorkStage::Connecting, 0, 0};
        auto gate = g_exitWatch.gate;
        link->run([gate] { gate->pass(); }, letGo);
        link->post([ran = g_exitWatch.ran] { *ran = true; });
        link.reset();
        g_exitWatch.answer = channel[1];
        std::exit(0);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    QVERIFY2(WIFEXITED(status), "the child ended by a signal");
    QCOMPARE(answer, QByteArray("nothing ran"));
}

QTEST_GUILESS_MAIN(tst_odbclink)
#include "tst_odbclink.moc"
