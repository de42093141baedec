#include "query.h"

TQuery::TQuery(QObject* owner) : TDataSet(owner) {}

TQuery::~TQuery() = default;

void TQuery::SetSQL(const QList<QByteArray>& lines)
{
    Close();
    m_sql = lines;
}

void TQuery::Open() {}

void TQuery::Close() {}
