#include "engine/odbc/columns.h"

#include <sqlext.h>
#include <algorithm>
#include <sqlucode.h>

namespace {

using Reading = OdbcColumn::Reading;

void set(OdbcColumn& c, FieldKind kind, Reading reading, SQLLEN boundBytes)
{
    c.info.kind = kind;
    c.reading = reading;
    c.boundBytes = boundBytes;
}

// A text of up to size characters: bound when sized and short enough (room
// for two UTF-16 units a character and the terminator), in pieces otherwise.
SQLLEN textBytes(SQLULEN size)
{
    return size > 0 && size <= kOdbcBoundTextChars ? SQLLEN(2 * size + 1) * SQLLEN(sizeof(SQLWCHAR)) : 0;
}

}  // namespace

OdbcColumn odbcColumn(const QString& name, const QByteArray& typeName, SQLSMALLINT sqlType, SQLULEN columnSize,
                      SQLSMALLINT decimalDigits, bool isUnsigned)
{
    OdbcColumn c;
    c.info.name = name;
    c.info.declaredType = typeName;
    c.info.readOnly = true;
    c.sqlType = sqlType;
    c.columnSize = columnSize;
    c.decimalDigits = decimalDigits;
    c.isUnsigned = isUnsigned;
    // Exact numbers as text: the sign, up to columnSize digits, the point
    // and the terminator, with room for a driver that counts otherwise.
    const SQLLEN exactBytes = columnSize > 0 && columnSize <= 60 ? std::max<SQLLEN>(SQLLEN(columnSize) + 8, 64) : 0;
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        set(c, FieldKind::String, Reading::Text, textBytes(columnSize));
        c.info.size = columnSize <= kOdbcBoundTextChars ? int(columnSize) : 0;
        break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        // Unsized text, as TEXT is on the other engines.
        set(c, FieldKind::String, Reading::Text, 0);
        break;
    case SQL_GUID:
        set(c, FieldKind::String, Reading::Text, textBytes(36));
        c.info.size = 36;
        break;
    case SQL_TINYINT:
        set(c, FieldKind::Smallint, Reading::Integer, sizeof(SQLBIGINT));
        break;
    case SQL_SMALLINT:
        set(c, isUnsigned ? FieldKind::Word : FieldKind::Smallint, Reading::Integer, sizeof(SQLBIGINT));
        break;
    case SQL_INTEGER:
        set(c, isUnsigned ? FieldKind::Largeint : FieldKind::Integer, Reading::Integer, sizeof(SQLBIGINT));
        break;
    case SQL_BIGINT:
        if (isUnsigned) {
            // Beyond 64 signed bits: exact text in a decimal field.
            set(c, FieldKind::BCD, Reading::Exact, 32);
            c.info.precision = 20;
        } else {
            set(c, FieldKind::Largeint, Reading::Integer, sizeof(SQLBIGINT));
        }
        break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        set(c, FieldKind::Float, Reading::Real, sizeof(SQLDOUBLE));
        break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        set(c, FieldKind::BCD, Reading::Exact, exactBytes);
        c.info.precision = int(columnSize);
        c.info.scale = decimalDigits;
        break;
    case SQL_BIT:
        set(c, FieldKind::Boolean, Reading::Boolean, sizeof(SQLCHAR));
        break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        set(c, FieldKind::Date, Reading::Date, sizeof(SQL_DATE_STRUCT));
        break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        set(c, FieldKind::Time, Reading::Time, kOdbcTimeTextBytes);
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        set(c, FieldKind::SQLTimeStamp, Reading::Timestamp, sizeof(SQL_TIMESTAMP_STRUCT));
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
        set(c, sqlType == SQL_BINARY ? FieldKind::Bytes : FieldKind::VarBytes, Reading::Bytes,
            columnSize > 0 && columnSize <= kOdbcBoundBytes ? SQLLEN(columnSize) : 0);
        c.info.size = int(std::min<SQLULEN>(columnSize, 0x7fffffff));
        break;
    case SQL_LONGVARBINARY:
        set(c, FieldKind::Blob, Reading::Bytes, 0);
        break;
    default:
        break;   // no field kind: no column is shown
    }
    return c;
}

SQLSMALLINT odbcCType(OdbcColumn::Reading reading)
{
    switch (reading) {
    case Reading::Integer: return SQL_C_SBIGINT;
    case Reading::Real: return SQL_C_DOUBLE;
    case Reading::Boolean: return SQL_C_BIT;
    case Reading::Exact: return SQL_C_CHAR;
    case Reading::Text: return SQL_C_WCHAR;
    case Reading::Bytes: return SQL_C_BINARY;
    case Reading::Date: return SQL_C_TYPE_DATE;
    case Reading::Time: return SQL_C_CHAR;
    case Reading::Timestamp: return SQL_C_TYPE_TIMESTAMP;
    case Reading::Skip: break;
    }
    return SQL_C_DEFAULT;
}
