#include "engine/spool/rowspool.h"

#include "core/posixio.h"

#include "engine/engineerror.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString& folderSetting()
{
    static QString folder;
    return folder;
}

QString spoolFolder()
{
    const QString folder = folderSetting();
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

quint64 takeVarint(const char*& p)
{
    quint64 v = 0;
    int shift = 0;
    unsigned char b;
    do {
        b = static_cast<unsigned char>(*p++);
        v |= quint64(b & 0x7f) << shift;
        shift += 7;
    } while (b & 0x80);
    return v;
}

}  // namespace

RowSpool::RowSpool() = default;

RowSpool::~RowSpool()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RowSpool::setFolder(const QString& folder)
{
    folderSetting() = folder;
}

void RowSpool::append(const Row& row)
{
    beginRow();
    for (const Value& v : row)
        add(v);
    endRow();
}

void RowSpool::add(const Value& v)
{
    switch (v.type) {
    case Value::Type::Null: addNull(); break;
    case Value::Type::Integer: addInteger(v.integer); break;
    case Value::Type::Real: addReal(v.real); break;
    case Value::Type::Text: addText(v.bytes.constData(), v.bytes.size()); break;
    case Value::Type::Blob: addBlob(v.bytes.constData(), v.bytes.size()); break;
    }
}

bool RowSpool::invariantsHold() const
{
    const bool buffer = 0 <= m_rowStart && m_rowStart <= m_used && m_used <= m_capacity && m_fileBytes >= 0;
    const bool index = qint64(m_index.size()) == (m_rowCount + m_interval - 1) / m_interval
                       && qsizetype(m_index.size()) <= kMaxIndexEntries
                       && (m_index.size() < 2 || m_index[m_index.size() - 2] < m_index.back())
                       && (m_index.empty() || m_index.back() < bytesKept());
    return buffer && index;
}

void RowSpool::grow(qsizetype needed)
{
    // Doubles from a small start up to one flush's worth; only a row larger
    // than that makes it larger.
    const qsizetype smallest = 64 << 10;
    const qsizetype capacity = std::max(needed, std::min(std::max(m_capacity * 2, smallest), kFlushBytes + smallest));
    auto buffer = std::make_unique_for_overwrite<char[]>(size_t(capacity));
    if (m_used)
        std::memcpy(buffer.get(), m_buffer.get(), size_t(m_used));
    m_buffer = std::move(buffer);
    m_capacity = capacity;
}

void RowSpool::addIndexEntry()
{
    if (qsizetype(m_index.size()) == kMaxIndexEntries) {
        for (size_t i = 0; i < m_index.size() / 2; ++i)
            m_index[i] = m_index[2 * i];
        m_index.resize(m_index.size() / 2);
        m_interval *= 2;
        if (m_rowCount % m_interval != 0)
            return;
    }
    m_index.push_back(m_fileBytes + m_used);
}

void RowSpool::openFile()
{
    const QByteArray folder = QFile::encodeName(spoolFolder());
    // A file without a name from the start where the file system allows it;
    // otherwise a private name that is removed at once.
    m_fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        return;
    QByteArray name = folder + "/velmora-rows-XXXXXX";
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        fail("creating", errno);
    ::unlink(name.constData());
}

void RowSpool::flush()
{
    if (m_fd < 0)
        openFile();
    int error = 0;
    if (m_unwrittenSizeAt >= 0 && writeAt(m_unwrittenSizeAt, reinterpret_cast<const char*>(&m_unwrittenSize), 4, error))
        m_unwrittenSizeAt = -1;
    // The buffer stays whole until all of it is in the file: a later write
    // at the same place replaces what part of it got there.
    if (!error && writeAt(m_fileBytes, m_buffer.get(), m_used, error)) {
        m_fileBytes += m_used;
        m_used = 0;
        m_rowStart = 0;
    }
    if (error)
        fail("writing", error);
    // A buffer grown for one large row is not kept.
    if (m_capacity > 4 * kFlushBytes) {
        m_buffer.reset();
        m_capacity = 0;
        grow(m_used);
    }
}

