// Fields of the date and time kinds. The engine keeps dates and times as text
// in ISO 8601 form ("2024-01-15", "10:30:00", "2024-01-15 10:30:00.000", "T"
// between date and time allowed). Such text is shown in the system's short
// date and long time formats; anything else - text of another form, a time
// zone, fractions of a second, a time where a date belongs, and numbers, whose
// meaning (julian day or unix time) the engine leaves open - is shown as stored.
#pragma once

#include "resultfield.h"

class TDateField : public ResultField {
public:
    TDateField();
    QString Text(const Value& value) const override;
};

class TTimeField : public ResultField {
public:
    TTimeField();
    QString Text(const Value& value) const override;
};

// The short date, a blank and the long time; the time is left out when it is
// midnight.
class TDateTimeField : public ResultField {
public:
    TDateTimeField();
    QString Text(const Value& value) const override;

protected:
    TDateTimeField(FieldKind kind, int width);
};

class TSQLTimeStampField : public TDateTimeField {
public:
    TSQLTimeStampField() : TDateTimeField(FieldKind::SQLTimeStamp, 34) {}
};
