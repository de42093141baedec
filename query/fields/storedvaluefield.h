// The field of a column whose kind was guessed from a stored value rather than
// declared (SQLite's untyped columns and expressions): every cell shows its own
// value by its own storage class, so no row's text depends on another row.
#pragma once

#include "resultfield.h"

class TStoredValueField : public ResultField {
public:
    // Takes the field of the guessed kind, whose kind, width, alignment and
    // input characters the column keeps.
    explicit TStoredValueField(std::unique_ptr<ResultField> guessed);

    // Text as text, numbers as numbers, bytes as "(BLOB)", null as empty.
    QString Text(const Value& value) const override;
    // A text value as stored: decoded a part at a time.
    TextSourcePtr Source(const Value& value) const override;
    bool IsValidChar(QChar c) const override;

private:
    std::unique_ptr<ResultField> m_guessed;
};
