#include "copiedvalue.h"

#include <charconv>
#include <cmath>

namespace {

QByteArray realText(double real)
{
    if (std::isnan(real))
        return "NaN";
    if (std::isinf(real))
        return real < 0 ? "-Inf" : "Inf";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, real);
    return QByteArray(buffer, int(result.ptr - buffer));
}

}  // namespace

QString CopiedValue(const Value& value)
{
    switch (value.type) {
    case Value::Type::Null:
        return {};
    case Value::Type::Integer:
        return QString::number(value.integer);
    case Value::Type::Real:
        return QString::fromLatin1(realText(value.real));
    case Value::Type::Text:
        return QString::fromUtf8(value.bytes);
    case Value::Type::Blob:
        return QStringLiteral("X'") + QString::fromLatin1(value.bytes.toHex().toUpper()) + u'\'';
    }
    return {};
}

qint64 CopiedValueBytes(const Value& value)
{
    switch (value.type) {
    case Value::Type::Null:
        return 0;
    case Value::Type::Integer:
        return QByteArray::number(value.integer).size();
    case Value::Type::Real:
        return realText(value.real).size();
    case Value::Type::Text:
        return value.bytes.size();
    case Value::Type::Blob:
        return 2 * qint64(value.bytes.size()) + 3;
    }
    return 0;
}
