#include "engine/odbcini/mariadriver.h"

namespace {

bool namesMaria(const QByteArray& text)
{
    const QByteArray lower = text.toLower();
    const QByteArray name = lower.mid(lower.lastIndexOf('/') + 1);
    return name.contains("mariadb") || name.contains("mysql") || name.startsWith("libmaodbc")
           || name.startsWith("libmyodbc");
}

}  // namespace

bool odbcini::isMariaDriver(const Driver& driver)
{
    return namesMaria(driver.named) || namesMaria(driver.library);
}
