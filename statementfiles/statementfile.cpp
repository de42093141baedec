#include "statementfile.h"

#include "descriptor.h"
#include "fileerrors.h"
#include "inplacewrite.h"
#include "loadwatch.h"
#include "safereplace.h"
#include "statementread.h"
#include "platform/memo/memo.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Other programs may lock in either of the system's two ways; both are taken.
bool lockWhole(int fd, bool exclusive)
{
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        return false;
    struct flock range = {};
    range.l_type = exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &range) == 0;
}

void setBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The file a path finally names: a symbolic link is followed to the file it
// points at, also when that file does not exist yet.
QByteArray followLinks(QByteArray path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            break;
        target.truncate(length);
        if (!target.startsWith('/'))
            target.prepend(path.left(path.lastIndexOf('/') + 1));
        path = target;
    }
    return path;
}

// The file opened for writing (which proves we may write it) and, where it may
// be read, for reading too: its earlier content may have to be kept. Not
// blocking, so that a pipe without a reader is refused.
int openExisting(const QByteArray& target)
{
    const int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    Descriptor writing(::open(target.constData(), O_WRONLY | flags));
    struct stat st;
    if (!writing.isOpen() || ::fstat(writing.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return writing.release();
    Descriptor both(::open(target.constData(), O_RDWR | flags));
    struct stat again;
    if (both.isOpen() && ::fstat(both.get(), &again) == 0 && again.st_ino == st.st_ino && again.st_dev == st.st_dev)
        return both.release();
    return writing.release();
}

}  // namespace

void SaveStatementFile(const TMemo& memo, const QString& path)
{
    WriteStatementFile(memo.AnsiText(), path);
}

void WriteStatementFile(QByteArrayView bytes, const QString& path)
{
    BusyCursor busy;
    const QString shown = QFileInfo(path).absoluteFilePath();
    const QByteArray target = followLinks(QFile::encodeName(shown));

    // The file being written stays open and locked until the save ends; that
    // it opens for writing also proves we may write it.
    Descriptor existing(openExisting(target));
    struct stat existingStat = {};
    if (!existing.isOpen()) {
        if (errno != ENOENT)
            throw ECreateFileError(shown, errno);
        SafeReplace(target, nullptr, bytes, shown);
        return;
    }
    if (::fstat(existing.get(), &existingStat) != 0 || !lockWhole(existing.get(), true))
        throw ECreateFileError(shown, errno);
    setBlocking(existing.get());

    // A device or pipe has no earlier content to keep: it is written directly.
    if (!S_ISREG(existingStat.st_mode)) {
        if (!writeAll(existing.get(), bytes) || existing.reset() != 0)
            throw EWriteFileError();
        return;
    }
    // Held locked, the file has no save of it under way: what is left of
    // earlier ones was left by a save that was killed.
    RemoveLeftovers(target);
    if (!ReplacingKeepsFile(target, existingStat) || !SafeReplace(target, &existingStat, bytes, shown))
        WriteInPlace(existing.get(), existingStat, bytes, shown);
}

void LoadStatementFile(TMemo& memo, const QString& path)
{
    BusyCursor busy;
    const QString shown = QFileInfo(path).absoluteFilePath();
    // Not blocking, so that opening a pipe with no writer does not hang.
    Descriptor file(::open(QFile::encodeName(shown).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen())
        throw EOpenFileError(shown, errno);
    struct stat st;
    if (::fstat(file.get(), &st) != 0)
        throw EOpenFileError(shown, errno);
    if (S_ISDIR(st.st_mode))
        throw EOpenFileError(shown, EISDIR);
    // Others may go on reading, but a file locked for writing is refused.
    if (!lockWhole(file.get(), false))
        throw EOpenFileError(shown, errno);
    setBlocking(file.get());

    // One repaint of the text at the end, whatever happens; the progress
    // strip over the editor still paints meanwhile.
    memo.viewport()->setUpdatesEnabled(false);
    struct RepaintOnce {
        TMemo& memo;
        ~RepaintOnce()
        {
            memo.viewport()->setUpdatesEnabled(true);
            memo.viewport()->update();
        }
    } repaint{memo};

    LoadWatch* watch = CurrentLoadWatch();
    struct Watching {
        LoadWatch* watch;
        explicit Watching(LoadWatch* w) : watch(w)
        {
            if (watch)
                watch->beginLoad();
        }
        ~Watching()
        {
            if (watch)
                watch->endLoad();
        }
    } watching(watch);

    try {
        MemoText text = ReadStatementText(file.get(), st.st_size, shown, [watch](qint64 done, qint64 total) {
            return !watch || watch->keepLoading(done, total);
        });
        Q_ASSERT(text.head().isEmpty());
        if (memo.Content().equals(text.tail()))
            return;
        memo.SetContent(std::move(text));
    } catch (const std::bad_alloc&) {
        throw ECapacityError();
    }
}
