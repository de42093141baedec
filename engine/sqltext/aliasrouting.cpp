#include "engine/sqltext/aliasrouting.h"

#include "engine/sqltext/sqlscan.h"

namespace {

AliasRoute routeIn(const QByteArray& text, char quote, const Dialect& dialect)
{
    AliasRoute route;
    QByteArray rewritten;
    qsizetype copied = 0;   // text before this has gone into rewritten
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const Stretch stretch = stretchAt(text, i, dialect);
        if (stretch.kind == Stretch::Kind::None) {
            ++i;
            continue;
        }
        const qsizetype end = stretch.end;
        // MariaDB reads "..." as a string unless ANSI_QUOTES: the alias form is the program's own.
        if (text[i] == '"' && stretch.closed && stretch.kind != Stretch::Kind::Comment) {
            const QByteArray identifier = text.mid(i + 1, end - i - 2).replace("\"\"", "\"");
            const qsizetype second = identifier.indexOf(':', 1);
            if (identifier.startsWith(':') && second > 1 && second + 1 < identifier.size()) {
                const QByteArray alias = identifier.mid(1, second - 1);
                if (!route.aliases.contains(alias))
                    route.aliases << alias;
                const QByteArray name = quotedName(identifier.mid(second + 1), quote);
                route.map.copy(copied, i - copied);
                route.map.replace(i, end - i, name.size());
                rewritten += text.mid(copied, i - copied) + name;
                copied = end;
            }
        }
        i = end;
    }
    if (route.aliases.isEmpty()) {
        route.text = text;
        route.map = {};
        return route;
    }
    route.map.copy(copied, n - copied);
    route.text = rewritten + text.mid(copied);
    return route;
}

}  // namespace

QByteArray quotedName(const QByteArray& name, char quote)
{
    QByteArray quoted;
    const QList<QByteArray> parts = name.split('.');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            quoted += '.';
        quoted += quote + QByteArray(parts[i]).replace(QByteArray(1, quote), QByteArray(2, quote)) + quote;
    }
    return quoted;
}

AliasRoute routeAliases(const QByteArray& text, char quote, const Dialect& dialect)
{
    if (dialect.family != Dialect::Family::Unknown)
        return routeIn(text, quote, dialect);
    const QList<Dialect> readings = knownDialects();
    AliasRoute route = routeIn(text, quote, readings.front());
    for (const Dialect& reading : readings) {
        const AliasRoute other = routeIn(text, quote, reading);
        if (other.aliases != route.aliases || other.text != route.text)
            route.agreed = false;
    }
    return route;
}

QList<QByteArray> anyReadingAliases(const QByteArray& text)
{
    QList<QByteArray> aliases;
    for (const Dialect& reading : knownDialects()) {
        for (const QByteArray& alias : routeIn(text, '"', reading).aliases) {
            if (!aliases.contains(alias))
                aliases << alias;
        }
    }
    return aliases;
}
