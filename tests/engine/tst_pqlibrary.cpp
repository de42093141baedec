// libpq stays out of the process until a server statement needs it; when it
// cannot be loaded, the statement fails with the loader's message.
#include "tests/childprocess.h"
#include "../testapplication.h"
#include "app/Unit1.h"
#include "engine/engineerror.h"
#include "engine/pqlibrary.h"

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
    // In a child, so that this process's library stays unloaded for the next
    // test.
    void missingLibraryFailsTheCall()
    {
        const QString answer = RunInChild([] {
            pqlibrary::setFileName("libpq-missing.so.5");
            try {
                PQstatus(nullptr);
                return QStringLiteral("no failure");
            } catch (const EDatabaseError& e) {
                return e.Message();
            }
        });
        QCOMPARE(answer, QStringLiteral("libpq-missing.so.5: cannot open shared object file: No such file or directory"));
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
};

VELMORA_TEST_MAIN(TestPqLibrary)
#include "tst_pqlibrary.moc"
