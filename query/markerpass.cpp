/*
 * Replaces each :name outside quotes with ? and lists the names in order, in one scan from left to
 * right. A repeated name is listed again, so names and inserted question marks stay paired: x=:a,
 * y=:a gives x=?, y=? with the names a and a.
 */
#include "markerpass.h"

namespace {

bool isQuote(char c)
{
    return c == '\'' || c == '"' || c == '`';
}

bool endsName(char c)
{
    return c == ' ' || c == ',' || c == ';' || c == ')' || c == '\r' || c == '\n';
}

}  // namespace

MarkerPass markerPass(const QByteArray& text)
{
    MarkerPass pass;
    pass.textSent.reserve(text.size());
    const qsizetype n = text.size();
    bool quoted = false;
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        if (isQuote(c)) {
            quoted = !quoted;
        } else if (c == ':' && !quoted) {
            // A doubled colon is sent as one colon and starts no marker.
            if (i + 1 < n && text[i + 1] == ':') {
                pass.textSent += ':';
                i += 2;
                continue;
            }
            qsizetype end = i + 1;
            bool nameQuoted = false;
            // Within quotes, blanks and commas belong to the name.
            while (end < n && (nameQuoted || !endsName(text[end]))) {
                if (isQuote(text[end]))
                    nameQuoted = !nameQuoted;
                ++end;
            }
            QByteArray name = text.mid(i + 1, end - i - 1);
            if (!name.isEmpty() && isQuote(name.front())) {
                name.remove(0, 1);
                if (!name.isEmpty() && isQuote(name.back()))
                    name.chop(1);
            }
            pass.params << name;
            pass.textSent += '?';
            // The character that ended the name is left for the outer loop to copy.
            i = end;
            continue;
        }
        pass.textSent += c;
        ++i;
    }
    return pass;
}
