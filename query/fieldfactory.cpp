#include "binaryfields.h"
#include "booleanfield.h"
#include "datetimefields.h"
#include "numericfields.h"
#include "resultfield.h"
#include "storedvaluefield.h"
#include "stringfield.h"

namespace {

std::unique_ptr<ResultField> fieldOfKind(const ColumnInfo& column)
{
    switch (column.kind) {
    case FieldKind::Unknown: return nullptr;
    case FieldKind::String: return std::make_unique<TStringField>(column.size > 0 ? column.size : kUnsizedTextWidth);
    case FieldKind::Smallint: return std::make_unique<TSmallintField>();
    case FieldKind::Integer: return std::make_unique<TIntegerField>();
    case FieldKind::Word: return std::make_unique<TWordField>();
    case FieldKind::AutoInc: return std::make_unique<TAutoIncField>();
    case FieldKind::Largeint: return std::make_unique<TLargeintField>();
    case FieldKind::Float: return std::make_unique<TFloatField>();
    case FieldKind::Currency: return std::make_unique<TCurrencyField>();
    case FieldKind::BCD: return std::make_unique<TBCDField>(column.precision, column.scale);
    case FieldKind::Date: return std::make_unique<TDateField>();
    case FieldKind::Time: return std::make_unique<TTimeField>();
    case FieldKind::DateTime: return std::make_unique<TDateTimeField>();
    case FieldKind::SQLTimeStamp: return std::make_unique<TSQLTimeStampField>();
    case FieldKind::Boolean: return std::make_unique<TBooleanField>();
    case FieldKind::Bytes: return std::make_unique<TBytesField>(column.size);
    case FieldKind::VarBytes: return std::make_unique<TVarBytesField>(column.size);
    case FieldKind::Memo: return std::make_unique<TMemoField>();
    case FieldKind::Graphic: return std::make_unique<TGraphicField>();
    case FieldKind::Blob:
    case FieldKind::FmtMemo:
    case FieldKind::TableOle:
    case FieldKind::FileOle:
    case FieldKind::TypedBinary:
    case FieldKind::HugeBlob:
    case FieldKind::HugeClob: return std::make_unique<TBlobField>(column.kind);
    }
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
