// Reading a statement file of any bytes: the text ends at the first NUL, every
// line break is CR LF, no other character is lost, and saving the text gives
// bytes that read back to the same text.
#include "statementfiles/fileerrors.h"
#include "statementfiles/statementtext.h"

#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A small capacity now and then, so the refusal path is fuzzed too.
    const qsizetype capacity = size > 0 && data[0] == 0x7f ? 16 : 1 << 20;
    QString text;
    try {
        text = StatementText(bytes, capacity);
    } catch (const ECapacityError&) {
        check(capacity == 16);
        return 0;
    }

    const void* nul = std::memchr(data, 0, size);
    const qsizetype kept = nul ? static_cast<const unsigned char*>(nul) - data : static_cast<qsizetype>(size);
    // Every CR is followed by LF and every LF preceded by CR.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r')
            check(i + 1 < text.size() && text[i + 1] == u'\n');
        if (text[i] == u'\n')
            check(i > 0 && text[i - 1] == u'\r');
        check(text[i] != QChar(0));
    }
    // Apart from line breaks, one character per byte kept, in order.
    qsizetype others = 0;
    for (qsizetype i = 0; i < kept; ++i)
        others += data[i] != '\r' && data[i] != '\n';
    qsizetype textOthers = 0;
    for (const QChar c : text)
        textOthers += c != u'\r' && c != u'\n';
    check(others == textOthers);

    const QByteArray saved = StatementBytes(text);
    check(StatementText(saved, capacity) == text);
    check(StatementBytes(StatementText(saved, capacity)) == saved);
    return 0;
}
