// Cell texts of every field kind from any value of any storage class: never a
// failure, and a non-null value never shows as an empty cell unless the value
// itself is empty.
#include "query/fields/resultfield.h"

#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 3)
        return 0;
    ColumnInfo column;
    column.name = QStringLiteral("c");
    column.kind = static_cast<FieldKind>(data[0] % kFieldKindCount);
    column.size = data[1] % 8 == 0 ? 0 : data[1];
    column.precision = data[1] % 20;
    column.scale = data[2] % 20;
    const std::unique_ptr<ResultField> field = CreateField(column);
    if (!field) {
        check(column.kind == FieldKind::Unknown);
        return 0;
    }

    const unsigned char type = data[2] % 5;
    data += 3;
    size -= 3;
    Value value;
    switch (type) {
    case 0:
        value = Value::null();
        break;
    case 1: {
        qint64 v = 0;
        std::memcpy(&v, data, std::min(size, sizeof v));
        value = Value::fromInteger(v);
        break;
    }
    case 2: {
        double v = 0;
        std::memcpy(&v, data, std::min(size, sizeof v));
        value = Value::fromReal(v);
        break;
    }
    case 3:
        value = Value::fromText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        break;
    default:
        value = Value::fromBlob(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        break;
    }

    const QString text = field->Text(value);
    field->NullText();
    const QString stored = ResultField::StoredText(value);
    if (value.isNull())
        return 0;
    const bool emptyValue = (value.type == Value::Type::Text || value.type == Value::Type::Blob) && value.bytes.isEmpty();
    if (!emptyValue) {
        check(!text.isEmpty());
        check(!stored.isEmpty());
    }
    return 0;
}
