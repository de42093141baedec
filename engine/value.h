// One cell of a result row as the engine delivers it, and a row of them.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

struct Value {
    enum class Type { Null, Integer, Real, Text, Blob };

    Type type = Type::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;   // Text: UTF-8 as the database holds it; Blob: the bytes

    bool isNull() const { return type == Type::Null; }

    static Value null() { return {}; }
    static Value fromInteger(qint64 v) { return {Type::Integer, v, 0, {}}; }
    static Value fromReal(double v) { return {Type::Real, 0, v, {}}; }
    static Value fromText(QByteArray utf8) { return {Type::Text, 0, 0, std::move(utf8)}; }
    static Value fromBlob(QByteArray data) { return {Type::Blob, 0, 0, std::move(data)}; }

    friend bool operator==(const Value&, const Value&) = default;
};

using Row = std::vector<Value>;
