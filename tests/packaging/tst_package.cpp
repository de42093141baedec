// The Debian package CPack builds from this build: the files it installs, its
// control fields, and Depends declared from the libraries the program links.
#include "commandrun.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "libfoo1 (>= 1.2), libbar | libbaz" -> {libfoo1, libbar, libbaz}
QSet<QString> packageNames(const QString& depends)
{
    QSet<QString> names;
    for (const QString& alternative : depends.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts))
        names.insert(alternative.trimmed().section(u' ', 0, 0).section(u':', 0, 0));
    return names;
}

// The package that installed a library, whichever of its names (/lib or
// /usr/lib, link or file) the package database knows it by.
QString owningPackage(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    QStringList names{path, real};
    for (const QString& name : {path, real})
        names << (name.startsWith(QStringLiteral("/usr/")) ? name.mid(4) : QStringLiteral("/usr") + name);
    for (const QString& name : names) {
        const CommandRun owner = RunCommand(QStringLiteral("dpkg"), {QStringLiteral("-S"), name});
        if (owner.succeeded())
            return owner.out.section(u':', 0, 0).trimmed();
    }
    return QString();
}

QString sortedJoined(const QSet<QString>& names)
{
    QStringList list(names.begin(), names.end());
    list.sort();
    return list.join(u' ');
}

}  // namespace

