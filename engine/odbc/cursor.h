// The rows of a statement's result, read forward from the driver as the
// window asks for them and kept in the spool (each row read once). Columns
// whose values have a bounded size are bound to column arrays and read a
// block of rows a fetch; long or unsized values are read with SQLGetData in
// pieces. Where the driver reads a bound column again with SQLGetData, unsized
// text is bound too, and a value longer than its array is read again so. A driver that reads any column so within a block
// (SQL_GD_ANY_COLUMN) keeps the columns after a long one bound; with any
// other, the first long value and those after it are read with SQLGetData,
// and such a result is fetched one row a call.
#pragma once

#include "engine/odbc/columns.h"
#include "engine/spool/spooledcursor.h"

#include <memory>

class OdbcLink;
struct OdbcReading;

class OdbcCursor : public SpooledCursor {
public:
    // Takes the executed statement handle, whose result has columns.
    OdbcCursor(std::shared_ptr<OdbcLink> link, SQLHSTMT statement, std::vector<OdbcColumn> columns);
    ~OdbcCursor() override;

    const std::vector<ColumnInfo>& columns() override { return m_info; }
    qint64 rowsReadFromEngine() const override { return m_spool.rowCount(); }
    qint64 bytesHeld() const override;

    // Rows a block fetch asks for, at most.
    int rowsPerFetch() const;

    static constexpr int kMaxRowsPerFetch = 256;
    static constexpr qsizetype kBlockBytes = 256 << 10;   // bound arrays, all columns
    // Bytes bound for a value of unsized text (UTF-16, terminator included)
    // where the driver reads a bound value again with SQLGetData; a longer
    // value is read so, whole.
    static constexpr SQLLEN kUnsizedTextBytes = 512;

private:
    void readUpTo(qint64 rows) override;

    std::shared_ptr<OdbcLink> m_link;
    std::shared_ptr<OdbcReading> m_reading;
    std::vector<ColumnInfo> m_info;
};
