#include "engine/postgres/columns.h"

#include <QDateTime>
#include <QTimeZone>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace {

// Type oids of the built-in types, fixed in every server release.
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kChar = 18,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kFloat4 = 700,
    kFloat8 = 701,
    kMoney = 790,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestamptz = 1184,
    kNumeric = 1700,
};

// Two digits at pos, or -1.
int twoDigits(const QByteArray& text, qsizetype pos)
{
    if (pos + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))
        || !std::isdigit(static_cast<unsigned char>(text[pos + 1])))
        return -1;
    return (text[pos] - '0') * 10 + (text[pos + 1] - '0');
}

// numeric's text is exact and plain ("-12.50"); only its special values,
// which a double holds exactly, become reals.
Value decimalValue(const char* text, int length)
{
    const QByteArrayView t(text, length);
    if (t == "NaN")
        return Value::fromReal(std::numeric_limits<double>::quiet_NaN());
    if (t == "Infinity" || t == "-Infinity")
        return Value::fromReal(t.startsWith('-') ? -std::numeric_limits<double>::infinity()
                                                 : std::numeric_limits<double>::infinity());
    return Value::fromText(QByteArray(text, length));
}

// Every digit of money's text counts, whatever the locale's symbols and
// separators around them: "-$1,234.56" with 100 to the unit is "-1234.56".
Value moneyValue(const char* text, int length, qint64 moneyScale)
{
    QByteArray digits;
    bool negative = false;
    for (int i = 0; i < length; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits += text[i];
        else if (text[i] == '-' || text[i] == '(')
            negative = true;
    }
    int decimals = 0;
    for (qint64 scale = moneyScale; scale > 1 && scale % 10 == 0; scale /= 10)
        ++decimals;
    if (digits.size() <= decimals)
        digits.prepend(QByteArray(decimals - digits.size() + 1, '0'));
    if (decimals > 0)
        digits.insert(digits.size() - decimals, '.');
    return Value::fromText((negative ? "-" : "") + digits);
}

}  // namespace

PgColumn pgColumn(const QString& name, Oid type, int typeModifier)
{
    PgColumn c;
    c.info.name = name;
    c.info.readOnly = true;
    c.type = type;
    c.info.kind = FieldKind::String;
    const auto kind = [&c](FieldKind kind, PgColumn::Reading reading, const char* typeName) {
        c.info.kind = kind;
        c.reading = reading;
        c.info.declaredType = typeName;
    };
    switch (type) {
    case kInt2: kind(FieldKind::Smallint, PgColumn::Reading::Integer, "int2"); break;
    case kInt4: kind(FieldKind::Integer, PgColumn::Reading::Integer, "int4"); break;
    case kInt8: kind(FieldKind::Largeint, PgColumn::Reading::Integer, "int8"); break;
    case kFloat4: kind(FieldKind::Float, PgColumn::Reading::Real, "float4"); break;
    case kFloat8: kind(FieldKind::Float, PgColumn::Reading::Real, "float8"); break;
    case kMoney: kind(FieldKind::Currency, PgColumn::Reading::Money, "money"); break;
    case kNumeric:
        kind(FieldKind::BCD, PgColumn::Reading::Decimal, "numeric");
        if (typeModifier >= 4) {
            // (precision << 16 | scale) + 4; the scale is 11 bits with a sign.
            const int packed = typeModifier - 4;
            c.info.precision = (packed >> 16) & 0xFFFF;
            c.info.scale = ((packed & 0x7FF) ^ 0x400) - 0x400;
        }
        break;
    case kBool: kind(FieldKind::Boolean, PgColumn::Reading::Boolean, "bool"); break;
    case kChar:
        kind(FieldKind::String, PgColumn::Reading::Text, "char");
        c.info.size = 1;
        break;
    case kBpchar:
    case kVarchar:
        kind(FieldKind::String, PgColumn::Reading::Text, type == kBpchar ? "bpchar" : "varchar");
        c.info.size = typeModifier >= 4 ? typeModifier - 4 : 0;
        break;
    case kText: kind(FieldKind::String, PgColumn::Reading::Text, "text"); break;
    case kDate: kind(FieldKind::Date, PgColumn::Reading::Text, "date"); break;
    case kTime: kind(FieldKind::Time, PgColumn::Reading::Text, "time"); break;
    case kTimestamp: kind(FieldKind::SQLTimeStamp, PgColumn::Reading::Text, "timestamp"); break;
    case kTimestamptz: kind(FieldKind::SQLTimeStamp, PgColumn::Reading::LocalTimestamp, "timestamptz"); break;
    case kBytea: kind(FieldKind::Blob, PgColumn::Reading::Bytes, "bytea"); break;
    default: break;   // shown as the server's text
    }
    return c;
}

