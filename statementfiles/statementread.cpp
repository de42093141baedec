#include "statementread.h"

#include "fileerrors.h"
#include "statementtext.h"

#include "core/posixio.h"

#include <cstring>
#include <unistd.h>

namespace {

// A piece takes a few milliseconds to read or to fold.
constexpr qsizetype kPiece = qsizetype(4) << 20;

// Room before the text, so that the first edits at its start move nothing.
constexpr qsizetype kLeadingGap = 4096;

}  // namespace

MemoText ReadStatementText(int fd, qint64 size, const QString& shown,
                           const std::function<bool(qint64, qint64)>& keepGoing)
{
    // Bytes past the editor's capacity can only matter after a NUL byte ends
    // the text, so reading stops there: memory stays bounded.
    const qsizetype wanted = qsizetype(qMin<qint64>(size, MemoText::Capacity + 1));
    const qint64 total = 2 * qint64(wanted);   // reading, then folding line breaks
    QByteArray storage(kLeadingGap + wanted, Qt::Uninitialized);
    char* const text = storage.data() + kLeadingGap;
    qsizetype got = 0;
    while (got < wanted) {
        const ssize_t n = retryInterrupted([&] { return ::read(fd, text + got, size_t(qMin(kPiece, wanted - got))); });
        if (n < 0)
            throw EOpenFileError(shown, errno);
        if (n == 0)
            break;   // a file that shrank: what was read is loaded
        got += n;
        if (!keepGoing(got, total))
            throw EAbort();
    }

    const qsizetype length = StatementLength(QByteArrayView(text, got));
    char* folded = text;
    bool pendingCr = false;
    for (qsizetype from = 0; from < length; from += kPiece) {
        char* piece = text + from;
        char* end = MemoText::foldLineBreaks(piece, piece + qMin(kPiece, length - from), pendingCr);
        std::memmove(folded, piece, size_t(end - piece));
        folded += end - piece;
        if (!keepGoing(wanted + from, total))
            throw EAbort();
    }
    storage.truncate(kLeadingGap + (folded - text));
    // What a NUL byte cut off early is given back.
    if (storage.size() < (storage.capacity() >> 1))
        storage.squeeze();

    MemoText result(std::move(storage), kLeadingGap);
    // Read back from the editor, every line break is CR LF.
    if (result.size() + result.lineCount() - 1 > MemoText::Capacity)
        throw ECapacityError();
    return result;
}
