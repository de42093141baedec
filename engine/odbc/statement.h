// One statement on an ODBC data source. Executing it allocates a statement
// handle for a forward-only, read-only cursor and carries the text out
// (SQLExecDirectW); a result with columns is read by an OdbcCursor, a
// statement without result columns has run to its end and gives none.
#pragma once

#include "engine/engine.h"

#include <QString>

class OdbcLink;

class OdbcStatement : public Statement {
public:
    OdbcStatement(std::shared_ptr<OdbcLink> link, QString text);

    std::unique_ptr<Cursor> execute() override;

private:
    std::shared_ptr<OdbcLink> m_link;
    QString m_text;
};
