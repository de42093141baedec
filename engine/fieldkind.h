// The kinds of result fields. A driver maps each column of its engine's answer
// onto one of these; the kind fixes the field's cell text, width and alignment.
#pragma once

// The field kinds, in FieldKind's order after Unknown (the order is the kinds'
// numbering, which fuzz inputs rely on: add at the end). KIND(kind) is one
// kind. What field shows a kind is the query layer's own table
// (query/fieldclasses.h), kept in this order.
#define VELMORA_FIELD_KINDS(KIND) \
    KIND(String) \
    KIND(Smallint) \
    KIND(Integer) \
    KIND(Word) \
    KIND(AutoInc) \
    KIND(Largeint) \
    KIND(Float) \
    KIND(Currency) \
    KIND(BCD) \
    KIND(Date) \
    KIND(Time) \
    KIND(DateTime) \
    KIND(SQLTimeStamp) \
    KIND(Boolean) \
    KIND(Bytes) \
    KIND(VarBytes) \
    KIND(Blob) \
    KIND(Memo) \
    KIND(Graphic) \
    KIND(FmtMemo) \
    KIND(TableOle) \
    KIND(FileOle) \
    KIND(TypedBinary) \
    KIND(HugeBlob) \
    KIND(HugeClob)

#define VELMORA_FIELD_KIND_ENUMERATOR(kind) kind,

enum class FieldKind {
    Unknown,   // no field is made for the column
    VELMORA_FIELD_KINDS(VELMORA_FIELD_KIND_ENUMERATOR)
};

#undef VELMORA_FIELD_KIND_ENUMERATOR

#define VELMORA_FIELD_KIND_ONE(kind) +1

// Every kind, Unknown included: the kinds are 0 .. kFieldKindCount - 1.
inline constexpr int kFieldKindCount = 1 VELMORA_FIELD_KINDS(VELMORA_FIELD_KIND_ONE);

#undef VELMORA_FIELD_KIND_ONE

// "String", "Bytes", "Memo", ...: the name a cell of a binary kind shows.
constexpr const char* fieldKindName(FieldKind kind)
{
#define VELMORA_FIELD_KIND_NAME(name) \
    case FieldKind::name: return #name;
    switch (kind) {
    case FieldKind::Unknown: return "Unknown";
    VELMORA_FIELD_KINDS(VELMORA_FIELD_KIND_NAME)
    }
#undef VELMORA_FIELD_KIND_NAME
    return "Unknown";
}
