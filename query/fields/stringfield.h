// A text field: the text as the database holds it, in full Unicode.
#pragma once

#include "resultfield.h"

class TStringField : public ResultField {
public:
    // size: the declared length in characters; the default width.
    explicit TStringField(int size);
    QString Text(const Value& value) const override;
    // A text value as stored: decoded a part at a time.
    TextSourcePtr Source(const Value& value) const override;

    int Size() const { return m_size; }

private:
    int m_size;
};
