// libpq stays out of the process until a server statement needs it; when it
// cannot be loaded, the statement fails as an engine that cannot start, and
// the next statement tries again. Beside the throwaway test server.
#include "tests/support/faults/childprocess.h"
#include "../testapplication.h"
#include "app/Unit1.h"
#include "engine/engineerror.h"
#include "engine/postgres/pqlibrary.h"
#include "tests/pgtestserver.h"
#include "tests/query/runfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <libpq-fe.h>
#include <link.h>
#include <cstring>

namespace {

// The shared objects mapped into this process whose names contain part.
QStringList mapped(const char* part)
{
    struct Search {
        const char* part;
        QStringList found;
    } search{part, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->part))
                s->found << QString::fromLocal8Bit(info->dlpi_name);
            return 0;
        },
        &search);
    return search.found;
}

}  // namespace

class TestPqLibrary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!pgtest::missing().isEmpty())
            QFAIL(qPrintable(pgtest::missing()));
        QVERIFY(m_folder.isValid());
        // libpq takes the role's password from its environment: no login dialog.
        qputenv("PGPASSWORD", pgtest::password());
    }

    void unloadableLibraryThenPutBack_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("mappedPart");   // what of it would show as mapped
        QTest::newRow("missing") << QStringLiteral("libpq-missing.so.5") << QStringLiteral("libpq");
        QTest::newRow("not a library") << m_folder.filePath(QStringLiteral("libpq.so.5"))
                                       << QStringLiteral("libpq");
        QTest::newRow("a library without libpq's functions") << QStringLiteral("libanl.so.1")
                                                             << QStringLiteral("libanl");
    }

    // A library that cannot be loaded fails a run as an engine that cannot
    // start, with code 2108, nothing of it stays loaded, and the next run
    // tries again from the start: put back, the library works without a
    // restart. It used to fail with the loader's text ("file too short"),
    // as a plain database error. In a child, so that this process's library
    // stays unloaded for the next test.
    void unloadableLibraryThenPutBack()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, mappedPart);
        QFile notALibrary(m_folder.filePath(QStringLiteral("libpq.so.5")));
        QVERIFY(notALibrary.open(QIODevice::WriteOnly));
        notALibrary.write("this is not a shared object\n");
        notALibrary.close();

        const QString answer = RunInChild([&] {
            QStringList seen;
            pqlibrary::setFileName(QFile::encodeName(fileName));
            try {
                PQlibVersion();
                seen << QStringLiteral("no failure");
            } catch (const EDBEngineError& e) {
                seen << u'$' + EDBEngineError::HexCode(e.ErrorCode());
            } catch (const EDatabaseError& e) {
                seen << QStringLiteral("EDatabaseError: ") + e.Message();
            }
            TQuery query(nullptr);
            query.setObjectName(QStringLiteral("Query1"));
            const QList<QByteArray> statement{"SELECT count(*) FROM \":shop:pg_class\" WHERE false"};
            seen << run(query, statement);
            seen << (pqlibrary::isLoaded() ? QStringLiteral("loaded") : QStringLiteral("nothing loaded"))
                 << mapped(mappedPart.toLocal8Bit().constData()).join(u' ');
            pqlibrary::setFileName("libpq.so.5");
            seen << run(query, statement) << query.CellText(0, 0);
            query.Close();
            ReplaceDefaultSession(nullptr);
            return seen.join(QStringLiteral(" | "));
        });
        QCOMPARE(answer, QStringLiteral("$2108 | EDBEngineError: An error occurred while attempting to initialize the "
                                        "database engine (error $2108) | nothing loaded |  | open | 0"));
    }

    // Regression: the program used to load libpq and its TLS, Kerberos and
    // LDAP libraries at start, about 5 MB it never needed on the standard
    // database.
    void loadedAtFirstCallNotWithTheWindow()
    {
        Application->CreateForm(Form1);
        QVERIFY(Form1);
        QCOMPARE(mapped("libpq.so").join(u' '), QString());
        QCOMPARE(mapped("libssl.so").join(u' '), QString());
        QVERIFY(!pqlibrary::isLoaded());

        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>("\\x414243"), &length);
        QVERIFY(bytes);
        const QByteArray decoded(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        QCOMPARE(decoded, QByteArray("ABC"));
        QVERIFY(pqlibrary::isLoaded());
        QCOMPARE(mapped("libpq.so").size(), 1);

        delete Form1;
        Form1 = nullptr;
    }

private:
    QTemporaryDir m_folder;
};

VELMORA_TEST_MAIN(TestPqLibrary)
#include "tst_pqlibrary.moc"