// Writes at offset (the file's own position is never used, so a write that
// failed part-way leaves nothing that a later write does not replace).
bool RowSpool::writeAt(qint64 offset, const char* data, qsizetype size, int& error)
{
    if (writeAllAt(m_fd, data, size_t(size), offset))
        return true;
    error = errno;
    return false;
}

// A value longer than the buffer goes to the file straight from the engine's
// bytes, after what the buffer holds, and is never copied in memory: a copy
// of megabytes into fresh memory costs more than reading them. When the file
// cannot take it, it is copied into the buffer as any value, and the failure
// shows when the row ends.
void RowSpool::addLongBytes(Tag tag, const char* data, qsizetype size)
{
    reserve(11);
    m_buffer[m_used++] = char(tag);
    putVarint(quint64(size));
    int error = 0;
    if (m_fd < 0) {
        try {
            openFile();
        } catch (const EDatabaseError&) {
            error = EIO;
        }
    }
    if (!error && m_unwrittenSizeAt < 0 && writeAt(m_fileBytes, m_buffer.get(), m_used, error)
        && writeAt(m_fileBytes + m_used, data, size, error)) {
        if (m_rowInFile < 0)
            m_rowInFile = m_fileBytes + m_rowStart;
        m_fileBytes += m_used + size;
        m_used = 0;
        m_rowStart = 0;
        return;
    }
    reserve(size);
    std::memcpy(m_buffer.get() + m_used, data, size_t(size));
    m_used += size;
}

void RowSpool::endRowInFile()
{
    const quint32 size = quint32(bytesKept() - m_rowInFile - 4);
    const qint64 at = m_rowInFile;
    m_rowInFile = -1;
    ++m_rowCount;
    int error = 0;
    if (!writeAt(at, reinterpret_cast<const char*>(&size), 4, error)) {
        m_unwrittenSizeAt = at;
        m_unwrittenSize = size;
        fail("writing", error);
    }
    if (m_used >= kFlushBytes)
        flush();
    Q_ASSERT(invariantsHold());
}

quint32 RowSpool::rowSize(qint64 offset)
{
    if (offset == m_unwrittenSizeAt)
        return m_unwrittenSize;
    quint32 size;
    std::memcpy(&size, bytesAt(offset, 4), 4);
    return size;
}

void RowSpool::fail(const char* action, int error) const
{
    throw EDatabaseError(QStringLiteral("The rows read so far cannot be kept: %1 the temporary file in %2 failed: %3")
                             .arg(QString::fromLatin1(action), QDir::toNativeSeparators(spoolFolder()),
                                  QString::fromLocal8Bit(std::strerror(error))));
}

void RowSpool::readFile(qint64 offset, char* to, qsizetype size) const
{
    if (!readAllAt(m_fd, to, size_t(size), offset))
        fail("reading", errno);
}

// Size bytes of the kept rows from offset; valid until the next call.
const char* RowSpool::bytesAt(qint64 offset, qsizetype size)
{
    if (offset >= m_fileBytes)
        return m_buffer.get() + (offset - m_fileBytes);
    const qint64 end = offset + size;
    if (m_readStart >= 0 && offset >= m_readStart && end <= m_readStart + qint64(m_readBlock.size()))
        return m_readBlock.data() + (offset - m_readStart);
    if (end <= m_fileBytes) {
        const qsizetype block = qsizetype(std::min<qint64>(std::max(size, kReadBlock), m_fileBytes - offset));
        m_readBlock.resize(size_t(block));
        m_readStart = -1;
        readFile(offset, m_readBlock.data(), block);
        m_readStart = offset;
        return m_readBlock.data();
    }
    // A row whose start reached the file and whose end is still buffered.
    const qsizetype inFile = qsizetype(m_fileBytes - offset);
    m_readBlock.resize(size_t(size));
    m_readStart = -1;
    readFile(offset, m_readBlock.data(), inFile);
    std::memcpy(m_readBlock.data() + inFile, m_buffer.get(), size_t(size - inFile));
    return m_readBlock.data();
}

