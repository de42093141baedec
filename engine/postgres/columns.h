// Which field kind a PostgreSQL column gets, and its values as the fields
// read them: integers and reals as numbers, numeric and money as their exact
// decimal text ("-1234.50"; numeric's NaN and infinities as reals), booleans as 1 and 0, dates and times as ISO text (a timestamp with time
// zone in the desktop's local time), bytea as its bytes; every other type
// (json, uuid, arrays, intervals...) as the text the server gives.
#pragma once

#include "engine/columninfo.h"
#include "engine/postgres/encoding.h"
#include "engine/value.h"

#include <libpq-fe.h>

struct PgColumn {
    enum class Reading { Integer, Real, Decimal, Money, Boolean, Text, LocalTimestamp, Bytes };

    ColumnInfo info;
    Reading reading = Reading::Text;
    Oid type = 0;   // the server's type, which every row of the result must match
    // The connection's encoding, which the server's text comes in; none for UTF8.
    std::shared_ptr<const PgEncoding> encoding;
};

// The column of a result or a described statement, from its type and modifier.
PgColumn pgColumn(const QString& name, Oid type, int typeModifier);

// One value in the server's text format. moneyScale: what one unit of money
// is worth in the digits of the money type's text (PgLink::moneyScale).
Value pgValue(const PgColumn& column, const char* text, int length, qint64 moneyScale);

// A timestamp with time zone in ISO form ("2024-03-01 12:00:00.5+02") as the
// same moment in the desktop's local time, without a zone; other text (BC
// years, infinity) unchanged.
QByteArray localTimestamp(const QByteArray& text);
