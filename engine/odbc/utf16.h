// Text between the program and the driver manager: the wide ("W") calls
// take and give UTF-16 (unixODBC's SQLWCHAR is 16 bits), so no text depends
// on the locale or on a driver's idea of a narrow character set.
#pragma once

#include <sqltypes.h>

#include <QByteArray>
#include <QString>
#include <vector>

// text as SQLWCHARs with a terminating zero.
std::vector<SQLWCHAR> odbcWide(const QString& text);

// length SQLWCHARs (or up to the zero when length < 0) as a QString.
QString odbcString(const SQLWCHAR* text, qsizetype length = -1);

// Appends length UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD.
void appendUtf8(const SQLWCHAR* text, qsizetype length, QByteArray& out);
