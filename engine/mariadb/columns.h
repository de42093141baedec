// Which field kind a MariaDB or MySQL column gets, and its values as the
// fields read them. Every value comes as the server's text (the text
// protocol), so nothing is rounded on the way:
// - integers as numbers; an unsigned BIGINT beyond 64-bit signed integers as
//   its decimal digits (the integer field shows a text as it is held);
// - DECIMAL as its exact decimal text, for the fixed-decimal field;
// - FLOAT and DOUBLE as reals (the server's shortest exact text, read in
//   one form whatever the desktop's locale);
// - BIT as its number (BIT(1) as a boolean);
// - dates and times as the server's text: a zero date or a TIME beyond 24
//   hours is not a date or a time of day, and the field shows it as held;
// - binary strings and BLOBs as their bytes; all other text (ENUM, SET, JSON)
//   as UTF-8.
#pragma once

#include "engine/columninfo.h"
#include "engine/spool/rowspool.h"
#include "engine/value.h"

struct st_mysql_field;

struct MariaColumn {
    enum class Reading { Integer, Real, Bits, Text, Bytes };

    ColumnInfo info;
    Reading reading = Reading::Text;
};

// The column of a result, from its type, length, decimals, flags and
// character set. maxBytesPerChar: of the column's character set (4 for
// utf8mb4, 1 for binary), by which the length in bytes becomes characters.
MariaColumn mariaColumn(const st_mysql_field& field, unsigned maxBytesPerChar);

// One value as the server sent it.
Value mariaValue(const MariaColumn& column, const char* data, unsigned long length);

// Puts one value into the spool, text straight from the library's buffer.
void spoolMariaValue(RowSpool& spool, const MariaColumn& column, const char* data, unsigned long length);
