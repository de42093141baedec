#include "query/failureplace.h"

#include <algorithm>

QString failurePlaceLine(const QList<QByteArray>& lines, const QByteArray& written, const OffsetMap& markers,
                         const TextPlace& place)
{
    if (!place.known() || lines.isEmpty())
        return {};
    const OffsetMap::Origin origin = markers.originOf(place.at);
    const qsizetype at = std::min(origin.position, written.size());
    qsizetype lineStart = 0;
    qsizetype line = 0;
    while (line + 1 < lines.size() && lineStart + lines[line].size() + 2 <= at) {
        lineStart += lines[line].size() + 2;
        ++line;
    }
    if (place.lineOnly)
        return QStringLiteral("Line %1").arg(line + 1);
    const qsizetype column = std::min(at - lineStart, lines[line].size()) + 1;
    QString told = QStringLiteral("Line %1, column %2").arg(line + 1).arg(column);
    if (origin.replaced == 2 && written.mid(origin.position, 2) == "::")
        told += QStringLiteral(": the \"::\" written here was sent as one \":\", as two colons always are; "
                               "write CAST(x AS type) for a cast");
    return told;
}
