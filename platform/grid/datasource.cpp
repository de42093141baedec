#include "datasource.h"

TDataSource::TDataSource(QObject* owner) : QObject(owner) {}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (m_dataSet) {
        connect(m_dataSet, &TDataSet::activeChanged, this, &TDataSource::stateChanged);
        connect(m_dataSet, &TDataSet::windowChanged, this, &TDataSource::dataChanged);
    }
    emit stateChanged();
}

bool TDataSource::Active() const
{
    return m_enabled && m_dataSet && m_dataSet->Active();
}
