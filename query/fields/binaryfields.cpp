#include "binaryfields.h"
#include "fieldclasses.h"

#include "booleanfield.h"
#include "datetimefields.h"
#include "numericfields.h"
#include "stringfield.h"

#include <type_traits>

TBinaryField::TBinaryField(FieldKind kind, QString kindName) : m_kindName(std::move(kindName))
{
    Kind = kind;
    DisplayWidth = 10;
}

QString TBinaryField::Text(const Value& value) const
{
    switch (value.type) {
    case Value::Type::Null:
        return QStringLiteral("(%1)").arg(m_kindName);
    case Value::Type::Text:
    case Value::Type::Blob:
        return QStringLiteral("(%1)").arg(m_kindName.toUpper());
    default:
        return StoredText(value);
    }
}

TBlobField::TBlobField(FieldKind kind) : TBinaryField(kind, SubtypeName(kind)) {}

QString TBlobField::SubtypeName(FieldKind kind)
{
    return QString::fromLatin1(fieldKindName(subtypeKind(kind)));
}

// The kind itself when the table makes a large object of it, otherwise Blob.
FieldKind TBlobField::subtypeKind(FieldKind kind)
{
#define VELMORA_BLOB_SUBTYPE(name, fieldClass, arguments) \
    case FieldKind::name: return std::is_base_of_v<TBlobField, fieldClass> ? kind : FieldKind::Blob;
    switch (kind) {
    case FieldKind::Unknown: return FieldKind::Blob;
    VELMORA_FIELD_CLASSES(VELMORA_BLOB_SUBTYPE)
    }
#undef VELMORA_BLOB_SUBTYPE
    return FieldKind::Blob;
}
