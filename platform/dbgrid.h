// A grid that shows the row window of the dataset behind its data source: a
// title row, an indicator column with the row mark, and one line per row.
#pragma once

#include <QAbstractScrollArea>

class TDataSource;

class TDBGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent);

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* source);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TDataSource* m_dataSource = nullptr;
};
