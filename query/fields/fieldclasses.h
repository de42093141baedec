// The field each kind of result column is shown in: FIELD(kind, field class,
// constructor arguments), the arguments read from the ColumnInfo `column`.
// The class fixes the default width, the null text and the cell text. The
// engine's binary subtypes without a class of their own are TBlobField, which
// names them by their kind. One row per kind, in FieldKind's order.
#pragma once

#include "engine/fieldkind.h"

#include <iterator>

#define VELMORA_FIELD_CLASSES(FIELD) \
    FIELD(String, TStringField, (column.size > 0 ? column.size : kUnsizedTextWidth)) \
    FIELD(Smallint, TSmallintField, ()) \
    FIELD(Integer, TIntegerField, ()) \
    FIELD(Word, TWordField, ()) \
    FIELD(AutoInc, TAutoIncField, ()) \
    FIELD(Largeint, TLargeintField, ()) \
    FIELD(Float, TFloatField, ()) \
    FIELD(Currency, TCurrencyField, ()) \
    FIELD(BCD, TBCDField, (column.precision, column.scale)) \
    FIELD(Date, TDateField, ()) \
    FIELD(Time, TTimeField, ()) \
    FIELD(DateTime, TDateTimeField, ()) \
    FIELD(SQLTimeStamp, TSQLTimeStampField, ()) \
    FIELD(Boolean, TBooleanField, ()) \
    FIELD(Bytes, TBytesField, (column.size)) \
    FIELD(VarBytes, TVarBytesField, (column.size)) \
    FIELD(Blob, TBlobField, (FieldKind::Blob)) \
    FIELD(Memo, TMemoField, ()) \
    FIELD(Graphic, TGraphicField, ()) \
    FIELD(FmtMemo, TBlobField, (FieldKind::FmtMemo)) \
    FIELD(TableOle, TBlobField, (FieldKind::TableOle)) \
    FIELD(FileOle, TBlobField, (FieldKind::FileOle)) \
    FIELD(TypedBinary, TBlobField, (FieldKind::TypedBinary)) \
    FIELD(HugeBlob, TBlobField, (FieldKind::HugeBlob)) \
    FIELD(HugeClob, TBlobField, (FieldKind::HugeClob))

namespace fieldclasses {

#define VELMORA_FIELD_CLASS_KIND(kind, fieldClass, arguments) FieldKind::kind,
inline constexpr FieldKind kKindsInOrder[] = {VELMORA_FIELD_CLASSES(VELMORA_FIELD_CLASS_KIND)};
#undef VELMORA_FIELD_CLASS_KIND

constexpr bool everyKindInOrder()
{
    if (std::size(kKindsInOrder) != kFieldKindCount - 1)
        return false;
    for (int i = 0; i < kFieldKindCount - 1; ++i)
        if (kKindsInOrder[i] != FieldKind(i + 1))
            return false;
    return true;
}
static_assert(everyKindInOrder(), "one field class per field kind, in the kinds' order");

}  // namespace fieldclasses
