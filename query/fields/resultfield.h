// A field of an open result: what the grid sees of a column (platform TField)
// plus the cell text of a value of the field's kind.
#pragma once

#include "engine/columninfo.h"
#include "engine/value.h"
#include "core/dataset.h"

#include <memory>

class ResultField : public TField {
public:
    FieldKind Kind = FieldKind::Unknown;

    // The cell text of value in the regional settings in force; a null value
    // gives the kind's null text. An engine may hold a value of any storage
    // class in any column: a value that the kind does not take is shown as it
    // is stored (StoredText), never hidden or shown as another value.
    virtual QString Text(const Value& value) const = 0;
    QString NullText() const override { return Text(Value::null()); }

    // The start of Text(value), at most maxChars characters, at a cost that
    // grows with maxChars and not with the value: what a cell of limited width
    // can show of a long text. Never ends in half a surrogate pair.
    virtual QString TextStart(const Value& value, qsizetype maxChars) const;
    static QString TextCut(QString text, qsizetype maxChars);
    // Text(value) to be read a part at a time. A kind whose text of a long
    // value is the value as stored gives it without decoding it whole.
    virtual TextSourcePtr Source(const Value& value) const { return WholeTextSource(Text(value)); }

    // A value as stored: integers in full, reals in the general number format,
    // text as held, bytes as an X'..' literal (the first 1024 bytes).
    static QString StoredText(const Value& value);
};

// A number in the general format: at most 15 significant digits, the system's
// decimal separator, no thousands separators; an exponent ("1.5E-7", "1E+15")
// only where the plain form would need more than 15 digits.
QString GeneralNumberText(double value);

// The field of the column's kind with the kind's default width, alignment and
// read-only flag, named after the column; nullptr for a kind the query does
// not know. Text without a declared length (size 0) gets a width of
// kUnsizedTextWidth characters.
std::unique_ptr<ResultField> CreateField(const ColumnInfo& column);
inline constexpr int kUnsizedTextWidth = 24;
