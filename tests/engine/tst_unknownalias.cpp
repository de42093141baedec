// An alias that is neither a libpq service nor an ODBC data source, through
// the real session on the throwaway PostgreSQL server: it is taken as a
// database of that name on the default server, and when that fails the
// failure says first what was looked up, then the server's answer. A
// mistyped alias used to read as a password the server wanted.
#include "engine/engineerror.h"
#include "engine/router/engines.h"
#include "query/session.h"
#include "query/silentuser.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers the login dialog with one password, or cancels it.
class ScriptedUser : public SilentSessionUser {
public:
    bool askLogin(const QString& alias, DatabaseLogin& login) override
    {
        asked << alias;
        if (answer.isNull())
            return false;
        login.password = QByteArray(answer.constData(), answer.size());
        return true;
    }

    QByteArray answer;
    QStringList asked;
};

}  // namespace

class tst_unknownalias : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VELMORA_TEST_PGPASSWORD"))
            QFAIL("run beside the throwaway server: scripts/pg-test-server.sh");
        // No data source anywhere: the user's and the system's files are empty.
        QVERIFY(m_odbc.isValid());
        qputenv("ODBCINI", QFile::encodeName(m_odbc.filePath(QStringLiteral("odbc.ini"))));
        qputenv("ODBCSYSINI", QFile::encodeName(m_odbc.path()));
    }

    void failureSaysWhatWasLookedUp_data()
    {
        QTest::addColumn<QByteArray>("password");   // null: the dialog is cancelled
        QTest::addColumn<QString>("answer");
        QTest::newRow("password asked, dialog cancelled") << QByteArray() << "fe_sendauth: no password supplied";
        QTest::newRow("logged in, no such database")
            << qgetenv("VELMORA_TEST_PGPASSWORD") << "database \"nosuchalias\" does not exist";
        QTest::newRow("wrong password") << QByteArray("wrong") << "password authentication failed";
    }

    void failureSaysWhatWasLookedUp()
    {
        QFETCH(QByteArray, password);
        QFETCH(QString, answer);
        ScriptedUser user;
        user.answer = password;
        TSession session(makeStandardEngine(), makeServerEngine(), user, user, user);
        QString failure;
        try {
            session.aliasConnection(QStringLiteral("nosuchalias"));
        } catch (const EDBEngineError& e) {
            failure = e.Message();
        }
        const QString lookedUp = QStringLiteral("No libpq service and no ODBC data source is named \"nosuchalias\"; "
                                                "the default PostgreSQL server, asked for a database of that name, "
                                                "answered:\r\n");
        QVERIFY2(failure.startsWith(lookedUp), qPrintable(failure));
        QVERIFY2(failure.contains(answer), qPrintable(failure));
        QCOMPARE(user.asked, QStringList{QStringLiteral("nosuchalias")});
    }

    // A database of that name on the default server is reached as before.
    void databaseOfThatNameConnects()
    {
        ScriptedUser user;
        user.answer = qgetenv("VELMORA_TEST_PGPASSWORD");
        TSession session(makeStandardEngine(), makeServerEngine(), user, user, user);
        try {
            session.aliasConnection(QStringLiteral("shop"));
        } catch (const EDBEngineError& e) {
            QFAIL(qPrintable(e.Message()));
        }
    }

private:
    QTemporaryDir m_odbc;
};

QTEST_GUILESS_MAIN(tst_unknownalias)
#include "tst_unknownalias.moc"
