#include "engine/sqltext/nulcharacter.h"

std::optional<NulCharacterRefusal> nulCharacterRefusal(const QByteArray& text)
{
    const qsizetype at = text.indexOf('\0');
    if (at < 0)
        return std::nullopt;
    const qsizetype lineStart = text.lastIndexOf('\n', at) + 1;   // 0 on the first line
    const qsizetype line = text.left(at).count('\n') + 1;
    const QString place = QStringLiteral("line %1, column %2").arg(line).arg(at - lineStart + 1);
    return NulCharacterRefusal{
        QStringLiteral("The statement holds a NUL character (%1)").arg(place),
        QStringLiteral("Nothing was run: no database takes a NUL character in a statement. Delete it and run the "
                       "statement again.")};
}
