// The rows of a query held in a scrollable cursor on the server. Each request
// fetches only the rows asked for, by position; the last rows are fetched
// from the end without the rest crossing the network. The cursor's
// transaction (when the cursor began it) ends as the cursor closes.
#pragma once

#include "engine.h"
#include "engineerror.h"
#include "pgcolumns.h"
#include "pglink.h"

#include <libpq-fe.h>
#include <optional>

class PgScrollCursor : public Cursor {
public:
    PgScrollCursor(std::shared_ptr<PgLink> link, QByteArray name, const std::vector<PgColumn>& columns,
                   qint64 moneyScale, bool ownTransaction);
    ~PgScrollCursor() override;

    const std::vector<ColumnInfo>& columns() override { return m_info; }
    int fetch(qint64 first, int count, std::vector<Row>& rows) override;
    qint64 fetchLast(int count, std::vector<Row>& rows) override;
    qint64 rowsReadFromEngine() const override { return m_rowsRead; }
    qint64 bytesHeld() const override { return qint64(sizeof(*this)); }

private:
    // Sends the commands and returns each one's result; a failure is kept, so
    // that every later request reports it again: after a failure the server
    // has ended the cursor's transaction, or the connection is gone.
    std::vector<PgResult> run(const QByteArray& commands);
    void append(const PGresult* result, bool backward, std::vector<Row>& rows);

    std::shared_ptr<PgLink> m_link;
    QByteArray m_name;
    std::vector<PgColumn> m_columns;
    std::vector<ColumnInfo> m_info;
    qint64 m_moneyScale;
    bool m_ownTransaction;
    qint64 m_position = 0;   // the row the server's cursor is on (1-based, 0 before the first); -1 unknown
    qint64 m_rowCount = -1;  // once the end has been seen
    qint64 m_rowsRead = 0;
    std::optional<EDBEngineError> m_failure;
};
