// The editor's 8-bit code page, Windows-1251. Every byte maps to a distinct
// character (the one undefined byte, 0x98, maps to U+0098), so any byte string
// survives a trip through Unicode and back unchanged.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace codepage {

QString toUnicode(QByteArrayView ansi);

// Characters the code page cannot hold become '?'.
QByteArray fromUnicode(QStringView text);

bool isRepresentable(QChar c);

}  // namespace codepage
