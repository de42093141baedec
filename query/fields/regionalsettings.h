// The system's regional settings as cell texts use them: decimal separator,
// short date and long time formats, currency format and decimals. Read when the
// application starts and again whenever the system announces a change.
#pragma once

#include <QLocale>
#include <QString>

struct RegionalSettings {
    QLocale locale;            // the currency format and the digits of dates and money
    QString decimalSeparator;
    QString shortDateFormat;
    QString longTimeFormat;    // without the locale's time-zone part: stored times carry no zone
    QString currencySymbol;
    int currencyDecimals = 2;

    static RegionalSettings fromLocale(const QLocale& locale);

    // The settings in force. Read from the system at start-up; a change notice
    // of the system (QEvent::LocaleChange to the application) reads them again.
    static const RegionalSettings& current();
    static void reload();

    // Puts other settings in force until the next change notice (tests, and
    // platforms whose notice carries the new settings).
    static void setCurrent(const RegionalSettings& settings);
};
