// Rows already read from a forward-only result, kept in a temporary file so
// that any of them can be read again without running the statement again.
// Memory holds one write buffer, one read block and a sparse index, however
// many rows are kept.
#pragma once

#include "engine/value.h"

#include <QString>
#include <cstring>
#include <memory>
#include <vector>

// Rows are appended one value at a time (beginRow, one add per column, endRow)
// straight from the engine's own buffers, in a compact binary form: a 4-byte
// row length, then per value a type byte and its payload (zig-zag varint for
// integers, 8 bytes for reals, varint length and bytes for text and blobs).
// The file is made private to the user and unlinked at once (it has no name),
// so it goes away with the spool or the process, whatever happens.
//
// Invariants, checked between rows: the open row starts within the used part
// of the buffer, which fits its capacity; the kept bytes are the file's then
// the buffer's; the index holds the start of every m_interval-th row kept, in
// rising order (the newest two are checked), so row r is found from entry r / m_interval.
class RowSpool {
public:
    RowSpool();
    ~RowSpool();
    RowSpool(const RowSpool&) = delete;
    RowSpool& operator=(const RowSpool&) = delete;

    void beginRow()
    {
        if (m_rowCount % m_interval == 0)
            addIndexEntry();
        m_rowStart = m_used;
        reserve(4);
        m_used += 4;
    }
    void addNull() { reserve(1); m_buffer[m_used++] = char(Null); }
    void addInteger(qint64 v)
    {
        reserve(11);
        m_buffer[m_used++] = char(Integer);
        putVarint((quint64(v) << 1) ^ quint64(v >> 63));
    }
    void addReal(double v)
    {
        reserve(9);
        m_buffer[m_used++] = char(Real);
        std::memcpy(m_buffer.get() + m_used, &v, 8);
        m_used += 8;
    }
    void addText(const char* utf8, qsizetype size) { addBytes(Text, utf8, size); }
    void addBlob(const char* data, qsizetype size) { addBytes(Blob, data, size); }
    // A value the engine has already made; the adds above take the engine's
    // own buffers without a copy.
    void add(const Value& v);

    // Ends the row; it is kept from here on, even when this raises. When the
    // buffer is full it goes to the file; a file that cannot be written raises
    // EDatabaseError and the buffer keeps its rows, to be written at the next
    // attempt.
    void endRow()
    {
        if (m_rowInFile >= 0) {
            endRowInFile();
            return;
        }
        const quint32 size = quint32(m_used - m_rowStart - 4);
        std::memcpy(m_buffer.get() + m_rowStart, &size, 4);
        ++m_rowCount;
        if (m_used >= kFlushBytes)
            flush();
        Q_ASSERT(invariantsHold());
    }

    // A whole row at once. The engines write value by value from their own
    // buffers; this stays for building spools of known rows in tests.
    void append(const Row& row);

    qint64 rowCount() const { return m_rowCount; }

    // Appends count kept rows from first (first + count <= rowCount()).
    void read(qint64 first, qint64 count, std::vector<Row>& rows);

    // Memory held for the kept rows, in bytes.
    qint64 bytesHeld() const;

    // Bytes of kept rows, in the file and in the buffer.
    qint64 bytesKept() const { return m_fileBytes + m_used; }

    // Where the temporary file is made; the system's temporary folder by default.
    static void setFolder(const QString& folder);

private:
    enum Tag : unsigned char { Null, Integer, Real, Text, Blob };
    static constexpr qsizetype kFlushBytes = 1 << 20;   // write buffer size
    static constexpr qsizetype kReadBlock = 64 << 10;   // read-ahead from the file
    static constexpr qsizetype kMaxIndexEntries = 1 << 14;
    static constexpr quint32 kLargeRow = 4 * kReadBlock;   // read value by value

    void reserve(qsizetype n)
    {
        if (m_used + n > m_capacity)
            grow(m_used + n);
    }
    void putVarint(quint64 v)
    {
        while (v >= 0x80) {
            m_buffer[m_used++] = char(v | 0x80);
            v >>= 7;
        }
        m_buffer[m_used++] = char(v);
    }
    void addBytes(Tag tag, const char* data, qsizetype size)
    {
        if (size > kFlushBytes) {
            addLongBytes(tag, data, size);
            return;
        }
        reserve(11 + size);
        m_buffer[m_used++] = char(tag);
        putVarint(quint64(size));
        std::memcpy(m_buffer.get() + m_used, data, size_t(size));
        m_used += size;
    }
    bool invariantsHold() const;
    void addLongBytes(Tag tag, const char* data, qsizetype size);
    bool writeAt(qint64 offset, const char* data, qsizetype size, int& error);
    void endRowInFile();
    quint32 rowSize(qint64 offset);
    void grow(qsizetype needed);
    void addIndexEntry();
    void flush();
    void openFile();
    [[noreturn]] void fail(const char* action, int error) const;
    const char* bytesAt(qint64 offset, qsizetype size);
    void readFile(qint64 offset, char* to, qsizetype size) const;
    void copyOut(qint64 offset, char* to, qsizetype size) const;
    Row readLargeRow(qint64 offset, qint64 end) const;
    // Appends the null, integer or real whose encoding follows its tag at p,
    // moving p past it; false for any other tag.
    static bool takeFixed(unsigned char tag, const char*& p, Row& row);

    std::unique_ptr<char[]> m_buffer;   // rows not yet in the file
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
    qsizetype m_rowStart = 0;           // the open row's place in the buffer
    // The open row's place in the file once a long value of it went there
    // (-1 while it is all in the buffer); its size is written there as it
    // ends. A size that could not be written is kept here until it is.
    qint64 m_rowInFile = -1;
    qint64 m_unwrittenSizeAt = -1;
    quint32 m_unwrittenSize = 0;
    qint64 m_rowCount = 0;
    qint64 m_fileBytes = 0;             // bytes already in the file
    int m_fd = -1;

    // Offset of every m_interval-th row; the interval doubles whenever the
    // index is full, so the index stays small for any number of rows.
    std::vector<qint64> m_index;
    qint64 m_interval = 16;

    std::vector<char> m_readBlock;      // a copy of file bytes from m_readStart
    qint64 m_readStart = -1;
};
