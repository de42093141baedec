#include "stringfield.h"

TStringField::TStringField(int size) : m_size(size)
{
    Kind = FieldKind::String;
    DisplayWidth = size;
}

QString TStringField::Text(const Value& value) const
{
    return StoredText(value);
}
