#include "resultfield.h"

// Placeholder until the field classes of every kind exist: shows the value as
// the engine delivered it.
namespace {
class PlainField : public ResultField {
public:
    QString Text(const Value& v) const override
    {
        switch (v.type) {
        case Value::Type::Null: return {};
        case Value::Type::Integer: return QString::number(v.integer);
        case Value::Type::Real: return QString::number(v.real, 'g', 15);
        case Value::Type::Text: return QString::fromUtf8(v.bytes);
        case Value::Type::Blob: return QStringLiteral("(BLOB)");
        }
        return {};
    }
};
}  // namespace

std::unique_ptr<ResultField> CreateField(const ColumnInfo& column)
{
    if (column.kind == FieldKind::Unknown)
        return nullptr;
    auto field = std::make_unique<PlainField>();
    field->FieldName = column.name;
    field->Kind = column.kind;
    return field;
}
