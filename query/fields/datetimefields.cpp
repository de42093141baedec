#include "datetimefields.h"

#include "regionalsettings.h"

#include <QDate>
#include <QTime>
#include <optional>

namespace {

struct StoredMoment {
    std::optional<QDate> date;
    std::optional<QTime> time;
};

// Reads count digits at pos; -1 when they are not all there.
int digitsAt(QByteArrayView text, qsizetype pos, int count)
{
    if (pos + count > text.size())
        return -1;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SS.fff" from pos to the end. A non-zero
// fraction is refused: the long time format has no place for it.
std::optional<QTime> readTime(QByteArrayView text, qsizetype pos)
{
    const int h = digitsAt(text, pos, 2);
    const int m = digitsAt(text, pos + 3, 2);
    if (h < 0 || m < 0 || text[pos + 2] != ':')
        return std::nullopt;
    pos += 5;
    int s = 0;
    if (pos < text.size()) {
        s = digitsAt(text, pos + 1, 2);
        if (text[pos] != ':' || s < 0)
            return std::nullopt;
        pos += 3;
        if (pos < text.size()) {
            if (text[pos] != '.' || pos + 1 == text.size())
                return std::nullopt;
            for (++pos; pos < text.size(); ++pos)
                if (text[pos] != '0')
                    return std::nullopt;
        }
    }
    const QTime time(h, m, s);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

std::optional<StoredMoment> readMoment(const Value& value)
{
    if (value.type != Value::Type::Text)
        return std::nullopt;
    const QByteArrayView text(value.bytes);
    StoredMoment moment;
    if (text.size() >= 10 && text[4] == '-') {
        const int y = digitsAt(text, 0, 4);
        const int mo = digitsAt(text, 5, 2);
        const int d = digitsAt(text, 8, 2);
        if (y < 0 || mo < 0 || d < 0 || text[7] != '-')
            return std::nullopt;
        const QDate date(y, mo, d);
        if (!date.isValid())
            return std::nullopt;
        moment.date = date;
        if (text.size() == 10)
            return moment;
        if (text[10] != ' ' && text[10] != 'T')
            return std::nullopt;
        moment.time = readTime(text, 11);
    } else {
        moment.time = readTime(text, 0);
    }
    if (!moment.time)
        return std::nullopt;
    return moment;
}

QString dateText(QDate date)
{
    const RegionalSettings& s = RegionalSettings::current();
    return s.locale.toString(date, s.shortDateFormat);
}

QString timeText(QTime time)
{
    const RegionalSettings& s = RegionalSettings::current();
    return s.locale.toString(time, s.longTimeFormat);
}

bool isMidnight(const std::optional<QTime>& time)
{
    return !time || *time == QTime(0, 0);
}

}  // namespace

TDateField::TDateField()
{
    Kind = FieldKind::Date;
    DisplayWidth = 10;
}

QString TDateField::Text(const Value& value) const
{
    const std::optional<StoredMoment> moment = readMoment(value);
    if (moment && moment->date && isMidnight(moment->time))
        return dateText(*moment->date);
    return StoredText(value);
}

TTimeField::TTimeField()
{
    Kind = FieldKind::Time;
    DisplayWidth = 10;
}

QString TTimeField::Text(const Value& value) const
{
    const std::optional<StoredMoment> moment = readMoment(value);
    if (moment && !moment->date)
        return timeText(*moment->time);
    return StoredText(value);
}

TDateTimeField::TDateTimeField() : TDateTimeField(FieldKind::DateTime, 18) {}

TDateTimeField::TDateTimeField(FieldKind kind, int width)
{
    Kind = kind;
    DisplayWidth = width;
}

QString TDateTimeField::Text(const Value& value) const
{
    const std::optional<StoredMoment> moment = readMoment(value);
    if (!moment || !moment->date)
        return StoredText(value);
    if (isMidnight(moment->time))
        return dateText(*moment->date);
    return dateText(*moment->date) + u' ' + timeText(*moment->time);
}
