#include "resultfield.h"

#include "regionalsettings.h"

#include <cmath>

namespace {
constexpr qsizetype kShownBlobBytes = 1024;
}

QString ResultField::StoredText(const Value& value)
{
    switch (value.type) {
    case Value::Type::Null:
        return {};
    case Value::Type::Integer:
        return QString::number(value.integer);
    case Value::Type::Real:
        return GeneralNumberText(value.real);
    case Value::Type::Text:
        return QString::fromUtf8(value.bytes);
    case Value::Type::Blob: {
        const QByteArray hex = value.bytes.left(kShownBlobBytes).toHex().toUpper();
        QString text = QStringLiteral("X'") + QString::fromLatin1(hex) + u'\'';
        if (value.bytes.size() > kShownBlobBytes)
            text += QStringLiteral("...");
        return text;
    }
    }
    return {};
}

QString GeneralNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");  // also -0.0
    // printf's %g: plain while the exponent is from -4 to 14, else "1.5e-07".
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0) {
        const QChar sign = text.at(e + 1);
        QString digits = text.mid(e + 2);
        while (digits.size() > 1 && digits.startsWith(u'0'))
            digits.remove(0, 1);
        text = text.left(e) + u'E' + sign + digits;
    }
    const QString& separator = RegionalSettings::current().decimalSeparator;
    if (separator != QStringLiteral("."))
        text.replace(u'.', separator);
    return text;
}

std::vector<std::unique_ptr<ResultField>> CreateFields(const std::vector<ColumnInfo>& columns)
{
    std::vector<std::unique_ptr<ResultField>> fields;
    const auto used = [&fields](const QString& name) {
        for (const auto& field : fields)
            if (field->FieldName.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const ColumnInfo& column : columns) {
        std::unique_ptr<ResultField> field = CreateField(column);
        if (!field)
            continue;
        if (used(field->FieldName)) {
            QString name;
            for (int n = 1;; ++n) {
                name = QStringLiteral("%1_%2").arg(field->FieldName).arg(n);
                if (!used(name))
                    break;
            }
            field->FieldName = name;
        }
        fields.push_back(std::move(field));
    }
    return fields;
}
