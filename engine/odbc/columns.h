// A result column as the driver describes it (SQLDescribeColW and
// SQLColAttributeW: type, size, decimal digits, sign) and how its values are
// read: the field kind shown, the C type asked of the driver, and whether
// the value is read into a bound column array, a row block at a time, or in
// pieces with SQLGetData (long and unsized values).
#pragma once

#include "engine/columninfo.h"

#include <sql.h>

struct OdbcColumn {
    enum class Reading {
        Skip,      // a type without a field kind: not read
        Integer,   // SQL_C_SBIGINT
        Real,      // SQL_C_DOUBLE
        Boolean,   // SQL_C_BIT, 0 or 1
        Exact,     // SQL_C_CHAR: digits, sign and point, exactly as the database holds them
        Text,      // SQL_C_WCHAR, to UTF-8
        Bytes,     // SQL_C_BINARY
        Date,      // SQL_C_TYPE_DATE, as "YYYY-MM-DD"
        Time,      // SQL_C_CHAR, the driver's "HH:MM:SS[.fraction]" (a time structure has no fraction)
        Timestamp, // SQL_C_TYPE_TIMESTAMP, as "YYYY-MM-DD HH:MM:SS[.fraction]"
    };

    ColumnInfo info;
    SQLSMALLINT sqlType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    bool isUnsigned = false;
    Reading reading = Reading::Skip;
    // Bytes of one value in a bound column array (terminator included);
    // 0 for a value read with SQLGetData.
    SQLLEN boundBytes = 0;
};

// The longest text (characters) and byte string read into a bound array;
// longer or unsized values are read in pieces.
inline constexpr SQLULEN kOdbcBoundTextChars = 2000;
inline constexpr SQLULEN kOdbcBoundBytes = 8000;
// The characters of a time of day a driver gives, terminator included: a
// fraction of up to nine digits and room for a driver's own form.
inline constexpr SQLLEN kOdbcTimeTextBytes = 40;

// The column as described: its kind and how it is read. Types without a
// field kind (intervals, driver-specific types) are Skip, with kind Unknown.
OdbcColumn odbcColumn(const QString& name, const QByteArray& typeName, SQLSMALLINT sqlType, SQLULEN columnSize,
                      SQLSMALLINT decimalDigits, bool isUnsigned);

// The C type a reading asks of the driver.
SQLSMALLINT odbcCType(OdbcColumn::Reading reading);
