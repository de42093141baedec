// Which field kind a SQLite column gets. SQLite keeps any value in any column;
// the declared type only gives an affinity, which we refine by the common type
// names so that each column gets the kind a user expects.
#pragma once

#include "engine/columninfo.h"

// Kind, size, precision and scale from the declared type (size 0 for text
// declared without a length). A column with no
// declared type, or with a name that says nothing about its values, keeps kind
// Unknown: the caller settles it from the first row's value.
ColumnInfo sqliteColumn(const QString& name, const QByteArray& declaredType);

// The kind of a column settled from one stored value (a SQLite storage class),
// marked as guessed: the column's other values may be of any other class.
void settleFromStoredValue(ColumnInfo& column, int storageClass);
