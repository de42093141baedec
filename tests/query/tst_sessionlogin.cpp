// The session's rules for server databases, without a window or a server: a
// fake server engine that wants a password, and a fake user who answers the
// login prompt and watches the pointer. Each case is a script of steps and
// the log of what the server, the user and the session's caller saw.
#include "engine/engine.h"
#include "engine/engineerror.h"
#include "query/session.h"

#include <QTest>

namespace {

// The standard engine, which only starts (or refuses to).
class FakeEngine : public Engine {
public:
    explicit FakeEngine(QStringList& log) : m_log(log) {}

    void start() override
    {
        m_log << QStringLiteral("start");
        if (refusals > 0) {
            --refusals;
            throw EDBEngineError::StartFailure(0x2108);
        }
        m_started = true;
    }
    void shutdown() override { m_started = false; }
    bool started() const override { return m_started; }
    std::unique_ptr<Connection> connectStandard() override { return nullptr; }

    int refusals = 0;

private:
    QStringList& m_log;
    bool m_started = false;
};

class FakeConnection : public ServerConnection {
public:
    std::unique_ptr<Statement> prepare(const QByteArray&) override { return nullptr; }
    bool usable() const override { return !broken; }

    bool broken = false;
};

// A server with one user, "ann", whose password is asked for unless it is null.
class FakeServer : public ServerEngine {
public:
    explicit FakeServer(QStringList& log) : m_log(log) {}

    void start() override
    {
        m_log << QStringLiteral("server start");
        if (refusals > 0) {
            --refusals;
            throw EDBEngineError::StartFailure(kEngineLibraryMissing);
        }
        m_started = true;
    }
    void shutdown() override { m_started = false; }
    bool started() const override { return m_started; }
    std::unique_ptr<Connection> connectStandard() override { return nullptr; }

    std::unique_ptr<ServerConnection> connectDatabase(const QString& alias, const DatabaseLogin* login) override
    {
        m_log << QStringLiteral("connect %1 %2").arg(alias,
                 login ? QString::fromUtf8(login->user + '/' + login->password) : QStringLiteral("-"));
        onServerCall(true);
        onServerCall(false);
        if (down)
            throw EDBEngineError(1, QStringLiteral("server down"), {});
        if (!password.isNull() && !login)
            throw ELoginFailure(EDBEngineError(2, QStringLiteral("password needed"), {}), true, QStringLiteral("ann"));
        if (!password.isNull() && (login->user != "ann" || login->password != password))
            throw ELoginFailure(EDBEngineError(3, QStringLiteral("password refused"), {}), false, QStringLiteral("ann"));
        auto connection = std::make_unique<FakeConnection>();
        last = connection.get();
        return connection;
    }

    QByteArray password;
    bool down = false;
    int refusals = 0;
    FakeConnection* last = nullptr;

private:
    QStringList& m_log;
    bool m_started = false;
};

// Types the answers given in turn into the login prompt (a null one: Cancel).
class FakeUser : public LoginPrompt, public WaitPointer, public WorkMonitor {
public:
    explicit FakeUser(QStringList& log) : m_log(log) {}

    bool keepGoing(WorkStage, qint64) override { return true; }
    void beginWork() override {}
    void endWork() override {}

    bool askLogin(const QString& alias, DatabaseLogin& login) override
    {
        m_log << QStringLiteral("ask %1 %2").arg(alias, QString::fromUtf8(login.user));
        const QByteArray answer = answers.isEmpty() ? QByteArray() : answers.takeFirst();
        if (answer.isNull())
            return false;
        login.password = answer;
        return true;
    }
    void beginHourglass() override { m_log << QStringLiteral("hourglass"); }
    void endHourglass() override { m_log << QStringLiteral("pointer"); }
    void serverCallStarts() override { m_log << QStringLiteral("busy"); }
    void serverCallEnds() override {}
    void endSqlWait() override { m_log << QStringLiteral("normal"); }

    QList<QByteArray> answers;

private:
    QStringList& m_log;
};

}  // namespace

class tst_sessionlogin : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void noUserInstalledAsksNothing();
};

