#include "odbcsources.h"

#include "engine/engineerror.h"
#include "engine/enginelibrary.h"

#include <odbcinst.h>

namespace {

EngineLibrary& library()
{
    static EngineLibrary odbcinst(QByteArrayLiteral("libodbcinst.so.2"));
    return odbcinst;
}

const std::size_t kGetProfileString = library().addFunction("SQLGetPrivateProfileString");

// section's value of key in file ("ODBC.INI": the user's and the system's
// data sources; "ODBCINST.INI": the installed drivers).
QByteArray profileString(const QByteArray& section, const char* key, const char* file)
{
    using GetProfileString = decltype(&SQLGetPrivateProfileString);
    GetProfileString get = nullptr;
    try {
        get = reinterpret_cast<GetProfileString>(library().function(kGetProfileString));
    } catch (const EDBEngineError&) {
        return {};   // no unixODBC: no data sources
    }
    // An empty name would read the list of sections, not a section.
    if (section.isEmpty())
        return {};
    QByteArray buffer(4096, '\0');
    const int length = get(section.constData(), key, "", buffer.data(), int(buffer.size()), file);
    if (length <= 0)
        return {};
    return buffer.left(qstrnlen(buffer.constData(), buffer.size())).trimmed();
}

}  // namespace

QByteArray odbcsources::value(const QString& source, const char* key)
{
    return profileString(source.toUtf8(), key, "ODBC.INI");
}

odbcsources::Driver odbcsources::driver(const QString& source)
{
    Driver d;
    d.named = value(source, "Driver");
    if (d.named.contains('/'))
        d.library = d.named;
    else
        d.library = profileString(d.named, "Driver", "ODBCINST.INI");
    return d;
}

void odbcsources::setFileName(const QByteArray& fileName)
{
    library().setFileName(fileName);
}
