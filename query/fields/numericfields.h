// Fields of the numeric kinds: integers, floating point, money and fixed
// decimals. All are right-aligned and take only what a number can hold as
// input.
#pragma once

#include "exactdecimal.h"
#include "resultfield.h"

// The integer kinds differ only in their kind and default width. Integers are
// shown in full whatever the kind's size: the engine may hold wider values.
class TIntegerField : public ResultField {
public:
    TIntegerField();
    QString Text(const Value& value) const override;
    bool IsValidChar(QChar c) const override;

protected:
    explicit TIntegerField(FieldKind kind, int width);
};

class TSmallintField : public TIntegerField {
public:
    TSmallintField() : TIntegerField(FieldKind::Smallint, 10) {}
};

class TWordField : public TIntegerField {
public:
    TWordField() : TIntegerField(FieldKind::Word, 10) {}
};

class TAutoIncField : public TIntegerField {
public:
    TAutoIncField() : TIntegerField(FieldKind::AutoInc, 10) {}
};

class TLargeintField : public TIntegerField {
public:
    TLargeintField() : TIntegerField(FieldKind::Largeint, 15) {}
};

class TFloatField : public ResultField {
public:
    TFloatField();
    QString Text(const Value& value) const override;
    bool IsValidChar(QChar c) const override;

protected:
    explicit TFloatField(FieldKind kind);
};

// Money: the system's currency format with its number of currency decimals.
// The amount is exact: a real by its shortest decimal, a server's amount by
// its text, rounded only to the currency decimals.
class TCurrencyField : public TFloatField {
public:
    TCurrencyField();
    QString Text(const Value& value) const override;
    QString TextStart(const Value& value, qsizetype maxChars) const override;
};

// A fixed decimal, shown as a fixed-point number with at most four decimals,
// never in exponent form; "BCD overflow" for a value that needs more. A
// server's decimal counts by its exact text; a real by its 15 significant
// digits, as a float cell shows it, whatever scale the column declares.
class TBCDField : public ResultField {
public:
    TBCDField(int precision, int scale);
    QString Text(const Value& value) const override;
    QString TextStart(const Value& value, qsizetype maxChars) const override;
    bool IsValidChar(QChar c) const override;

    int Precision() const { return m_precision; }
    int Scale() const { return m_scale; }

private:
    static ExactDecimal realDecimal(double real);

    int m_precision;
    int m_scale;
};
