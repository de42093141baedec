#include "numericfields.h"

#include "regionalsettings.h"

#include <cmath>

namespace {

bool isSignOrDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
}

bool isDecimalSeparator(QChar c)
{
    return RegionalSettings::current().decimalSeparator.contains(c);
}

// The currency text of an integer, exact however large: the locale's pattern
// for one unit with the integer's digits put in its place.
QString currencyText(qint64 value)
{
    const RegionalSettings& s = RegionalSettings::current();
    constexpr qint64 exact = qint64(1) << 53;  // integers a double holds exactly
    if (value >= -exact && value <= exact)
        return s.locale.toCurrencyString(double(value), s.currencySymbol, s.currencyDecimals);
    const QString pattern = s.locale.toCurrencyString(value < 0 ? -1.0 : 1.0, s.currencySymbol, s.currencyDecimals);
    const QString unit = s.locale.toString(1.0, 'f', s.currencyDecimals);
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    QString amount = s.locale.toString(magnitude);
    if (s.currencyDecimals > 0)
        amount += s.locale.decimalPoint() + s.locale.zeroDigit().repeated(s.currencyDecimals);
    const qsizetype at = pattern.indexOf(unit);
    if (at < 0)
        return QString::number(value);
    return QString(pattern).replace(at, unit.size(), amount);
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
    const RegionalSettings& s = RegionalSettings::current();
    switch (value.type) {
    case Value::Type::Real:
        if (std::isfinite(value.real))
            return s.locale.toCurrencyString(value.real, s.currencySymbol, s.currencyDecimals);
        return StoredText(value);
    case Value::Type::Integer:
        return currencyText(value.integer);
    default:
        return StoredText(value);
    }
}

TBCDField::TBCDField(int precision, int scale) : m_precision(precision), m_scale(scale)
{
    Kind = FieldKind::BCD;
    DisplayWidth = precision > 0 ? precision + 1 : 10;
    Alignment = Qt::AlignRight;
}

QString TBCDField::Text(const Value& value) const
{
    if (value.type != Value::Type::Real)
        return StoredText(value);
    const double v = value.real;
    if (!std::isfinite(v))
        return QStringLiteral("BCD overflow");
    // From 1E15 up the general format shows no decimals at all; below, the
    // value fits when its shown digits survive rounding to four decimals.
    if (std::fabs(v) < 1e15) {
        const double rounded = std::round(v * 10000.0) / 10000.0;
        if (QString::number(rounded, 'g', 15) != QString::number(v, 'g', 15))
            return QStringLiteral("BCD overflow");
    }
    return GeneralNumberText(v);
}

bool TBCDField::IsValidChar(QChar c) const
{
    return isSignOrDigit(c) || isDecimalSeparator(c);
}
