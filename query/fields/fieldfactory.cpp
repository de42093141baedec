// Makes the field of a result column, by the table of field kinds.
#include "binaryfields.h"
#include "fieldclasses.h"
#include "booleanfield.h"
#include "datetimefields.h"
#include "numericfields.h"
#include "resultfield.h"
#include "storedvaluefield.h"
#include "stringfield.h"

namespace {

std::unique_ptr<ResultField> fieldOfKind(const ColumnInfo& column)
{
#define VELMORA_FIELD_OF_KIND(kind, fieldClass, arguments) \
    case FieldKind::kind: return std::make_unique<fieldClass> arguments;
    switch (column.kind) {
    case FieldKind::Unknown: return nullptr;
    VELMORA_FIELD_CLASSES(VELMORA_FIELD_OF_KIND)
    }
#undef VELMORA_FIELD_OF_KIND
    return nullptr;
}

}  // namespace

std::unique_ptr<ResultField> CreateField(const ColumnInfo& column)
{
    std::unique_ptr<ResultField> field = fieldOfKind(column);
    if (field && column.kindGuessed)
        field = std::make_unique<TStoredValueField>(std::move(field));
    if (field) {
        field->FieldName = column.name;
        field->ReadOnly = column.readOnly;
    }
    return field;
}
