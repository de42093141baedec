#include "engine/odbc/installer.h"

#include "engine/engineerror.h"
#include "engine/enginelibrary.h"

#include <vector>

namespace {

using ProfileString = int (*)(const char* section, const char* entry, const char* defaultValue, char* buffer,
                              int bufferSize, const char* fileName);

EngineLibrary& library()
{
    static EngineLibrary installer(QByteArrayLiteral("libodbcinst.so.2"));
    static const std::size_t profileString = installer.addFunction("SQLGetPrivateProfileString");
    Q_UNUSED(profileString);
    return installer;
}

// The installer's answer for section and entry of fileName ("ODBC.INI": the
// data sources, user's then system's; "ODBCINST.INI": the drivers); a null
// section or entry lists the names, separated by NULs.
QByteArray profileString(const QByteArray& section, const char* entry, const char* fileName)
{
    const auto get = reinterpret_cast<ProfileString>(library().function("SQLGetPrivateProfileString"));
    std::vector<char> buffer(4096);
    for (;;) {
        const int length = get(section.isNull() ? nullptr : section.constData(), entry, "", buffer.data(),
                                int(buffer.size()), fileName);
        if (length < 0)
            return {};
        if (size_t(length) + 2 < buffer.size() || buffer.size() >= (1u << 20))
            return QByteArray(buffer.data(), length);
        buffer.resize(buffer.size() * 4);
    }
}

bool namesMariaDb(const QString& text)
{
    return text.contains(QLatin1String("mariadb"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("mysql"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("libmaodbc"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("libmyodbc"), Qt::CaseInsensitive);
}

}  // namespace

bool odbcinstaller::available()
{
    try {
        library().load();
        return true;
    } catch (const EDBEngineError&) {
        return false;
    }
}

QStringList odbcinstaller::dataSources()
{
    if (!available())
        return {};
    QStringList names;
    for (const QByteArray& name : profileString(QByteArray(), nullptr, "ODBC.INI").split('\0'))
        if (!name.isEmpty() && name != "ODBC")
            names << QString::fromUtf8(name);
    names.removeDuplicates();
    return names;
}

QString odbcinstaller::dataSourceValue(const QString& dataSource, const QString& key)
{
    if (!available())
        return {};
    return QString::fromUtf8(profileString(dataSource.toUtf8(), key.toUtf8().constData(), "ODBC.INI")).trimmed();
}

QString odbcinstaller::driverValue(const QString& driver, const QString& key)
{
    if (!available())
        return {};
    return QString::fromUtf8(profileString(driver.toUtf8(), key.toUtf8().constData(), "ODBCINST.INI")).trimmed();
}

bool odbcinstaller::isDataSource(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QString& source : dataSources())
        if (source.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool odbcinstaller::isMariaDbDataSource(const QString& name)
{
    if (!isDataSource(name))
        return false;
    const QString driver = dataSourceValue(name, QStringLiteral("Driver"));
    return namesMariaDb(driver) || namesMariaDb(driverValue(driver, QStringLiteral("Driver")));
}

void odbcinstaller::setFileName(const QByteArray& fileName)
{
    library().setFileName(fileName);
}
