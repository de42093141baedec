// Every dialect's reading of any bytes: none fails; the guard of an ODBC
// data source, whose driver's dialect is unknown, never counts fewer
// statements than any one dialect does; statements start in order on code;
// and the text an ODBC data source is sent, cut after the one statement,
// holds as many statements in every reading as the whole text.
#include "engine/sqltext/aliasrouting.h"
#include "engine/sqltext/markerpass.h"
#include "engine/sqltext/statementcount.h"
#include "engine/sqltext/statementshape.h"

#include <algorithm>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype guarded = statementCount(text, Dialect::unknown());
    qsizetype cut = 0;
    for (const Dialect& reading : knownDialects()) {
        const QList<qsizetype> starts = statementStarts(text, reading);
        check(guarded >= starts.size());
        for (qsizetype i = 0; i < starts.size(); ++i) {
            check(starts[i] >= 0 && starts[i] < text.size());
            check(i == 0 || starts[i] > starts[i - 1]);
            check(text[starts[i]] != ';' && text[starts[i]] != ' ' && text[starts[i]] != '\n');
        }
        const QByteArray bare = bareStatement(text, reading);
        check(text.startsWith(bare));
        cut = std::max(cut, bare.size());
        const MarkerPass pass = markerPass(text, reading);
        check(pass.textSent.count('?') >= pass.params.size());
        const AliasRoute route = routeAliases(text, '`', reading);
        check(!route.aliases.isEmpty() || route.text == text);
        // Every place sent leads back into the text, in order.
        for (const OffsetMap* map : {&pass.map, &route.map}) {
            qsizetype last = 0;
            for (qsizetype at = 0; at <= map->size(); ++at) {
                const qsizetype origin = map->originOf(at).position;
                check(origin >= last && origin <= text.size());
                last = origin;
            }
        }
        check(pass.map.size() == pass.textSent.size() || (pass.textSent.isEmpty() && text.isEmpty()));
        check(!route.aliases.isEmpty() || route.map.originOf(text.size() / 2).position == text.size() / 2);
    }
    markerPass(text, Dialect::unknown());
    routeAliases(text, '"', Dialect::unknown());
    for (const QByteArray& alias : anyReadingAliases(text))
        check(!alias.isEmpty() && !alias.contains(':'));
    // Only a text the guard lets through is sent (one statement in every
    // reading): "SELECT 1; ---" is two statements to MariaDB, refused whole.
    if (cut > 0 && guarded <= 1) {
        const QByteArray sent = text.left(cut);
        for (const Dialect& reading : knownDialects())
            check(statementCount(sent, reading) == statementCount(text, reading));
    }
    return 0;
}
