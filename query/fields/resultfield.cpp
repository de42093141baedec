/*
 * Turns stored values into cell text, whole or cut to a width. StoredText picks the form by
 * storage class and passes reals to GeneralNumberText, which reads the decimal separator in force
 * on each call. TextStart shortens long text before the kind's own Text decodes it, and TextCut
 * then trims the result to the limit.
 */
#include "resultfield.h"

#include "regionalsettings.h"

#include <cmath>

namespace {
constexpr qsizetype kShownBlobBytes = 1024;
}

QString ResultField::StoredText(const Value& value)
{
    switch (value.type) {
    case Value::Type::Null:
        return {};
    case Value::Type::Integer:
        return QString::number(value.integer);
    case Value::Type::Real:
        return GeneralNumberText(value.real);
    case Value::Type::Text:
        return QString::fromUtf8(value.bytes);
    case Value::Type::Blob: {
        // Cut before the conversion, so a huge value costs at most 2048 hex digits.
        const QByteArray hex = value.bytes.left(kShownBlobBytes).toHex().toUpper();
        QString text = QStringLiteral("X'") + QString::fromLatin1(hex) + u'\'';
        if (value.bytes.size() > kShownBlobBytes)
            text += QStringLiteral("...");
        return text;
    }
    }
    return {};
}

QString ResultField::TextStart(const Value& value, qsizetype maxChars) const
{
    // Each UTF-16 character takes at most three bytes of UTF-8 (a pair of
    // them four), and the cut may split one more.
    const qsizetype bytes = 3 * qMax<qsizetype>(0, maxChars) + 3;
    // For maxChars 10 the cut is at 33 bytes, which hold at least 10 whole characters even at
    // three bytes each.
    if (value.type != Value::Type::Text || value.bytes.size() <= bytes)
        return TextCut(Text(value), maxChars);
    return TextCut(Text(Value::fromText(value.bytes.left(bytes))), maxChars);
}

QString ResultField::TextCut(QString text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    text.truncate(qMax<qsizetype>(0, maxChars));
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

QString GeneralNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");  // also -0.0
    // printf's %g: plain while the exponent is from -4 to 14, else "1.5e-07".
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0) {
        const QChar sign = text.at(e + 1);
        QString digits = text.mid(e + 2);
        // The last digit always stays; 1.5e-07 becomes 1.5E-7.
        while (digits.size() > 1 && digits.startsWith(u'0'))
            digits.remove(0, 1);
        text = text.left(e) + u'E' + sign + digits;
    }
    const QString& separator = RegionalSettings::current().decimalSeparator;
    // QString::number writes a point whatever the locale, so the separator is put in last.
    if (separator != QStringLiteral("."))
        text.replace(u'.', separator);
    return text;
}
