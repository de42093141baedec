#include "numericfields.h"

#include "exactdecimal.h"
#include "regionalsettings.h"

#include <cmath>
#include <optional>

namespace {

constexpr int kBcdDecimals = 4;   // the most a fixed decimal shows
constexpr int kFloatDigits = 15;  // the significant digits of a float cell

bool isSignOrDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
}

bool isDecimalSeparator(QChar c)
{
    return RegionalSettings::current().decimalSeparator.contains(c);
}

// The integer digits in the locale's digits and grouping. Up to 18 digits
// the locale formats them itself; longer ones follow the grouping that the
// locale shows in its own form of a 19-digit number.
QString localeInteger(const QLocale& locale, const QByteArray& digits)
{
    if (digits.size() <= 18)
        return locale.toString(digits.toULongLong());
    const QString separator = locale.groupSeparator();
    const QString sample = locale.toString(Q_UINT64_C(1000000000000000000));
    const qsizetype digitSize = qMax<qsizetype>(1, locale.zeroDigit().size());
    QList<qsizetype> groups;   // sizes from the right; the last one repeats
    if (!separator.isEmpty() && sample.contains(separator)) {
        const QStringList parts = sample.split(separator);
        for (qsizetype i = parts.size() - 1; i >= 1; --i)
            groups << parts.at(i).size() / digitSize;
    }
    QString text;
    qsizetype inGroup = 0;
    qsizetype group = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (!groups.isEmpty() && inGroup == groups.at(group)) {
            text.prepend(separator);
            inGroup = 0;
            group = qMin(group + 1, groups.size() - 1);
        }
        text.prepend(locale.toString(digits[i] - '0'));
        ++inGroup;
    }
    return text;
}

// The currency text of an exact amount, rounded to the currency decimals:
// the locale's pattern for one unit with the amount's digits in its place.
QString currencyText(const ExactDecimal& value)
{
    const RegionalSettings& s = RegionalSettings::current();
    const ExactDecimal amount = value.rounded(s.currencyDecimals);
    const QString pattern = s.locale.toCurrencyString(amount.isNegative() ? -1.0 : 1.0, s.currencySymbol,
                                                      s.currencyDecimals);
    const QString unit = s.locale.toString(1.0, 'f', s.currencyDecimals);
    QString digits = localeInteger(s.locale, amount.integerDigits());
    if (s.currencyDecimals > 0) {
        digits += s.locale.decimalPoint();
        for (const char d : amount.fractionDigits(s.currencyDecimals))
            digits += s.locale.toString(d - '0');
    }
    const qsizetype at = pattern.indexOf(unit);
    if (at < 0)
        return amount.fixedText(s.decimalSeparator);
    return QString(pattern).replace(at, unit.size(), digits);
}

// A fixed decimal in the general number format, or "BCD overflow" when it
// needs more than four decimals.
QString bcdText(const ExactDecimal& value)
{
    if (value.decimals() > kBcdDecimals)
        return QStringLiteral("BCD overflow");
    return value.fixedText(RegionalSettings::current().decimalSeparator);
}

// The exact decimal a value holds: a finite real, an integer, or the plain
// text in which a server gives its fixed decimals and money.
std::optional<ExactDecimal> exactValue(const Value& value)
{
    switch (value.type) {
    case Value::Type::Integer:
        return ExactDecimal::fromInteger(value.integer);
    case Value::Type::Real:
        if (std::isfinite(value.real))
            return ExactDecimal::fromDouble(value.real);
        return std::nullopt;
    case Value::Type::Text:
        return ExactDecimal::fromPlainText(value.bytes);
    default:
        return std::nullopt;
    }
}

// A decimal's text is made whole, however long: its start alone could read as
// another number or hide an overflow. Other text is cut like any field's.
QString exactTextStart(const ResultField& field, const Value& value, qsizetype maxChars)
{
    if (value.type == Value::Type::Text && ExactDecimal::fromPlainText(value.bytes))
        return ResultField::TextCut(field.Text(value), maxChars);
    return field.ResultField::TextStart(value, maxChars);
}

}  // namespace

TIntegerField::TIntegerField() : TIntegerField(FieldKind::Integer, 10) {}

TIntegerField::TIntegerField(FieldKind kind, int width)
{
    Kind = kind;
    DisplayWidth = width;
    Alignment = Qt::AlignRight;
}

QString TIntegerField::Text(const Value& value) const
{
    return StoredText(value);
}

bool TIntegerField::IsValidChar(QChar c) const
{
    return isSignOrDigit(c);
}

TFloatField::TFloatField() : TFloatField(FieldKind::Float) {}

TFloatField::TFloatField(FieldKind kind)
{
    Kind = kind;
    DisplayWidth = 10;
    Alignment = Qt::AlignRight;
}

QString TFloatField::Text(const Value& value) const
{
    // A real in the general format; an integer the engine kept as an integer
    // stays exact rather than going through a double.
    return StoredText(value);
}

bool TFloatField::IsValidChar(QChar c) const
{
    return isSignOrDigit(c) || isDecimalSeparator(c) || c == u'e' || c == u'E';
}

TCurrencyField::TCurrencyField() : TFloatField(FieldKind::Currency) {}

QString TCurrencyField::Text(const Value& value) const
{
    if (const std::optional<ExactDecimal> amount = exactValue(value))
        return currencyText(*amount);
    return StoredText(value);
}

QString TCurrencyField::TextStart(const Value& value, qsizetype maxChars) const
{
    return exactTextStart(*this, value, maxChars);
}

TBCDField::TBCDField(int precision, int scale) : m_precision(precision), m_scale(scale)
{
    Kind = FieldKind::BCD;
    DisplayWidth = precision > 0 ? precision + 1 : 10;
    Alignment = Qt::AlignRight;
}

QString TBCDField::Text(const Value& value) const
{
    if (value.type == Value::Type::Real)
        return std::isfinite(value.real) ? bcdText(realDecimal(value.real)) : QStringLiteral("BCD overflow");
    if (const std::optional<ExactDecimal> decimal = exactValue(value))
        return bcdText(*decimal);
    return StoredText(value);
}

ExactDecimal TBCDField::realDecimal(double real)
{
    // A double has no exact decimal digits of its own (SQLite keeps computed
    // amounts as doubles: 0.1 + 0.2 is 0.30000000000000004). It is taken as
    // a float cell shows it, with 15 significant digits, and the four-decimal
    // rule alone decides the rest. The column's declared scale plays no part:
    // rounding to it would show a value that is not stored (2.5 as "3").
    return ExactDecimal::fromDouble(real, kFloatDigits);
}

QString TBCDField::TextStart(const Value& value, qsizetype maxChars) const
{
    return exactTextStart(*this, value, maxChars);
}

bool TBCDField::IsValidChar(QChar c) const
{
    return isSignOrDigit(c) || isDecimalSeparator(c);
}
