// The query dataset: the statement as 8-bit lines, the text sent to the engine,
// its parameter markers, and, while open, the result's fields and row window.
#pragma once

#include "platform/dataset.h"

#include <QByteArray>
#include <QList>

class TQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TQuery(QObject* owner);
    ~TQuery() override;

    // A change of SQL closes the query and rebuilds the text sent and Params.
    const QList<QByteArray>& SQL() const { return m_sql; }
    void SetSQL(const QList<QByteArray>& lines);
    void ClearSQL() { SetSQL({}); }

    void Open();
    void Close();

    bool Active() const override { return false; }
    int FieldCount() const override { return 0; }
    TField* Field(int) const override { return nullptr; }
    void SetWindowSize(int rows) override { m_windowSize = rows; }
    int WindowSize() const override { return m_windowSize; }
    int WindowRowCount() const override { return 0; }
    int CurrentWindowRow() const override { return 0; }
    QString CellText(int, int) const override { return {}; }
    void MoveBy(int) override {}
    void First() override {}
    void Last() override {}

private:
    QList<QByteArray> m_sql;
    int m_windowSize = 1;
};
