#include "engine/sqlite/columnkind.h"

#include <sqlite3.h>

#include <QList>
#include <initializer_list>

namespace {

struct Declared {
    QByteArray base;        // upper-cased, blanks folded, without the parentheses
    QList<int> numbers;     // what the parentheses hold: (n) or (p, s)
};

Declared parse(const QByteArray& declaredType)
{
    Declared d;
    QByteArray text = declaredType.toUpper().simplified();
    const qsizetype open = text.indexOf('(');
    if (open >= 0) {
        const qsizetype close = text.indexOf(')', open);
        const QByteArray inside = text.mid(open + 1, close < 0 ? -1 : close - open - 1);
        for (const QByteArray& part : inside.split(',')) {
            bool ok = false;
            const int n = part.trimmed().toInt(&ok);
            if (ok && n >= 0)
                d.numbers << n;
        }
        text = (text.left(open) + (close < 0 ? QByteArray() : text.mid(close + 1))).simplified();
    }
    d.base = text;
    return d;
}

bool isOneOf(const QByteArray& base, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (base == name)
            return true;
    return false;
}

}  // namespace

ColumnInfo sqliteColumn(const QString& name, const QByteArray& declaredType)
{
    ColumnInfo c;
    c.name = name;
    c.declaredType = declaredType;
    c.readOnly = false;
    const Declared d = parse(declaredType);
    const QByteArray& t = d.base;
    const int first = d.numbers.value(0, 0);

    // Common names first: none of them would be told apart by affinity alone.
    if (isOneOf(t, {"BOOLEAN", "BOOL"})) {
        c.kind = FieldKind::Boolean;
    } else if (t == "DATE") {
        c.kind = FieldKind::Date;
    } else if (t == "TIME") {
        c.kind = FieldKind::Time;
    } else if (t == "DATETIME") {
        c.kind = FieldKind::DateTime;
    } else if (t.startsWith("TIMESTAMP")) {
        c.kind = FieldKind::SQLTimeStamp;
    } else if (isOneOf(t, {"MONEY", "SMALLMONEY"})) {
        c.kind = FieldKind::Currency;
    } else if (isOneOf(t, {"NUMERIC", "DECIMAL", "DEC", "NUMBER"})) {
        c.kind = FieldKind::BCD;
        c.precision = first;
        c.scale = d.numbers.value(1, 0);
    } else if (t == "MEMO") {
        // A text large object: its cells name the kind, "(MEMO)".
        c.kind = FieldKind::Memo;
    } else if (t == "BINARY") {
        c.kind = FieldKind::Bytes;
        c.size = first;
    } else if (t == "VARBINARY") {
        c.kind = FieldKind::VarBytes;
        c.size = first;
    } else if (t.contains("INT")) {
        // SQLite's first affinity rule. Every integer is stored in 64 bits
        // whatever the declared size, so only the names that promise a small
        // range get a narrower kind; INT and INTEGER hold 64-bit values
        // (INTEGER PRIMARY KEY is the 64-bit rowid).
        if (isOneOf(t, {"SMALLINT", "INT2", "TINYINT"}))
            c.kind = FieldKind::Smallint;
        else if (isOneOf(t, {"MEDIUMINT", "INT4"}))
            c.kind = FieldKind::Integer;
        else
            c.kind = FieldKind::Largeint;
    } else if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT")) {
        c.kind = FieldKind::String;
        c.size = first;
    } else if (t.contains("BLOB")) {
        c.kind = FieldKind::Blob;
    } else if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB")) {
        c.kind = FieldKind::Float;
    }
    // Anything else (no declared type, or a name such as JSON or UUID that
    // SQLite gives numeric affinity without saying what it holds) stays
    // Unknown until a stored value settles it.
    return c;
}

void settleFromStoredValue(ColumnInfo& column, int storageClass)
{
    column.kindGuessed = true;
    switch (storageClass) {
    case SQLITE_INTEGER: column.kind = FieldKind::Largeint; break;
    case SQLITE_FLOAT: column.kind = FieldKind::Float; break;
    case SQLITE_BLOB: column.kind = FieldKind::Blob; break;
    default:  // text, or a null that tells nothing: shown as text
        column.kind = FieldKind::String;
        break;
    }
}