Value pgValue(const PgColumn& column, const char* text, int length, qint64 moneyScale)
{
    switch (column.reading) {
    case PgColumn::Reading::Integer: {
        char* end = nullptr;
        const long long v = std::strtoll(text, &end, 10);
        if (end != text && *end == '\0')
            return Value::fromInteger(v);
        break;
    }
    case PgColumn::Reading::Real: {
        // The server writes floats in one form whatever the desktop's locale
        // (strtod would want a decimal comma under de_DE), also NaN and Infinity.
        double v = 0;
        const auto [end, error] = std::from_chars(text, text + length, v);
        if (error == std::errc() && end == text + length)
            return Value::fromReal(v);
        break;
    }
    case PgColumn::Reading::Decimal:
        return decimalValue(text, length);
    case PgColumn::Reading::Money:
        return moneyValue(text, length, moneyScale);
    case PgColumn::Reading::Boolean:
        if (length == 1 && (text[0] == 't' || text[0] == 'f'))
            return Value::fromInteger(text[0] == 't' ? 1 : 0);
        break;
    case PgColumn::Reading::LocalTimestamp:
        return Value::fromText(localTimestamp(QByteArray(text, length)));
    case PgColumn::Reading::Bytes: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        if (!bytes)
            break;
        Value v = Value::fromBlob(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)));
        PQfreemem(bytes);
        return v;
    }
    case PgColumn::Reading::Text:
        break;
    }
    if (column.encoding)
        return Value::fromText(column.encoding->toUtf8(text, length));
    return Value::fromText(QByteArray(text, length));
}

QByteArray localTimestamp(const QByteArray& text)
{
    // "YYYY-MM-DD HH:MM:SS[.ffffff]+HH[:MM[:SS]]"
    if (text.size() < 22 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':')
        return text;
    const QDate date = QDate::fromString(QString::fromLatin1(text.left(10)), Qt::ISODate);
    const int h = twoDigits(text, 11), m = twoDigits(text, 14), s = twoDigits(text, 17);
    qsizetype pos = 19;
    while (pos < text.size() && (text[pos] == '.' || std::isdigit(static_cast<unsigned char>(text[pos]))))
        ++pos;
    const QByteArray fraction = text.mid(19, pos - 19);
    if (!date.isValid() || h < 0 || m < 0 || s < 0 || pos >= text.size() || (text[pos] != '+' && text[pos] != '-'))
        return text;
    const int sign = text[pos] == '-' ? -1 : 1;
    int offset = 0;
    int unit = 3600;
    for (++pos; unit >= 1; unit /= 60) {
        const int part = twoDigits(text, pos);
        if (part < 0)
            return text;
        offset += part * unit;
        pos += 2;
        if (pos == text.size())
            break;
        if (text[pos] != ':')
            return text;   // " BC" and the like
        ++pos;
    }
    if (pos != text.size())
        return text;
    const QDateTime moment(date, QTime(h, m, s), QTimeZone(sign * offset));
    if (!moment.isValid())
        return text;
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + fraction;
}
