// The kinds of result fields. A driver maps each column of its engine's answer
// onto one of these; the kind fixes the field's cell text, width and alignment.
#pragma once

// The one table of field kinds, in FieldKind's order after Unknown (the order
// is the kinds' numbering, which fuzz inputs rely on: add at the end).
// KIND(kind, field class, constructor arguments) is one kind. Its name is the
// enumerator's own; the field class, only a name to this layer, is what the
// query layer's factory makes for it, and so fixes the default width, the null
// text and the cell text; the arguments are read from the ColumnInfo `column`.
// The engine's binary subtypes without a class of their own are TBlobField,
// which names them by their kind.
#define VELMORA_FIELD_KINDS(KIND)                                                        \
    KIND(String, TStringField, (column.size > 0 ? column.size : kUnsizedTextWidth))     \
    KIND(Smallint, TSmallintField, ())                                                   \
    KIND(Integer, TIntegerField, ())                                                     \
    KIND(Word, TWordField, ())                                                           \
    KIND(AutoInc, TAutoIncField, ())                                                     \
    KIND(Largeint, TLargeintField, ())                                                   \
    KIND(Float, TFloatField, ())                                                         \
    KIND(Currency, TCurrencyField, ())                                                   \
    KIND(BCD, TBCDField, (column.precision, column.scale))                               \
    KIND(Date, TDateField, ())                                                           \
    KIND(Time, TTimeField, ())                                                           \
    KIND(DateTime, TDateTimeField, ())                                                   \
    KIND(SQLTimeStamp, TSQLTimeStampField, ())                                           \
    KIND(Boolean, TBooleanField, ())                                                     \
    KIND(Bytes, TBytesField, (column.size))                                              \
    KIND(VarBytes, TVarBytesField, (column.size))                                        \
    KIND(Blob, TBlobField, (FieldKind::Blob))                                            \
    KIND(Memo, TMemoField, ())                                                           \
    KIND(Graphic, TGraphicField, ())                                                     \
    KIND(FmtMemo, TBlobField, (FieldKind::FmtMemo))                                      \
    KIND(TableOle, TBlobField, (FieldKind::TableOle))                                    \
    KIND(FileOle, TBlobField, (FieldKind::FileOle))                                      \
    KIND(TypedBinary, TBlobField, (FieldKind::TypedBinary))                              \
    KIND(HugeBlob, TBlobField, (FieldKind::HugeBlob))                                    \
    KIND(HugeClob, TBlobField, (FieldKind::HugeClob))

#define VELMORA_FIELD_KIND_ENUMERATOR(kind, fieldClass, arguments) kind,

enum class FieldKind {
    Unknown,   // no field is made for the column
    VELMORA_FIELD_KINDS(VELMORA_FIELD_KIND_ENUMERATOR)
};

#undef VELMORA_FIELD_KIND_ENUMERATOR

#define VELMORA_FIELD_KIND_ONE(kind, fieldClass, arguments) +1

// Every kind, Unknown included: the kinds are 0 .. kFieldKindCount - 1.
inline constexpr int kFieldKindCount = 1 VELMORA_FIELD_KINDS(VELMORA_FIELD_KIND_ONE);

#undef VELMORA_FIELD_KIND_ONE

// "String", "Bytes", "Memo", ...: the name a cell of a binary kind shows.
constexpr const char* fieldKindName(FieldKind kind)
{
#define VELMORA_FIELD_KIND_NAME(name, fieldClass, arguments) \
    case FieldKind::name: return #name;
    switch (kind) {
    case FieldKind::Unknown: return "Unknown";
    VELMORA_FIELD_KINDS(VELMORA_FIELD_KIND_NAME)
    }
#undef VELMORA_FIELD_KIND_NAME
    return "Unknown";
}
