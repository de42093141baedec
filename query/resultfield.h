// A field of an open result: what the grid sees of a column (platform TField)
// plus the cell text of a value of the field's kind.
#pragma once

#include "engine/columninfo.h"
#include "engine/value.h"
#include "platform/dataset.h"

#include <memory>

class ResultField : public TField {
public:
    FieldKind Kind = FieldKind::Unknown;

    // The cell text of value; a null value gives the kind's null text.
    virtual QString Text(const Value& value) const = 0;
};

// The field of the column's kind with its default width and alignment, named
// after the column; nullptr for a kind that the query does not know.
std::unique_ptr<ResultField> CreateField(const ColumnInfo& column);
