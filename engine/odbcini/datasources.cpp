#include "engine/odbcini/datasources.h"

#include "engine/engineerror.h"
#include "engine/enginelibrary.h"

#include <odbcinst.h>

#include <algorithm>
#include <vector>

namespace {

using GetProfileString = decltype(&SQLGetPrivateProfileString);

// unixODBC's installer library, loaded as the server libraries are.
struct OdbcInstaller {
    static EngineLibrary* make() { return new EngineLibrary(QByteArrayLiteral("libodbcinst.so.2")); }
};
using installer = LibraryAtFirstUse<OdbcInstaller>;

const std::size_t kGetProfileString = installer::table().addFunction("SQLGetPrivateProfileString");

// The longest name or value unixODBC keeps (INI_MAX_LINE of odbcinstext.h).
constexpr std::size_t kLongestName = 1000;

// The installer's answer, whole, for section and key of file ("ODBC.INI": the
// data sources, user's then system's; "ODBCINST.INI": the installed drivers):
// a value, or, for a null section or key, the names, separated by NULs. The
// buffer grows until the answer fits, up to 1 MiB; empty without the library.
QByteArray profileString(const char* section, const char* key, const char* file)
{
    GetProfileString get = nullptr;
    try {
        get = reinterpret_cast<GetProfileString>(installer::table().function(kGetProfileString));
    } catch (const EDBEngineError&) {
        return {};   // no unixODBC: no data sources
    }
    std::vector<char> buffer(4096);
    for (;;) {
        const int length = get(section, key, "", buffer.data(), int(buffer.size()), file);
        if (length < 0)
            return {};
        // A list is cut before the first name that does not fit, so an answer
        // is whole only when the room left would have held one more name.
        if (std::size_t(length) + kLongestName + 2 < buffer.size() || buffer.size() >= (1u << 20))
            return QByteArray(buffer.data(), qsizetype(std::min(std::size_t(length), buffer.size())));
        buffer.resize(buffer.size() * 4);
    }
}

// section's value of key in file, trimmed.
QByteArray sectionValue(const QByteArray& section, const char* key, const char* file)
{
    // An empty name would read the list of sections, not a section.
    if (section.isEmpty())
        return {};
    const QByteArray answer = profileString(section.constData(), key, file);
    return answer.left(qstrnlen(answer.constData(), answer.size())).trimmed();
}

}  // namespace

QStringList odbcini::dataSources()
{
    QStringList names;
    for (const QByteArray& name : profileString(nullptr, nullptr, "ODBC.INI").split('\0'))
        if (!name.isEmpty() && name != "ODBC")
            names << QString::fromUtf8(name);
    names.removeDuplicates();
    return names;
}

bool odbcini::isDataSource(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QString& source : dataSources())
        if (source.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray odbcini::value(const QString& source, const char* key)
{
    return sectionValue(source.toUtf8(), key, "ODBC.INI");
}

odbcini::Driver odbcini::driver(const QString& source)
{
    Driver d;
    d.named = value(source, "Driver");
    if (d.named.contains('/'))
        d.library = d.named;
    else
        d.library = sectionValue(d.named, "Driver", "ODBCINST.INI");
    return d;
}

void odbcini::setFileName(const QByteArray& fileName)
{
    installer::setFileName(fileName);
}
