/*
 * Shows each value by its own storage class; the guessed field's Text is never called, so a wrong
 * guess cannot change what a cell shows.
 */
#include "storedvaluefield.h"

#include "binaryfields.h"

TStoredValueField::TStoredValueField(std::unique_ptr<ResultField> guessed) : m_guessed(std::move(guessed))
{
    // guessed must not be null; it is read through the member because the parameter has been moved
    // from.
    Kind = m_guessed->Kind;
    DisplayWidth = m_guessed->DisplayWidth;
    Alignment = m_guessed->Alignment;
}

QString TStoredValueField::Text(const Value& value) const
{
    if (value.type == Value::Type::Blob)
        return QStringLiteral("(%1)").arg(TBlobField::SubtypeName(FieldKind::Blob).toUpper());
    return StoredText(value);
}

bool TStoredValueField::IsValidChar(QChar c) const
{
    return m_guessed->IsValidChar(c);
}

TextSourcePtr TStoredValueField::Source(const Value& value) const
{
    return value.type == Value::Type::Text ? Utf8TextSource(value.bytes) : ResultField::Source(value);
}
