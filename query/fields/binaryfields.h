// Fields of the byte and large-object kinds. Their cells name the kind instead
// of showing the content: "(BYTES)", "(MEMO)", and "(Bytes)", "(Memo)" for a
// null value. A number stored in such a column is shown as the number.
#pragma once

#include "resultfield.h"

class TBinaryField : public ResultField {
public:
    QString Text(const Value& value) const override;

protected:
    explicit TBinaryField(FieldKind kind) : TBinaryField(kind, QString::fromLatin1(fieldKindName(kind))) {}
    TBinaryField(FieldKind kind, QString kindName);

private:
    QString m_kindName;
};

class TBytesField : public TBinaryField {
public:
    explicit TBytesField(int size) : TBytesField(FieldKind::Bytes, size) {}

    int Size() const { return m_size; }

protected:
    TBytesField(FieldKind kind, int size) : TBinaryField(kind), m_size(size) {}

private:
    int m_size;
};

class TVarBytesField : public TBytesField {
public:
    explicit TVarBytesField(int size) : TBytesField(FieldKind::VarBytes, size) {}
};

// A large object of any subtype; the subtype's name is the cell text. A kind
// that is no large object counts as Blob.
class TBlobField : public TBinaryField {
public:
    explicit TBlobField(FieldKind kind = FieldKind::Blob);

    static QString SubtypeName(FieldKind kind);

private:
    static FieldKind subtypeKind(FieldKind kind);
};

class TMemoField : public TBlobField {
public:
    TMemoField() : TBlobField(FieldKind::Memo) {}
};

class TGraphicField : public TBlobField {
public:
    TGraphicField() : TBlobField(FieldKind::Graphic) {}
};
