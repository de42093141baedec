#include "regionalsettings.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

RegionalSettings& settingsInForce()
{
    static RegionalSettings settings = RegionalSettings::fromLocale(QLocale::system());
    return settings;
}

// Reads the settings again when the application hears of a change of the
// system's locale. Lives as long as the application object.
class LocaleChangeWatcher : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::LocaleChange)
            RegionalSettings::reload();
        return false;
    }
};

void watchLocaleChanges()
{
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new LocaleChangeWatcher(app));
    RegionalSettings::reload();
}

// A stored time has no zone, so the zone that some locales put in their long
// time format ("t") is taken out together with the blanks before it.
QString withoutTimeZone(const QString& format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't') {
            while (result.endsWith(u' '))
                result.chop(1);
            continue;
        }
        result += c;
    }
    return result.trimmed();
}

// The locale gives its currency decimals only through its own formatting of
// an amount.
int currencyDecimalsOf(const QLocale& locale)
{
    const QString one = locale.toCurrencyString(1.0, QStringLiteral("#"));
    const int point = one.indexOf(locale.decimalPoint());
    if (point < 0)
        return 0;
    int digits = 0;
    const QString zero = locale.zeroDigit();
    for (qsizetype i = point + locale.decimalPoint().size(); one.mid(i, zero.size()) == zero; i += zero.size())
        ++digits;
    return digits;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchLocaleChanges)

RegionalSettings RegionalSettings::fromLocale(const QLocale& locale)
{
    RegionalSettings settings;
    settings.locale = locale;
    settings.decimalSeparator = locale.decimalPoint();
    if (locale.language() == QLocale::C) {
        // A system without regional settings (the C locale): the ISO forms,
        // in which the database itself writes dates and times.
        settings.shortDateFormat = QStringLiteral("yyyy-MM-dd");
        settings.longTimeFormat = QStringLiteral("HH:mm:ss");
    } else {
        settings.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
        settings.longTimeFormat = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    }
    settings.currencySymbol = locale.currencySymbol();
    settings.currencyDecimals = currencyDecimalsOf(locale);
    return settings;
}

const RegionalSettings& RegionalSettings::current()
{
    return settingsInForce();
}

void RegionalSettings::reload()
{
    settingsInForce() = fromLocale(QLocale::system());
}

void RegionalSettings::setCurrent(const RegionalSettings& settings)
{
    settingsInForce() = settings;
}
