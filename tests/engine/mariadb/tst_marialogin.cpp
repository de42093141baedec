// The "Database Login" dialog for a MariaDB data source, through the real
// session on the throwaway server: the data source names the user and no
// password, so the server refuses and the dialog is asked, once per alias;
// a refused password fails the run and the next run asks again; Cancel ends
// the run with the server's refusal.
#include "mariashop.h"

#include "engine/router/engines.h"
#include "engine/mariadb/error.h"
#include "query/session.h"
#include "query/silentuser.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

namespace {

// Answers the dialog from a list: a password, or none for Cancel.
class ScriptedUser : public SilentSessionUser {
public:
    bool askLogin(const QString& alias, DatabaseLogin& login) override
    {
        asked << alias + u':' + QString::fromUtf8(login.user);
        if (answers.isEmpty() || answers.front().isNull()) {
            if (!answers.isEmpty())
                answers.removeFirst();
            return false;
        }
        // A copy of its own: the session wipes the login's bytes in place.
        const QByteArray answer = answers.takeFirst();
        login.password = QByteArray(answer.constData(), answer.size());
        return true;
    }

    QList<QByteArray> answers;
    QStringList asked;
};

}  // namespace

class tst_marialogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!mariatest::missing().isEmpty())
            QFAIL(qPrintable(mariatest::missing()));
    }

    void logins_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");   // per run; null: Cancel
        QTest::addColumn<QStringList>("outcomes");         // per run: "ok" or a part of the failure
        QTest::addColumn<int>("asks");
        const QByteArray right = qgetenv("VELMORA_TEST_MARIADB_PASSWORD");
        QTest::newRow("asked once, kept for the next run")
            << QList<QByteArray>{right} << QStringList{"ok", "ok"} << 1;
        QTest::newRow("refused, then asked again")
            << QList<QByteArray>{"wrong", right} << QStringList{"(using password: YES)", "ok"} << 2;
        QTest::newRow("cancelled: the server's refusal")
            << QList<QByteArray>{QByteArray()} << QStringList{"(using password: NO)"} << 1;
    }

    void logins()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QStringList, outcomes);
        QFETCH(int, asks);
        ScriptedUser user;
        user.answers = answers;
        TSession session(makeStandardEngine(), makeServerEngine(), user, user, user);
        QStringList seen;
        for (qsizetype run = 0; run < outcomes.size(); ++run) {
            try {
                session.aliasConnection(QStringLiteral("velmora_maria"));
                seen << QStringLiteral("ok");
            } catch (const EDBEngineError& e) {
                QCOMPARE(e.ErrorCode(), kMariaAccessDenied);
                seen << (e.Message().contains(outcomes[run]) ? outcomes[run] : e.Message());
            }
        }
        QCOMPARE(seen, outcomes);
        // Asked with the data source's user, only in runs without a login kept.
        QCOMPARE(user.asked, QStringList(asks, QStringLiteral("velmora_maria:velmora")));
    }

    // The password kept in ~/.my.cnf, as the mariadb client keeps it, logs
    // in without the dialog; the data source's user and database win over
    // the file's, and a character set the file names does not change the
    // one the program speaks. The dialog used to be asked.
    void optionFilesRead_data()
    {
        QTest::addColumn<QByteArray>("group");
        QTest::newRow("[client]") << QByteArray("client");
        QTest::newRow("[client-server]") << QByteArray("client-server");
        QTest::newRow("[client-mariadb]") << QByteArray("client-mariadb");
    }

    void optionFilesRead()
    {
        QFETCH(QByteArray, group);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QFile file(home.filePath(QStringLiteral(".my.cnf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[" + group + "]\npassword=" + qgetenv("VELMORA_TEST_MARIADB_PASSWORD")
                   + "\nuser=nobody\ndatabase=depot\ndefault-character-set=latin1\n");
        file.close();
        const QByteArray previousHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const auto restore = qScopeGuard([&] { qputenv("HOME", previousHome); });

        ScriptedUser user;
        TSession session(makeStandardEngine(), makeServerEngine(), user, user, user);
        std::vector<Row> rows;
        try {
            Connection& connection = session.aliasConnection(QStringLiteral("velmora_maria"));
            auto statement = connection.prepare("SELECT CURRENT_USER(), DATABASE(), @@character_set_client, "
                                                "@@character_set_results");
            auto cursor = statement->execute();
            QVERIFY(cursor);
            QCOMPARE(cursor->fetch(0, 1, rows), 1);
        } catch (const EDBEngineError& e) {
            QFAIL(qPrintable(e.Message()));
        }
        QCOMPARE(user.asked, QStringList());
        QStringList seen;
        for (const Value& value : rows.at(0))
            seen << QString::fromUtf8(value.bytes);
        QCOMPARE(seen, (QStringList{"velmora@127.0.0.1", "shop", "utf8mb4", "utf8mb4"}));
    }

    // A file that lets the server ask for local files does not: the
    // server's request for one is refused by the library.
    void optionFilesMayNotAllowLocalFiles()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QFile file(home.filePath(QStringLiteral(".my.cnf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[client]\npassword=" + qgetenv("VELMORA_TEST_MARIADB_PASSWORD") + "\nlocal-infile=1\n");
        file.close();
        QFile local(home.filePath(QStringLiteral("rows.txt")));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write("secret\n");
        local.close();
        const QByteArray previousHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const auto restore = qScopeGuard([&] { qputenv("HOME", previousHome); });

        ScriptedUser user;
        TSession session(makeStandardEngine(), makeServerEngine(), user, user, user);
        QString failure;
        try {
            Connection& connection = session.aliasConnection(QStringLiteral("velmora_maria"));
            connection.prepare("CREATE TABLE IF NOT EXISTS local_rows(line TEXT)")->execute();
            connection.prepare("LOAD DATA LOCAL INFILE '" + QFile::encodeName(local.fileName())
                               + "' INTO TABLE local_rows")
                ->execute();
        } catch (const EDBEngineError& e) {
            failure = e.Message();
        }
        QVERIFY2(failure.contains(QStringLiteral("forbidden"), Qt::CaseInsensitive), qPrintable(failure));
    }

    // A file that turns off the certificate check the data source asks for
    // would have the connection made unchecked, and unencrypted on a server
    // without TLS: such a connection is refused.
    void optionFilesMayNotWeakenTls()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QFile file(home.filePath(QStringLiteral(".my.cnf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[client]\npassword=" + qgetenv("VELMORA_TEST_MARIADB_PASSWORD") + "\nssl-verify-server-cert=0\n");
        file.close();
        QFile sources(home.filePath(QStringLiteral("odbc.ini")));
        QVERIFY(sources.open(QIODevice::WriteOnly));
        sources.write("[velmora_maria_checked]\nDriver = MariaDB Unicode\nServer = 127.0.0.1\nPort = "
                      + qgetenv("VELMORA_TEST_MARIADB_PORT") + "\nDatabase = shop\nUser = velmora\nSSLVerify = 1\n");
        sources.close();
        const QByteArray previousHome = qgetenv("HOME");
        const QByteArray previousSources = qgetenv("ODBCINI");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("ODBCINI", QFile::encodeName(sources.fileName()));
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", previousHome);
            qputenv("ODBCINI", previousSources);
        });

        ScriptedUser user;
        TSession session(makeStandardEngine(), makeServerEngine(), user, user, user);
        QString failure;
        try {
            session.aliasConnection(QStringLiteral("velmora_maria_checked"));
        } catch (const EDBEngineError& e) {
            failure = e.Message();
        }
        QVERIFY2(failure.contains(QStringLiteral("option files set ssl-verify-server-cert against the data "
                                                 "source's TLS settings")),
                 qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(tst_marialogin)
#include "tst_marialogin.moc"
