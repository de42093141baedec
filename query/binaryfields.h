// Fields of the byte and large-object kinds. Their cells name the kind instead
// of showing the content: "(BYTES)", "(MEMO)", and "(Bytes)", "(Memo)" for a
// null value. A number stored in such a column is shown as the number.
#pragma once

#include "resultfield.h"

class TBinaryField : public ResultField {
public:
    QString Text(const Value& value) const override;

    // "Bytes", "VarBytes", "Blob", "Memo", "Graphic", ...
    QString KindName() const { return m_kindName; }

protected:
    TBinaryField(FieldKind kind, QString kindName);

private:
    QString m_kindName;
};

class TBytesField : public TBinaryField {
public:
    explicit TBytesField(int size) : TBytesField(FieldKind::Bytes, QStringLiteral("Bytes"), size) {}

    int Size() const { return m_size; }

protected:
    TBytesField(FieldKind kind, QString kindName, int size) : TBinaryField(kind, std::move(kindName)), m_size(size) {}

private:
    int m_size;
};

class TVarBytesField : public TBytesField {
public:
    explicit TVarBytesField(int size) : TBytesField(FieldKind::VarBytes, QStringLiteral("VarBytes"), size) {}
};

// A large object of any subtype; the subtype's name is the cell text. The
// engine's binary subtypes without a name of their own count as Blob.
class TBlobField : public TBinaryField {
public:
    explicit TBlobField(FieldKind kind = FieldKind::Blob);

    static QString SubtypeName(FieldKind kind);

protected:
    TBlobField(FieldKind kind, QString kindName) : TBinaryField(kind, std::move(kindName)) {}
};

class TMemoField : public TBlobField {
public:
    TMemoField() : TBlobField(FieldKind::Memo, QStringLiteral("Memo")) {}
};

class TGraphicField : public TBlobField {
public:
    TGraphicField() : TBlobField(FieldKind::Graphic, QStringLiteral("Graphic")) {}
};
