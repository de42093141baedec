#include "columns.h"

#include <charconv>
#include <limits>
#include <mysql.h>

namespace {

constexpr unsigned kBinaryCharset = 63;

// Length in bytes as characters, for text of the column's character set.
int characters(unsigned long length, unsigned maxBytesPerChar)
{
    const unsigned long chars = length / std::max(1u, maxBytesPerChar);
    return int(std::min<unsigned long>(chars, std::numeric_limits<int>::max()));
}

// DECIMAL's display length holds its sign (when signed) and its point (when
// it has decimals) besides the digits.
int decimalPrecision(const MYSQL_FIELD& field)
{
    const bool isUnsigned = field.flags & UNSIGNED_FLAG;
    const long digits = long(field.length) - (field.decimals > 0 ? 1 : 0) - (isUnsigned ? 0 : 1);
    return int(std::max<long>(digits, 0));
}

}  // namespace

MariaColumn mariaColumn(const st_mysql_field& field, unsigned maxBytesPerChar)
{
    MariaColumn c;
    c.info.name = QString::fromUtf8(field.name, field.name_length);
    c.info.readOnly = true;
    const bool isUnsigned = field.flags & UNSIGNED_FLAG;
    const bool binary = field.charsetnr == kBinaryCharset;
    const auto kind = [&c](FieldKind kind, MariaColumn::Reading reading, const char* typeName) {
        c.info.kind = kind;
        c.reading = reading;
        c.info.declaredType = typeName;
    };
    using R = MariaColumn::Reading;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
        // TINYINT(1), which BOOLEAN stands for, holds -128..127: shown as the
        // number it holds, never as True for 5.
        kind(isUnsigned ? FieldKind::Word : FieldKind::Smallint, R::Integer, "tinyint");
        break;
    case MYSQL_TYPE_SHORT: kind(isUnsigned ? FieldKind::Word : FieldKind::Smallint, R::Integer, "smallint"); break;
    case MYSQL_TYPE_INT24: kind(FieldKind::Integer, R::Integer, "mediumint"); break;
    case MYSQL_TYPE_LONG:
        if (isUnsigned)
            kind(FieldKind::Largeint, R::Integer, "int unsigned");
        else
            kind((field.flags & AUTO_INCREMENT_FLAG) ? FieldKind::AutoInc : FieldKind::Integer, R::Integer, "int");
        break;
    case MYSQL_TYPE_LONGLONG:
        kind(FieldKind::Largeint, R::Integer, isUnsigned ? "bigint unsigned" : "bigint");
        break;
    case MYSQL_TYPE_YEAR: kind(FieldKind::Smallint, R::Integer, "year"); break;
    case MYSQL_TYPE_FLOAT: kind(FieldKind::Float, R::Real, "float"); break;
    case MYSQL_TYPE_DOUBLE: kind(FieldKind::Float, R::Real, "double"); break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        kind(FieldKind::BCD, R::Text, "decimal");
        c.info.precision = decimalPrecision(field);
        c.info.scale = int(field.decimals);
        break;
    case MYSQL_TYPE_BIT:
        if (field.length == 1)
            kind(FieldKind::Boolean, R::Bits, "bit");
        else
            kind(FieldKind::Largeint, R::Bits, "bit");
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: kind(FieldKind::Date, R::Text, "date"); break;
    case MYSQL_TYPE_TIME: kind(FieldKind::Time, R::Text, "time"); break;
    case MYSQL_TYPE_DATETIME: kind(FieldKind::DateTime, R::Text, "datetime"); break;
    case MYSQL_TYPE_TIMESTAMP: kind(FieldKind::SQLTimeStamp, R::Text, "timestamp"); break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        if (binary)
            kind(FieldKind::Blob, R::Bytes, "blob");
        else
            kind(FieldKind::Memo, R::Text, "text");
        break;
    case MYSQL_TYPE_JSON: kind(FieldKind::Memo, R::Text, "json"); break;
    case MYSQL_TYPE_GEOMETRY: kind(FieldKind::Blob, R::Bytes, "geometry"); break;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        if (binary && !(field.flags & (ENUM_FLAG | SET_FLAG))) {
            kind(field.type == MYSQL_TYPE_STRING ? FieldKind::Bytes : FieldKind::VarBytes, R::Bytes,
                 field.type == MYSQL_TYPE_STRING ? "binary" : "varbinary");
            c.info.size = int(std::min<unsigned long>(field.length, std::numeric_limits<int>::max()));
        } else {
            const char* name = (field.flags & ENUM_FLAG) ? "enum"
                               : (field.flags & SET_FLAG) ? "set"
                               : field.type == MYSQL_TYPE_STRING ? "char" : "varchar";
            kind(FieldKind::String, R::Text, name);
            c.info.size = characters(field.length, binary ? 1 : maxBytesPerChar);
        }
        break;
    default:   // NULL and any later type: the server's text
        kind(FieldKind::String, R::Text, "");
        break;
    }
    return c;
}

Value mariaValue(const MariaColumn& column, const char* data, unsigned long length)
{
    switch (column.reading) {
    case MariaColumn::Reading::Integer: {
        qint64 v = 0;
        const auto [end, error] = std::from_chars(data, data + length, v);
        if (error == std::errc() && end == data + length)
            return Value::fromInteger(v);
        break;   // beyond 64-bit signed: its digits
    }
    case MariaColumn::Reading::Real: {
        double v = 0;
        const auto [end, error] = std::from_chars(data, data + length, v);
        if (error == std::errc() && end == data + length)
            return Value::fromReal(v);
        break;
    }
    case MariaColumn::Reading::Bits: {
        // Big-endian bytes, at most 8 (BIT(64)).
        quint64 v = 0;
        for (unsigned long i = 0; i < length; ++i)
            v = (v << 8) | static_cast<unsigned char>(data[i]);
        if (v <= quint64(std::numeric_limits<qint64>::max()))
            return Value::fromInteger(qint64(v));
        return Value::fromText(QByteArray::number(v));
    }
    case MariaColumn::Reading::Bytes:
        return Value::fromBlob(QByteArray(data, qsizetype(length)));
    case MariaColumn::Reading::Text:
        break;
    }
    return Value::fromText(QByteArray(data, qsizetype(length)));
}

void spoolMariaValue(RowSpool& spool, const MariaColumn& column, const char* data, unsigned long length)
{
    if (!data) {
        spool.addNull();
        return;
    }
    switch (column.reading) {
    case MariaColumn::Reading::Text:
        spool.addText(data, qsizetype(length));
        return;
    case MariaColumn::Reading::Bytes:
        spool.addBlob(data, qsizetype(length));
        return;
    default:
        spool.add(mariaValue(column, data, length));
        return;
    }
}
