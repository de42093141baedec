#include "inplacewrite.h"

#include "descriptor.h"
#include "fileerrors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype kChunk = 1 << 16;

// A file in the temporary folder that only this process can reach.
int createPrivateFile()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    QByteArray name = folder + "/velmora-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

// Copies size bytes from the start of one file to the start of the other.
bool copyBytes(int from, int to, off_t size)
{
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (off_t at = 0; at < size;) {
        const ssize_t got = retryInterrupted(
            [&] { return ::pread(from, buffer.data(), size_t(qMin<off_t>(kChunk, size - at)), at); });
        if (got <= 0)
            return false;
        if (!writeAllAt(to, QByteArrayView(buffer.constData(), got), at))
            return false;
        at += got;
    }
    return true;
}

bool writeWhole(int fd, QByteArrayView bytes)
{
    return writeAllAt(fd, bytes, 0) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
}

}  // namespace

void WriteInPlace(int fd, const struct stat& existing, QByteArrayView bytes, const QString& shown)
{
    // A file that cannot be read cannot be kept; it is written all the same,
    // as any program writing it would.
    Descriptor copy;
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR) {
        copy.reset(createPrivateFile());
        if (!copy.isOpen() || !copyBytes(fd, copy.get(), existing.st_size))
            throw EWriteFileError();
    }
    if (writeWhole(fd, bytes))
        return;
    if (copy.isOpen() && copyBytes(copy.get(), fd, existing.st_size) && ::ftruncate(fd, existing.st_size) == 0 &&
        ::fsync(fd) == 0)
        throw EWriteFileError();
    throw ERestoreFileError(shown);
}
