// The grid's copies: the current cell's whole value, and the whole result as
// tab-separated text under a title line, for a spreadsheet or a message.
// Both take values as the dataset holds them, not as the cells show them.
#include "dbgrid.h"

#include "datasource.h"
#include "gridtitlebar.h"
#include "platform/application/dispatch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void TDBGrid::copyCell()
{
    const TDataSet* dataSet = openDataSet();
    if (!dataSet || dataSet->WindowRowCount() == 0)
        return;
    Dispatch([&] {
        const QString value = dataSet->CellValue(dataSet->CurrentWindowRow(), m_col, m_copyLimit);
        QGuiApplication::clipboard()->setText(value);
    });
}

// Reading the whole result is work the user can stop with Esc; a stopped or
// refused copy leaves the clipboard as it was.
void TDBGrid::copyResult()
{
    TDataSet* dataSet = openDataSet();
    if (!dataSet)
        return;
    QList<int> fields;   // in the order shown
    for (int column = 0; column < ColumnCount(); ++column)
        if (m_titleBar->logicalIndex(column) < m_fields.size())
            fields << m_titleBar->logicalIndex(column);
    hideEditor();
    Dispatch([&] {
        std::optional<QByteArray> text = dataSet->ResultText(fields, m_copyLimit);
        if (!text)
            return;
        auto* data = new QMimeData;
        data->setText(QString::fromUtf8(*text));
        data->setData(QStringLiteral("text/tab-separated-values"), *text);
        QGuiApplication::clipboard()->setMimeData(data);
    });
    updateScrollBars();
    viewport()->update();
}
