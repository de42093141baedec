#include "engine/sqltext/aliasrouting.h"

#include "engine/sqltext/sqlscan.h"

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

AliasRoute routeAliases(const QByteArray& text, char quote)
{
    AliasRoute route;
    QByteArray rewritten;
    qsizetype copied = 0;   // text before this has gone into rewritten
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        bool closed = false;
        const qsizetype end = stretchEnd(text, i, &closed);
        if (end == i) {
            ++i;
            continue;
        }
        if (text[i] == '"' && closed) {
            const QByteArray identifier = text.mid(i + 1, end - i - 2).replace("\"\"", "\"");
            const qsizetype second = identifier.indexOf(':', 1);
            if (identifier.startsWith(':') && second > 1 && second + 1 < identifier.size()) {
                const QByteArray alias = identifier.mid(1, second - 1);
                if (!route.aliases.contains(alias))
                    route.aliases << alias;
                rewritten += text.mid(copied, i - copied) + quotedName(identifier.mid(second + 1), quote);
                copied = end;
            }
        }
        i = end;
    }
    if (route.aliases.isEmpty())
        return {{}, text};
    route.text = rewritten + text.mid(copied);
    return route;
}
