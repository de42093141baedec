#include "dataset.h"

#include "exception.h"

bool TField::IsValidChar(QChar) const
{
    return true;
}

QString TDataSet::CellValue(int windowRow, int field, qint64 limitBytes) const
{
    QString text = CellText(windowRow, field);
    if (text.toUtf8().size() > limitBytes)
        throw Exception(CopyRefusal(limitBytes));
    return text;
}

std::optional<QByteArray> TDataSet::ResultText(const QList<int>&, qint64)
{
    throw Exception(QStringLiteral("This result cannot be copied whole"));
}

QString CopyRefusal(qint64 limitBytes)
{
    constexpr qint64 kMegabyte = 1024 * 1024;
    const QString size = limitBytes % kMegabyte == 0 ? QStringLiteral("%1 MB").arg(limitBytes / kMegabyte)
                                                     : QStringLiteral("%1 bytes").arg(limitBytes);
    return QStringLiteral("Nothing was copied: the text would pass %1, more than the clipboard takes").arg(size);
}
