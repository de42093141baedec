// Carries a dataset to data-aware controls. The controls listen to the data
// source, so a dataset can be swapped without telling them.
#pragma once

#include "core/dataset.h"

#include <QObject>
#include <QPointer>

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner);

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return m_enabled; }

    // Whether the dataset is there, enabled and open.
    bool Active() const;

signals:
    void stateChanged();
    void dataChanged();

private:
    QPointer<TDataSet> m_dataSet;
    bool m_enabled = true;
};
