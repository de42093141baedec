// A decimal number held as its digits, for fixed decimals and money: the
// plain text a server gives for them and the shortest decimal of a double
// both arrive here without passing through a binary fraction, so no digit is
// invented or lost on the way to the cell.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

class ExactDecimal {
public:
    // "-123.4500", "+7", ".5", "12."; nullopt for anything else (blanks,
    // exponents, group separators, NaN).
    static std::optional<ExactDecimal> fromPlainText(QByteArrayView text);
    // The shortest decimal that reads back as the same double; value must be
    // finite. 1e20 is 100000000000000000000, 0.1 + 0.2 is 0.30000000000000004.
    static ExactDecimal fromDouble(double value);
    // The double with the given number of significant digits (1 to 17),
    // rounded as printf's %e rounds it; value must be finite. 0.1 + 0.2 with
    // 15 digits is 0.3.
    static ExactDecimal fromDouble(double value, int significantDigits);
    static ExactDecimal fromInteger(qint64 value);

    bool isNegative() const { return m_negative; }
    // Digits after the decimal point, trailing zeros not counted.
    int decimals() const { return int(m_fraction.size()); }

    // Rounded to the given number of decimals, halves away from zero.
    ExactDecimal rounded(int decimals) const;

    // "-1234.5": no exponent, no group separators, separator as the decimal
    // point; zero is "0".
    QString fixedText(const QString& separator) const;

    // The digits before the point ("0" for none) and after it, padded with
    // zeros to at least the given count.
    QByteArray integerDigits() const;
    QByteArray fractionDigits(int count) const;

private:
    // From to_chars' scientific form: "-3.0000000000000004e-01".
    static ExactDecimal fromScientific(QByteArrayView text);
    void normalize();

    bool m_negative = false;
    QByteArray m_integer;    // without leading zeros; empty for none
    QByteArray m_fraction;   // without trailing zeros
};
