// The desktop entry, the AppStream metainfo and the manual page as their
// standard checkers see them, and what the manual page tells.
#include "commandrun.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kDesktopEntry = QStringLiteral(VELMORA_SOURCE_DIR "/app/velmora.desktop");
const QString kMetainfo = QStringLiteral(VELMORA_SOURCE_DIR "/packaging/net.example.velmora.metainfo.xml");
const QString kManPage = QStringLiteral(VELMORA_SOURCE_DIR "/packaging/velmora.1");

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The page as a reader sees it, 80 columns wide, without emphasis and with
// words broken at line ends made whole again.
QString renderedManPage()
{
    qputenv("MANWIDTH", "80");
    return RunCommand(QStringLiteral("man"), {QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"),
                                              QStringLiteral("-Tutf8"), QStringLiteral("-P"), QStringLiteral("cat"),
                                              kManPage})
        .out.remove(QRegularExpression(QStringLiteral(".\b")))
        .remove(QRegularExpression(QStringLiteral("\u2010\n\\s*")));
}

}  // namespace

class TestMetadata : public QObject {
    Q_OBJECT
private slots:
    // Each checker passes the file with nothing to say, not even a hint.
    void validators_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate") << QStringList{kDesktopEntry};
        QTest::newRow("metainfo") << QStringLiteral("appstreamcli")
                                  << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                 QStringLiteral("--pedantic"), kMetainfo};
        QTest::newRow("manual page") << QStringLiteral("man")
                                     << QStringList{QStringLiteral("--warnings"), QStringLiteral("-E"),
                                                    QStringLiteral("UTF-8"), QStringLiteral("-l"),
                                                    QStringLiteral("-Tutf8"), QStringLiteral("-Z"), kManPage};
    }

    void validators()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const CommandRun run = RunCommand(program, arguments);
        QVERIFY2(run.succeeded(), run.report());
        // The metainfo checker closes with one line of success; nothing else.
        QString said = (program == QStringLiteral("man") ? QString() : run.out) + run.err;
        QCOMPARE(said.remove(QStringLiteral("✔ Validation was successful.")).trimmed(), QString());
    }

    // The metainfo launches the installed desktop entry, which starts the
    // installed program with its installed icon.
    void metainfoNamesTheDesktopEntry()
    {
        const QString metainfo = readAll(kMetainfo);
        QVERIFY(metainfo.contains(QStringLiteral("<launchable type=\"desktop-id\">velmora.desktop</launchable>")));
        QVERIFY(metainfo.contains(QStringLiteral("<binary>velmora</binary>")));
        const QString entry = readAll(kDesktopEntry);
        QVERIFY(entry.contains(QStringLiteral("\nExec=velmora\n")));
        QVERIFY(entry.contains(QStringLiteral("\nIcon=velmora\n")));
    }

    void manPageSections()
    {
        const QString page = renderedManPage();
        QStringList headings;
        for (const QString& line : page.split(u'\n'))
            if (QRegularExpression(QStringLiteral("^[A-Z][A-Z ]+$")).match(line).hasMatch())
                headings << line;
        QCOMPARE(headings.join(u'|'), QStringLiteral("NAME|SYNOPSIS|DESCRIPTION|OPTIONS|STANDARD DATABASE|"
                                                     "SERVER DATABASES|FILES|EXIT STATUS|SEE ALSO"));
    }

    void manPageTells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("name") << QStringLiteral("velmora - write SQL statements and browse their results");
        QTest::newRow("no options") << QStringLiteral("takes no options");
        QTest::newRow("standard database") << QStringLiteral("./velmora.db");
        QTest::newRow("alias form") << QStringLiteral("\":alias:name\"");
        QTest::newRow("user service file") << QStringLiteral("~/.pg_service.conf");
        QTest::newRow("service file variable") << QStringLiteral("PGSERVICEFILE");
        QTest::newRow("system service file") << QStringLiteral("/etc/postgresql-common/pg_service.conf");
        QTest::newRow("password file") << QStringLiteral("~/.pgpass");
        QTest::newRow("MariaDB and MySQL") << QStringLiteral("PostgreSQL, MariaDB or MySQL database");
        QTest::newRow("ODBC data sources") << QStringLiteral("or of another ODBC data source");
        QTest::newRow("data source file") << QStringLiteral("~/.odbc.ini");
        QTest::newRow("MariaDB option file") << QStringLiteral("~/.my.cnf");
    }

    void manPageTells()
    {
        QFETCH(QString, text);
        const QString page = renderedManPage().simplified();
        QVERIFY2(page.contains(text), qPrintable(page));
    }

    // What software centres show names every way to a database.
    void metainfoNamesEveryRoute()
    {
        const QString text = readAll(kMetainfo).simplified();
        for (const QString& route : {QStringLiteral("SQLite"), QStringLiteral("PostgreSQL"), QStringLiteral("MariaDB"),
                                     QStringLiteral("MySQL"), QStringLiteral("ODBC data sources")})
            QVERIFY2(text.contains(route), qPrintable(route));
    }
};

QTEST_GUILESS_MAIN(TestMetadata)
#include "tst_metadata.moc"
