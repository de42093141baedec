// The kinds of result fields. A driver maps each column of its engine's answer
// onto one of these; the kind fixes the field's cell text, width and alignment.
#pragma once

enum class FieldKind {
    Unknown,        // no field is made for the column
    String,
    Smallint,
    Integer,
    Word,
    AutoInc,
    Largeint,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    SQLTimeStamp,
    Boolean,
    Bytes,
    VarBytes,
    Blob,           // large objects; the subtype names the cell text
    Memo,
    Graphic,
    FmtMemo,
    TableOle,
    FileOle,
    TypedBinary,
    HugeBlob,
    HugeClob,
};
