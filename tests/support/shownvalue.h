// A value as one short string for the engine tests' tables: "null", "int 5",
// "real 1.5", "text abc", "blob 0102".
#pragma once

#include "engine/value.h"

#include <QString>

inline QString shown(const Value& v)
{
    switch (v.type) {
    case Value::Type::Null: return QStringLiteral("null");
    case Value::Type::Integer: return QStringLiteral("int %1").arg(v.integer);
    case Value::Type::Real: return QStringLiteral("real %1").arg(v.real, 0, 'g', 17);
    case Value::Type::Text: return QStringLiteral("text ") + QString::fromUtf8(v.bytes);
    case Value::Type::Blob: return QStringLiteral("blob ") + QString::fromLatin1(v.bytes.toHex());
    }
    return {};
}
