#include "binaryfields.h"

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
    switch (kind) {
    case FieldKind::Memo: return QStringLiteral("Memo");
    case FieldKind::Graphic: return QStringLiteral("Graphic");
    case FieldKind::FmtMemo: return QStringLiteral("FmtMemo");
    case FieldKind::TableOle: return QStringLiteral("TableOle");
    case FieldKind::FileOle: return QStringLiteral("FileOle");
    case FieldKind::TypedBinary: return QStringLiteral("TypedBinary");
    case FieldKind::HugeBlob: return QStringLiteral("HugeBlob");
    case FieldKind::HugeClob: return QStringLiteral("HugeClob");
    default: return QStringLiteral("Blob");
    }
}
