#include "booleanfield.h"

TBooleanField::TBooleanField()
{
    Kind = FieldKind::Boolean;
    DisplayWidth = 5;
}

QString TBooleanField::Text(const Value& value) const
{
    if (value.type == Value::Type::Integer && value.integer == 1)
        return QStringLiteral("True");
    if (value.type == Value::Type::Integer && value.integer == 0)
        return QStringLiteral("False");
    return StoredText(value);
}