void RowSpool::copyOut(qint64 offset, char* to, qsizetype size) const
{
    if (offset < m_fileBytes) {
        const auto inFile = qsizetype(std::min<qint64>(size, m_fileBytes - offset));
        readFile(offset, to, inFile);
        to += inFile;
        offset += inFile;
        size -= inFile;
    }
    if (size > 0)
        std::memcpy(to, m_buffer.get() + (offset - m_fileBytes), size_t(size));
}

bool RowSpool::takeFixed(unsigned char tag, const char*& p, Row& row)
{
    switch (tag) {
    case Null:
        row.push_back(Value::null());
        return true;
    case Integer: {
        const quint64 z = takeVarint(p);
        row.push_back(Value::fromInteger(qint64(z >> 1) ^ -qint64(z & 1)));
        return true;
    }
    case Real: {
        double v;
        std::memcpy(&v, p, 8);
        p += 8;
        row.push_back(Value::fromReal(v));
        return true;
    }
    default:
        return false;
    }
}

// A row too large for the read block, value by value: each long text or blob
// is read from the file straight into its own bytes, never through a copy.
Row RowSpool::readLargeRow(qint64 offset, qint64 end) const
{
    Row row;
    char head[11];   // a tag and the longest varint, or a tag and a real
    while (offset < end) {
        copyOut(offset, head, qsizetype(std::min<qint64>(sizeof head, end - offset)));
        const char* p = head + 1;
        const auto tag = static_cast<unsigned char>(head[0]);
        if (tag == Text || tag == Blob) {
            const auto n = qsizetype(takeVarint(p));
            offset += p - head;
            QByteArray bytes(n, Qt::Uninitialized);
            copyOut(offset, bytes.data(), n);
            offset += n;
            row.push_back(tag == Text ? Value::fromText(std::move(bytes)) : Value::fromBlob(std::move(bytes)));
            continue;
        }
        if (!takeFixed(tag, p, row))
            fail("reading", EIO);
        offset += p - head;
    }
    return row;
}

void RowSpool::read(qint64 first, qint64 count, std::vector<Row>& rows)
{
    if (count <= 0)
        return;
    Q_ASSERT(first >= 0 && first + count <= m_rowCount);
    const qint64 entry = first / m_interval;
    qint64 offset = m_index[size_t(entry)];
    for (qint64 row = entry * m_interval; row < first; ++row)
        offset += 4 + rowSize(offset);
    for (qint64 i = 0; i < count; ++i) {
        const quint32 size = rowSize(offset);
        if (size > kLargeRow) {
            rows.push_back(readLargeRow(offset + 4, offset + 4 + size));
            offset += 4 + size;
            continue;
        }
        const char* p = bytesAt(offset + 4, qsizetype(size));
        const char* end = p + size;
        offset += 4 + size;
        Row row;
        while (p < end) {
            const auto tag = static_cast<unsigned char>(*p++);
            if (tag == Text || tag == Blob) {
                const auto n = qsizetype(takeVarint(p));
                QByteArray bytes(p, n);
                p += n;
                row.push_back(tag == Text ? Value::fromText(std::move(bytes)) : Value::fromBlob(std::move(bytes)));
            } else if (!takeFixed(tag, p, row)) {
                fail("reading", EIO);
            }
        }
        rows.push_back(std::move(row));
    }
    // A block grown for one large row is not kept.
    if (m_readBlock.capacity() > size_t(4 * kReadBlock)) {
        std::vector<char>().swap(m_readBlock);
        m_readStart = -1;
    }
}

qint64 RowSpool::bytesHeld() const
{
    return qint64(sizeof(*this)) + m_capacity + qint64(m_index.capacity() * sizeof(qint64))
        + qint64(m_readBlock.capacity());
}
