#include "statementtext.h"

#include "fileerrors.h"
#include "core/codepage.h"
#include "platform/memo/memotext.h"

#include <cstring>

QByteArray StatementBytes(const QString& text)
{
    return codepage::fromUnicode(text);
}

qsizetype StatementLength(QByteArrayView bytes)
{
    // An empty view may have no buffer at all, which memchr must not see.
    const void* nul = bytes.isEmpty() ? nullptr : std::memchr(bytes.data(), 0, size_t(bytes.size()));
    return nul ? static_cast<const char*>(nul) - bytes.data() : bytes.size();
}

QString StatementText(QByteArrayView bytes, qsizetype capacity)
{
    // The editor's own form first (one '\n' per break), measured before the
    // text is built, so an oversized text is refused early.
    QByteArray folded = bytes.first(StatementLength(bytes)).toByteArray();
    bool pendingCr = false;
    folded.truncate(MemoText::foldLineBreaks(folded.data(), folded.data() + folded.size(), pendingCr) -
                    folded.constData());
    const qsizetype breaks = folded.count('\n');
    if (folded.size() + breaks > capacity)
        throw ECapacityError();
    QByteArray withCrLf;
    withCrLf.reserve(folded.size() + breaks);
    for (const char c : folded) {
        if (c == '\n')
            withCrLf.append('\r');
        withCrLf.append(c);
    }
    return codepage::toUnicode(withCrLf);
}
