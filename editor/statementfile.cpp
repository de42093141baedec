#include "statementfile.h"

#include "fileerrors.h"
#include "statementtext.h"
#include "platform/memo.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open file descriptor, closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes now and returns what close() said.
    int reset()
    {
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// A file size limit must end in a failed write, not in the signal that would
// end the program.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &m_previous);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &m_previous, nullptr); }

private:
    struct sigaction m_previous = {};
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

bool writeAll(int fd, QByteArrayView bytes)
{
    const char* next = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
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

// A new, empty file beside target, with the permissions a newly created file
// gets; the kernel applies the umask and the folder's defaults.
int createTemporaryBeside(const QByteArray& target, QByteArray& name)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1).left(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + '.' + base + '.' +
               QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void syncFolderOf(const QByteArray& path)
{
    const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
    Descriptor dir(::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        ::fsync(dir.get());
}

}  // namespace

void SaveStatementFile(const TMemo& memo, const QString& path)
{
    WriteStatementFile(StatementBytes(memo.Text()), path);
}

void WriteStatementFile(QByteArrayView bytes, const QString& path)
{
    BusyCursor busy;
    const QString shown = QFileInfo(path).absoluteFilePath();
    const QByteArray target = followLinks(QFile::encodeName(shown));

    // The file being replaced stays open and locked until its successor is in
    // place; that it opens for writing also proves we may replace it.
    Descriptor existing(::open(target.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat existingStat = {};
    if (!existing.isOpen()) {
        if (errno != ENOENT)
            throw ECreateFileError(shown, errno);
    } else if (::fstat(existing.get(), &existingStat) != 0 || !lockWhole(existing.get(), true)) {
        throw ECreateFileError(shown, errno);
    }

    FileSizeSignalIgnored sizeLimitReportsFailure;

    // A device or pipe has no earlier content to keep: it is written directly.
    if (existing.isOpen() && !S_ISREG(existingStat.st_mode)) {
        setBlocking(existing.get());
        if (!writeAll(existing.get(), bytes) || existing.reset() != 0)
            throw EWriteFileError();
        return;
    }

    QByteArray temporaryName;
    Descriptor temporary(createTemporaryBeside(target, temporaryName));
    if (!temporary.isOpen())
        throw ECreateFileError(shown, errno);
    try {
        if (existing.isOpen()) {
            // Same owner and permissions as the file it replaces; the owner
            // can only be kept where the system allows it.
            if (::fchown(temporary.get(), existingStat.st_uid, existingStat.st_gid) != 0)
                (void)::fchown(temporary.get(), uid_t(-1), existingStat.st_gid);
            if (::fchmod(temporary.get(), existingStat.st_mode & 07777) != 0)
                throw ECreateFileError(shown, errno);
        }
        if (!writeAll(temporary.get(), bytes) || ::fsync(temporary.get()) != 0 || temporary.reset() != 0)
            throw EWriteFileError();
        if (::rename(temporaryName.constData(), target.constData()) != 0)
            throw ECreateFileError(shown, errno);
    } catch (...) {
        temporary.reset();
        ::unlink(temporaryName.constData());
        throw;
    }
    syncFolderOf(target);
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

    // One repaint at the end, whatever happens.
    memo.setUpdatesEnabled(false);
    struct RepaintOnce {
        TMemo& memo;
        ~RepaintOnce()
        {
            memo.setUpdatesEnabled(true);
            memo.viewport()->update();
        }
    } repaint{memo};

    try {
        // Bytes past the editor's capacity can only matter after a NUL byte
        // ends the text, so reading stops there: memory stays bounded.
        const qsizetype wanted = qMin<qint64>(st.st_size, TMemo::Capacity + 1);
        QByteArray bytes(wanted, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < wanted) {
            const ssize_t n = ::read(file.get(), bytes.data() + got, size_t(wanted - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw EOpenFileError(shown, errno);
            if (n == 0)
                break;  // a file that shrank: what was read is loaded
            got += n;
        }
        bytes.truncate(got);

        const QString text = StatementText(bytes, TMemo::Capacity);
        if (text == memo.Text())
            return;
        memo.SetText(text);
    } catch (const std::bad_alloc&) {
        throw ECapacityError();
    }
}
