/*
 * Shows values as stored; Source hands text over as undecoded bytes and other types as their
 * finished text.
 */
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

TextSourcePtr TStringField::Source(const Value& value) const
{
    return value.type == Value::Type::Text ? Utf8TextSource(value.bytes) : ResultField::Source(value);
}
