// The parameter-marker pass over any bytes: it never fails, every byte outside
// the markers reaches the text sent in order, comments reach it unchanged, and
// there is one "?" in the text sent for each parameter, with no colon left
// where a marker stood.
#include "engine/sqltext/markerpass.h"

#include <cstdlib>

namespace {

bool isQuote(char c)
{
    return c == '\'' || c == '"' || c == '`';
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Length of the comment starting at i outside quotes, 0 when none does.
qsizetype commentLength(const QByteArray& text, qsizetype i)
{
    if (text.mid(i, 2) == "--") {
        qsizetype end = i + 2;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        return end - i;
    }
    if (text.mid(i, 2) == "/*") {
        const qsizetype close = text.indexOf("*/", i + 2);
        return (close < 0 ? text.size() : close + 2) - i;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const MarkerPass pass = markerPass(text);

    // Walk the input again beside the text sent: outside quotes a "::" is one
    // colon sent, a single colon starts a marker whose "?" stands in the text
    // sent, and the marker's name is skipped in the input.
    qsizetype in = 0, out = 0, markers = 0;
    bool quoted = false;
    const qsizetype n = text.size();
    while (in < n) {
        const char c = text[in];
        if (const qsizetype comment = quoted ? 0 : commentLength(text, in); comment > 0) {
            check(pass.textSent.mid(out, comment) == text.mid(in, comment));
            in += comment;
            out += comment;
            continue;
        }
        if (c == ':' && !quoted) {
            check(out < pass.textSent.size());
            if (in + 1 < n && text[in + 1] == ':') {
                check(pass.textSent[out] == ':');
                in += 2;
                ++out;
                continue;
            }
            check(pass.textSent[out] == '?');
            ++out;
            ++markers;
            // The name runs to the byte the text sent continues with.
            ++in;
            bool nameQuoted = false;
            while (in < n) {
                const char d = text[in];
                const bool ends = d == ' ' || d == ',' || d == ';' || d == ')' || d == '\r' || d == '\n';
                if (ends && !nameQuoted)
                    break;
                if (isQuote(d))
                    nameQuoted = !nameQuoted;
                ++in;
            }
            continue;
        }
        if (isQuote(c))
            quoted = !quoted;
        check(out < pass.textSent.size() && pass.textSent[out] == c);
        ++in;
        ++out;
    }
    check(out == pass.textSent.size());
    check(markers == pass.params.size());
    // Every parameter's name comes from the input, and the text sent is never
    // longer than the input.
    for (const QByteArray& name : pass.params)
        check(name.isEmpty() || text.contains(name));
    check(pass.textSent.size() <= text.size());
    return 0;
}