class TestPackage : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_folder;
    QString m_package;

    QString field(const QString& name)
    {
        return RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_package, name}).out.trimmed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        const CommandRun cpack = RunCommand(
            QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                      QStringLiteral(VELMORA_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                                      m_folder.path()});
        QVERIFY2(cpack.succeeded(), cpack.report());
        const QStringList built = QDir(m_folder.path()).entryList({QStringLiteral("velmora_*.deb")}, QDir::Files);
        QCOMPARE(built.size(), 1);
        m_package = m_folder.filePath(built.first());
    }

    void fileName()
    {
        QCOMPARE(QFileInfo(m_package).fileName(), QStringLiteral("velmora_1.0.0.0_%1.deb").arg(field("Architecture")));
    }

    // Everything lands under /usr, owned by root, with the usual modes.
    void contents()
    {
        const CommandRun list = RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_package});
        QVERIFY2(list.succeeded(), list.report());
        QStringList files;
        for (const QString& line : list.out.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList columns = line.simplified().split(u' ');
            if (!columns.first().startsWith(u'd'))
                files << columns.first() + u' ' + columns[1] + u' ' + columns.last();
        }
        files.sort();
        QCOMPARE(files.join(u'\n'), QStringLiteral("-rw-r--r-- root/root ./usr/share/applications/velmora.desktop\n"
                                                   "-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/velmora.png\n"
                                                   "-rw-r--r-- root/root ./usr/share/man/man1/velmora.1.gz\n"
                                                   "-rw-r--r-- root/root ./usr/share/metainfo/net.example.velmora.metainfo.xml\n"
                                                   "-rwxr-xr-x root/root ./usr/bin/velmora"));
    }

    void control_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("Package") << QStringLiteral("Package") << QStringLiteral("velmora");
        QTest::newRow("Version") << QStringLiteral("Version") << QStringLiteral("1.0.0.0");
        QTest::newRow("Section") << QStringLiteral("Section") << QStringLiteral("database");
        QTest::newRow("Homepage") << QStringLiteral("Homepage") << QStringLiteral("https://www.example.net");
        QTest::newRow("Maintainer") << QStringLiteral("Maintainer")
                                    << QStringLiteral("Ivan Primerov <ivan.primerov@example.org>");
    }

    void control()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(field(name), value);
    }

    void description()
    {
        QCOMPARE(field(QStringLiteral("Description")),
                 QStringLiteral("tool for writing SQL statements and browsing their results\n"
                                " One window with an SQL editor, a snippet menu of keywords, operators, statement "
                                "skeletons and functions, and a read-only result grid that browses any size of result "
                                "while holding only the visible rows. Statements run on a standard SQLite database or, "
                                "named by aliases, on PostgreSQL databases, on MariaDB and MySQL databases and on the "
                                "databases of other ODBC data sources."));
    }

    // Every library an engine loads at its first use (EngineLibrary, named
    // in its loader's source) comes with the package: Depends or Recommends
    // names the package that installs it, so an engine added later cannot be
    // left out. Recommends holds nothing else.
    void namesEveryLibraryLoadedAtRunTime()
    {
        QSet<QString> loaded;
        const QRegularExpression loader(
            // "EngineLibrary name(QByteArrayLiteral(...))" or "new EngineLibrary(QByteArrayLiteral(...))"
            QStringLiteral("EngineLibrary(?:\\s+\\w+)?\\s*\\(\\s*QByteArrayLiteral\\(\"([^\"]+)\"\\)"));
        QDirIterator sources(QStringLiteral(VELMORA_SOURCE_DIR "/engine"), {QStringLiteral("*.cpp")}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (sources.hasNext()) {
            QFile file(sources.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const auto& m : loader.globalMatch(QString::fromUtf8(file.readAll())))
                loaded.insert(m.captured(1));
        }
        QCOMPARE(sortedJoined(loaded), QStringLiteral("libmariadb.so.3 libodbc.so.2 libodbcinst.so.2 libpq.so.5"));

        const CommandRun cache = RunCommand(QStringLiteral("ldconfig"), {QStringLiteral("-p")});
        QVERIFY2(cache.succeeded(), cache.report());
        const QSet<QString> depends = packageNames(field(QStringLiteral("Depends")));
        const QSet<QString> recommends = packageNames(field(QStringLiteral("Recommends")));
        QSet<QString> owners;
        for (const QString& library : loaded) {
            const QRegularExpression entry(QStringLiteral("^\\s*%1 \\(.*\\) => (/\\S+)$")
                                               .arg(QRegularExpression::escape(library)),
                                           QRegularExpression::MultilineOption);
            const QRegularExpressionMatch found = entry.match(cache.out);
            QVERIFY2(found.hasMatch(), qPrintable(library + QStringLiteral(" is not installed here")));
            const QString owner = owningPackage(found.captured(1));
            QVERIFY2(!owner.isEmpty(), qPrintable(found.captured(1)));
            QVERIFY2(depends.contains(owner) || recommends.contains(owner),
                     qPrintable(library + QStringLiteral(" (package ") + owner + QStringLiteral(") not named")));
            owners.insert(owner);
        }
        QCOMPARE(sortedJoined(recommends), sortedJoined(owners - depends));
    }

    // Depends names the package of every library the program is linked with,
    // Qt's platform plugins and libpq, which are loaded at run time, and
    // nothing else.
    void dependsOnLinkedLibraries()
    {
        const CommandRun libraries = RunCommand(QStringLiteral("ldd"), {QStringLiteral(VELMORA_PROGRAM)});
        QVERIFY2(libraries.succeeded(), libraries.report());
        const QRegularExpression needed(QStringLiteral("^\\s*(\\S+) => (/\\S+)"), QRegularExpression::MultilineOption);
        const CommandRun elf = RunCommand(QStringLiteral("objdump"), {QStringLiteral("-p"), QStringLiteral(VELMORA_PROGRAM)});
        QVERIFY2(elf.succeeded(), elf.report());
        QSet<QString> direct;
        for (const auto& m : QRegularExpression(QStringLiteral("NEEDED\\s+(\\S+)")).globalMatch(elf.out))
            direct.insert(m.captured(1));
        QVERIFY(direct.contains(QStringLiteral("libsqlite3.so.0")));
        QVERIFY(!direct.contains(QStringLiteral("libpq.so.5")));

        QSet<QString> expected{QStringLiteral("qt6-qpa-plugins"), QStringLiteral("libpq5")};
        for (const auto& m : needed.globalMatch(libraries.out)) {
            if (!direct.contains(m.captured(1)))
                continue;
            const QString owner = owningPackage(m.captured(2));
            QVERIFY2(!owner.isEmpty(), qPrintable(m.captured(2)));
            expected.insert(owner);
            direct.remove(m.captured(1));
        }
        QVERIFY2(direct.isEmpty(), qPrintable(sortedJoined(direct)));
        QCOMPARE(sortedJoined(packageNames(field(QStringLiteral("Depends")))), sortedJoined(expected));
    }

    // The installed tree as desktops and software centres read it.
    void installedTreeValidates()
    {
        const QString root = m_folder.filePath(QStringLiteral("root"));
        const CommandRun extract = RunCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, root});
        QVERIFY2(extract.succeeded(), extract.report());
        const CommandRun entry = RunCommand(QStringLiteral("desktop-file-validate"),
                                            {root + QStringLiteral("/usr/share/applications/velmora.desktop")});
        QVERIFY2(entry.succeeded() && entry.out.isEmpty(), entry.report());
        const CommandRun tree = RunCommand(QStringLiteral("appstreamcli"),
                                           {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                                            QStringLiteral("--pedantic"), root});
        QVERIFY2(tree.succeeded(), tree.report());
        const CommandRun page = RunCommand(QStringLiteral("man"),
                                           {QStringLiteral("--warnings"), QStringLiteral("-l"), QStringLiteral("-Tutf8"),
                                            QStringLiteral("-Z"), root + QStringLiteral("/usr/share/man/man1/velmora.1.gz")});
        QVERIFY2(page.succeeded() && page.err.isEmpty(), page.report());
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