void tst_sessionlogin::rules_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");

    const QByteArray none;
    const QByteArray cancel;
    // The server engine starts at the first alias, with the hourglass.
    QTest::newRow("no password wanted, connection kept")
        << none << QList<QByteArray>{} << "run run"
        << "hourglass | server start | pointer | connect shop - | busy | ok | ok";
    // A broken connection fails the next run once, saying that the server's
    // session has gone; the run after connects again.
    QTest::newRow("asked once, the login kept for the next connection")
        << QByteArray("secret") << QList<QByteArray>{"secret"} << "run break run run"
        << "hourglass | server start | pointer | connect shop - | busy | normal | ask shop ann"
           " | connect shop ann/secret | busy | ok"
           " | EDBEngineError: The session on the server has ended | connect shop ann/secret | busy | ok";
    QTest::newRow("cancel raises the engine's failure; the next run asks again")
        << QByteArray("secret") << QList<QByteArray>{cancel, "secret"} << "run run"
        << "hourglass | server start | pointer | connect shop - | busy | normal | ask shop ann"
           " | ELoginFailure: password needed"
           " | connect shop - | busy | normal | ask shop ann | connect shop ann/secret | busy | ok";
    QTest::newRow("a refused password raises the server's; the next run asks again")
        << QByteArray("secret") << QList<QByteArray>{"wrong", "secret"} << "run run"
        << "hourglass | server start | pointer | connect shop - | busy | normal | ask shop ann"
           " | connect shop ann/wrong | busy"
           " | ELoginFailure: password refused"
           " | connect shop - | busy | normal | ask shop ann | connect shop ann/secret | busy | ok";
    QTest::newRow("a kept login refused later is forgotten, not asked for at once")
        << QByteArray("secret") << QList<QByteArray>{"secret", "new"} << "run break password:new run run run"
        << "hourglass | server start | pointer | connect shop - | busy | normal | ask shop ann"
           " | connect shop ann/secret | busy | ok"
           " | EDBEngineError: The session on the server has ended"
           " | connect shop ann/secret | busy | ELoginFailure: password refused"
           " | connect shop - | busy | normal | ask shop ann | connect shop ann/new | busy | ok";
    QTest::newRow("closing the session forgets the login")
        << QByteArray("secret") << QList<QByteArray>{"secret", "secret"} << "run close run"
        << "hourglass | server start | pointer | connect shop - | busy | normal | ask shop ann"
           " | connect shop ann/secret | busy | ok"
           " | normal | hourglass | server start | pointer | connect shop - | busy | normal | ask shop ann"
           " | connect shop ann/secret | busy | ok";
    QTest::newRow("another failure passes, nothing asked")
        << QByteArray("secret") << QList<QByteArray>{"secret"} << "down run up run"
        << "hourglass | server start | pointer | connect shop - | busy | EDBEngineError: server down"
           " | connect shop - | busy | normal | ask shop ann | connect shop ann/secret | busy | ok";
    QTest::newRow("the hourglass while the engine starts, also when it fails")
        << none << QList<QByteArray>{} << "refuse open open open"
        << "hourglass | start | pointer | EDBEngineError: An error occurred while attempting to initialize"
           " the database engine (error $2108) | hourglass | start | pointer | ok | ok";
    QTest::newRow("the server engine fails to start; the next run starts it")
        << none << QList<QByteArray>{} << "refuseserver run run"
        << "hourglass | server start | pointer | EDBEngineError: An error occurred while attempting to initialize"
           " the database engine (error $2108) | hourglass | server start | pointer | connect shop - | busy | ok";
}

void tst_sessionlogin::rules()
{
    QFETCH(QByteArray, password);
    QFETCH(QList<QByteArray>, answers);
    QFETCH(QString, steps);
    QFETCH(QString, expected);

    QStringList log;
    FakeUser user(log);
    user.answers = answers;
    auto engine = std::make_unique<FakeEngine>(log);
    auto server = std::make_unique<FakeServer>(log);
    FakeEngine& standard = *engine;
    FakeServer& fake = *server;
    fake.password = password;
    TSession session(std::move(engine), std::move(server), user, user, user);

    const auto outcome = [&](const std::function<void()>& step) {
        try {
            step();
            log << QStringLiteral("ok");
        } catch (const ELoginFailure& e) {
            log << QStringLiteral("ELoginFailure: ") + e.Message();
        } catch (const EDBEngineError& e) {
            log << QStringLiteral("EDBEngineError: ") + e.Message().section(QStringLiteral("\r\n"), 0, 0);
        }
    };
    for (const QString& step : steps.split(u' ')) {
        if (step == u"run")
            outcome([&] { session.aliasConnection(QStringLiteral("shop")); });
        else if (step == u"open")
            outcome([&] { session.Open(); });
        else if (step == u"refuse")
            standard.refusals = 1;
        else if (step == u"refuseserver")
            fake.refusals = 1;
        else if (step == u"break")
            fake.last->broken = true;
        else if (step == u"close")
            session.Close();
        else if (step == u"down" || step == u"up")
            fake.down = step == u"down";
        else if (step.startsWith(u"password:"))
            fake.password = step.mid(9).toUtf8();
        else
            QFAIL(qPrintable(step));
    }
    QCOMPARE(log.join(QStringLiteral(" | ")), expected);
}

// Without an installed user side (no window), a password request is
// cancelled at once and the engine's failure raised.
void tst_sessionlogin::noUserInstalledAsksNothing()
{
    QStringList log;
    auto server = std::make_unique<FakeServer>(log);
    server->password = "secret";
    TSession session(std::make_unique<FakeEngine>(log), std::move(server));
    QVERIFY_THROWS_EXCEPTION(ELoginFailure, session.aliasConnection(QStringLiteral("shop")));
    QCOMPARE(log, (QStringList{QStringLiteral("server start"), QStringLiteral("connect shop -")}));
}

QTEST_GUILESS_MAIN(tst_sessionlogin)
#include "tst_sessionlogin.moc"
