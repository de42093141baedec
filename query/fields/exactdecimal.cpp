#include "exactdecimal.h"

#include <charconv>
#include <cmath>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Adds one to the last digit of a digit string, carrying to the left; a
// carry out of the first digit puts a "1" in front.
void addOneAtEnd(QByteArray& digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.prepend('1');
}

}  // namespace

std::optional<ExactDecimal> ExactDecimal::fromPlainText(QByteArrayView text)
{
    ExactDecimal d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        d.m_negative = text[i] == '-';
        ++i;
    }
    const qsizetype integerStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    d.m_integer = text.sliced(integerStart, i - integerStart).toByteArray();
    if (i < text.size() && text[i] == '.') {
        const qsizetype fractionStart = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        d.m_fraction = text.sliced(fractionStart, i - fractionStart).toByteArray();
    }
    if (i != text.size() || (d.m_integer.isEmpty() && d.m_fraction.isEmpty()))
        return std::nullopt;
    d.normalize();
    return d;
}

ExactDecimal ExactDecimal::fromDouble(double value)
{
    Q_ASSERT(std::isfinite(value));
    // to_chars without a precision gives the shortest form that reads back
    // as the same double.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    Q_ASSERT(error == std::errc());
    return fromScientific(QByteArrayView(buffer, end - buffer));
}

ExactDecimal ExactDecimal::fromDouble(double value, int significantDigits)
{
    Q_ASSERT(std::isfinite(value));
    Q_ASSERT(significantDigits >= 1 && significantDigits <= 17);
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                            significantDigits - 1);
    Q_ASSERT(error == std::errc());
    return fromScientific(QByteArrayView(buffer, end - buffer));
}

ExactDecimal ExactDecimal::fromScientific(QByteArrayView text)
{
    const qsizetype e = text.indexOf('e');
    ExactDecimal d;
    d.m_negative = text.startsWith('-');
    QByteArray digits;
    for (const char c : text.first(e))
        if (isDigit(c))
            digits += c;
    // The point stands after the first digit; the exponent moves it.
    const qsizetype point = 1 + text.sliced(e + 1).toByteArray().toLongLong();
    if (point <= 0) {
        d.m_fraction = QByteArray(-point, '0') + digits;
    } else if (point >= digits.size()) {
        d.m_integer = digits + QByteArray(point - digits.size(), '0');
    } else {
        d.m_integer = digits.left(point);
        d.m_fraction = digits.mid(point);
    }
    d.normalize();
    return d;
}

ExactDecimal ExactDecimal::fromInteger(qint64 value)
{
    ExactDecimal d;
    d.m_negative = value < 0;
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    d.m_integer = QByteArray::number(magnitude);
    d.normalize();
    return d;
}

void ExactDecimal::normalize()
{
    qsizetype leading = 0;
    while (leading < m_integer.size() && m_integer[leading] == '0')
        ++leading;
    m_integer.remove(0, leading);
    while (m_fraction.endsWith('0'))
        m_fraction.chop(1);
    if (m_integer.isEmpty() && m_fraction.isEmpty())
        m_negative = false;   // no "-0"
}

ExactDecimal ExactDecimal::rounded(int decimals) const
{
    decimals = qMax(0, decimals);
    if (m_fraction.size() <= decimals)
        return *this;
    ExactDecimal d = *this;
    const bool up = m_fraction[decimals] >= '5';
    QByteArray digits = m_integer + m_fraction.left(decimals);
    if (up)
        addOneAtEnd(digits);
    const qsizetype integerSize = digits.size() - decimals;
    d.m_integer = digits.left(integerSize);
    d.m_fraction = digits.mid(integerSize);
    d.normalize();
    return d;
}

QString ExactDecimal::fixedText(const QString& separator) const
{
    QString text;
    if (m_negative)
        text += u'-';
    text += QString::fromLatin1(integerDigits());
    if (!m_fraction.isEmpty())
        text += separator + QString::fromLatin1(m_fraction);
    return text;
}

QByteArray ExactDecimal::integerDigits() const
{
    return m_integer.isEmpty() ? QByteArray("0") : m_integer;
}

QByteArray ExactDecimal::fractionDigits(int count) const
{
    return m_fraction.size() >= count ? m_fraction : m_fraction + QByteArray(count - m_fraction.size(), '0');
}
