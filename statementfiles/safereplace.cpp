#include "safereplace.h"

#include "descriptor.h"
#include "fileerrors.h"

#include <QRandomGenerator>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

QByteArray folderOf(const QByteArray& path)
{
    const QByteArray folder = path.left(path.lastIndexOf('/') + 1);
    return folder.isEmpty() ? QByteArray(".") : folder;
}

bool inOurGroups(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(qMax(count, 0)));
    if (count <= 0 || ::getgroups(count, groups.data()) != count)
        return false;
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// A temporary file's name is ".NAME.RANDOM.tmp": the file's name (its first
// 200 bytes), a random number in base 36 (digits and lower-case letters).
constexpr qsizetype kNameKept = 200;
constexpr qsizetype kRandomDigits = 7;   // 2^32 in base 36

QByteArray temporaryNameBeside(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + '.' + target.mid(slash + 1).left(kNameKept) + '.' +
           QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
}

bool isTemporaryNameOf(QByteArrayView entry, QByteArrayView name)
{
    const QByteArray prefix = '.' + name.first(qMin(name.size(), kNameKept)).toByteArray() + '.';
    if (!entry.startsWith(prefix) || !entry.endsWith(".tmp"))
        return false;
    const QByteArrayView random = entry.sliced(prefix.size(), entry.size() - prefix.size() - 4);
    if (random.isEmpty() || random.size() > kRandomDigits)
        return false;
    for (const char c : random)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// The system will not rename over the target itself: a mount point (EBUSY),
// a target on another mount than its folder (EXDEV), or a file it does not
// let be replaced (EPERM). Writing it in place may still work.
bool renameRefusedForTarget(int error)
{
    return error == EBUSY || error == EXDEV || error == EPERM;
}

bool isMountPoint(const QByteArray& target)
{
    struct statx st;
    return ::statx(AT_FDCWD, target.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) == 0 &&
           (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// A file that nobody can see until it is linked in; -1 where the file system
// cannot make one.
int createUnnamedIn(const QByteArray& folder)
{
    return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool unnamedUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// A named file with the permissions a newly created file gets; the kernel
// applies the umask and the folder's defaults.
int createNamedBeside(const QByteArray& target, QByteArray& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryNameBeside(target);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void fill(int fd, const struct stat* existing, QByteArrayView bytes, const QString& shown)
{
    if (existing) {
        // Same owner and permissions as the file it replaces.
        if (::fchown(fd, existing->st_uid, existing->st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), existing->st_gid);
        if (::fchmod(fd, existing->st_mode & 07777) != 0)
            throw ECreateFileError(shown, errno);
    }
    if (!writeAllAt(fd, bytes, 0) || ::fsync(fd) != 0)
        throw EWriteFileError();
}

bool linkUnnamed(int fd, const QByteArray& name)
{
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc; this way needs a privilege.
    return errno != EEXIST && ::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0;
}

// Gives the complete unnamed file the target's name. A new target is linked
// in directly; an existing one is replaced by a rename, which cannot link.
// False when the rename over an existing target was refused for the target.
bool linkInPlaceOf(int fd, const QByteArray& target, bool targetExists, const QString& shown)
{
    if (!targetExists && linkUnnamed(fd, target))
        return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = temporaryNameBeside(target);
        if (!linkUnnamed(fd, name)) {
            if (errno == EEXIST)
                continue;
            throw ECreateFileError(shown, errno);
        }
        if (::rename(name.constData(), target.constData()) != 0) {
            const int error = errno;
            ::unlink(name.constData());
            if (targetExists && renameRefusedForTarget(error))
                return false;
            throw ECreateFileError(shown, error);
        }
        return true;
    }
    throw ECreateFileError(shown, EEXIST);
}

bool replaceThroughNamedFile(const QByteArray& target, const struct stat* existing, QByteArrayView bytes,
                             const QString& shown)
{
    QByteArray name;
    Descriptor temporary(createNamedBeside(target, name));
    if (!temporary.isOpen())
        throw ECreateFileError(shown, errno);
    try {
        fill(temporary.get(), existing, bytes, shown);
        if (temporary.reset() != 0)
            throw EWriteFileError();
        if (::rename(name.constData(), target.constData()) != 0) {
            const int error = errno;
            ::unlink(name.constData());
            if (existing && renameRefusedForTarget(error))
                return false;
            throw ECreateFileError(shown, error);
        }
        return true;
    } catch (...) {
        temporary.reset();
        ::unlink(name.constData());
        throw;
    }
}

void syncFolder(const QByteArray& folder)
{
    Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        ::fsync(dir.get());
}

}  // namespace

bool ReplacingKeepsFile(const QByteArray& target, const struct stat& existing)
{
    if (existing.st_nlink != 1 || isMountPoint(target))
        return false;
    const QByteArray folder = folderOf(target);
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t me = ::geteuid();
    if (me == 0)
        return true;
    // In a sticky folder only the file's owner may rename over it; and only
    // its owner's successor has the same owner.
    return existing.st_uid == me && inOurGroups(existing.st_gid);
}

bool SafeReplace(const QByteArray& target, const struct stat* existing, QByteArrayView bytes, const QString& shown)
{
    const QByteArray folder = folderOf(target);
    Descriptor temporary(createUnnamedIn(folder));
    if (!temporary.isOpen() && unnamedUnsupported(errno)) {
        if (!replaceThroughNamedFile(target, existing, bytes, shown))
            return false;
    } else {
        if (!temporary.isOpen())
            throw ECreateFileError(shown, errno);
        fill(temporary.get(), existing, bytes, shown);
        if (!linkInPlaceOf(temporary.get(), target, existing != nullptr, shown))
            return false;
        if (temporary.reset() != 0)
            throw EWriteFileError();
    }
    syncFolder(folder);
    return true;
}

void RemoveLeftovers(const QByteArray& target)
{
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    DIR* folder = ::opendir(folderOf(target).constData());
    if (!folder)
        return;
    while (const struct dirent* entry = ::readdir(folder)) {
        struct stat st;
        if (isTemporaryNameOf(entry->d_name, name) &&
            ::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_nlink == 1)
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}
