// The tests' ODBC data sources, written by the test itself into a folder of
// its own and named to unixODBC through ODBCSYSINI (odbcinst.ini, the
// drivers: Debian's psqlODBC and SQLite ODBC driver) and ODBCINI (odbc.ini,
// the data sources). Set before the driver manager is first loaded.
//
//   velmora_odbc_shop      psqlODBC on the throwaway server's database shop,
//                          streaming (UseDeclareFetch=1); no password: the
//                          login is given as the dialog gives it
//   velmora_odbc_whole     the same, the driver holding whole results
//   velmora_odbc_sqlite    SQLite's driver on a file in the folder, streaming
//                          (StepAPI=1)
//   velmora_shop           SQLite's driver too, named as a libpq service is
//   velmora_odbc_maria     a data source of MariaDB's driver (not installed),
//                          on a port where nothing listens
//   velmora_odbc_silent    psqlODBC on a port that accepts and never answers
//                          (held open as long as the object): a connect there
//                          lasts until it is stopped
#pragma once

#include "tests/support/faults/silentport.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace odbctest {

// The driver library of a Debian package, wherever the architecture puts it;
// empty when it is not installed.
inline QString driverLibrary(const QString& file)
{
    for (const QString& folder : QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs)) {
        const QString path = QStringLiteral("/usr/lib/%1/odbc/%2").arg(folder, file);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

inline QString psqlOdbc()
{
    return driverLibrary(QStringLiteral("psqlodbcw.so"));
}

inline QString sqliteOdbc()
{
    return driverLibrary(QStringLiteral("libsqlite3odbc.so"));
}

// Empty when the drivers are there; otherwise what is missing.
inline QString missingDrivers()
{
    if (psqlOdbc().isEmpty() || sqliteOdbc().isEmpty())
        return QStringLiteral("The ODBC drivers are missing: install odbc-postgresql and libsqliteodbc "
                              "(scripts/install-deps.sh).");
    return {};
}

class Sources {
public:
    // Writes both files and points unixODBC at them; extra is more of
    // odbc.ini, data sources of the test's own.
    explicit Sources(const QString& extra = QString())
    {
        const QString folder = m_dir.path();
        m_sqliteFile = folder + QStringLiteral("/odbc.sqlite");
        write(QStringLiteral("odbcinst.ini"),
              // CommLog=0: Debian's odbcinst.ini turns psqlODBC's communication
              // log on, which leaves a file in the temporary folder for every
              // connection, and the driver reads it only from here.
              QStringLiteral("[PostgreSQL Unicode]\nDriver=%1\nCommLog=0\nDebug=0\n\n[SQLite3]\nDriver=%2\n").arg(psqlOdbc(), sqliteOdbc()));
        const QString server = QStringLiteral("Driver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%1\nDatabase=shop\n")
                                   .arg(qEnvironmentVariable("PGPORT"));
        write(QStringLiteral("odbc.ini"),
              QStringLiteral("[velmora_odbc_shop]\n%1UseDeclareFetch=1\nFetch=1000\nBoolsAsChar=0\n\n"
                             "[velmora_odbc_whole]\n%1UseDeclareFetch=0\nBoolsAsChar=0\n\n"
                             "[velmora_odbc_sqlite]\nDriver=SQLite3\nDatabase=%2\nStepAPI=1\n\n"
                             "[velmora_shop]\nDriver=SQLite3\nDatabase=%2\n\n"
                             "[velmora_odbc_maria]\nDriver=MariaDB Unicode\nServer=127.0.0.1\nPort=1\n\n"
                             "[velmora_odbc_silent]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%3\n"
                             "Database=shop\n\n")
                      .arg(server, m_sqliteFile)
                      .arg(m_silent->port())
                  + extra);
        qputenv("ODBCSYSINI", folder.toUtf8());
        qputenv("ODBCINI", (folder + QStringLiteral("/odbc.ini")).toUtf8());
    }

    const QString& sqliteFile() const { return m_sqliteFile; }
    QString folder() const { return m_dir.path(); }
    // Closes the silent port: the connects waiting there are reset.
    void closeSilentPort() { m_silent.reset(); }

private:
    void write(const QString& name, const QString& text)
    {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    QString m_sqliteFile;
    std::optional<SilentPort> m_silent{std::in_place};
};

}  // namespace odbctest
