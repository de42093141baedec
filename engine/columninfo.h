// What a driver tells of one column of a cursor.
#pragma once

#include "engine/fieldkind.h"

#include <QByteArray>
#include <QString>

struct ColumnInfo {
    QString name;             // as the engine names it
    QByteArray declaredType;  // as declared in the database, may be empty
    FieldKind kind = FieldKind::Unknown;
    bool kindGuessed = false; // kind taken from a stored value, not declared
    int size = 0;             // declared length of text and byte kinds
    int precision = 0;        // fixed decimals
    int scale = 0;
    bool readOnly = true;
};
