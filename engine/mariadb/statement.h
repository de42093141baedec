// One statement on a MariaDB or MySQL server, checked by the server as it was
// prepared. Executing it sends its text (the text protocol, whose values are
// the server's exact text): a statement with result columns streams its rows
// into a MariaCursor as the window needs them; a statement whose answers are
// not known ahead (CALL) is read to its end and refused when it gave more
// than one result; a statement without result columns runs and gives no
// cursor.
#pragma once

#include "engine/engine.h"

#include <QByteArray>
#include <memory>

class MariaLink;

class MariaStatement : public Statement {
public:
    // preparedColumns: the result columns the server described, -1 when it
    // could not describe the statement (one it does not prepare).
    MariaStatement(std::shared_ptr<MariaLink> link, QByteArray utf8Text, int preparedColumns);

    std::unique_ptr<Cursor> execute() override;

private:
    std::shared_ptr<MariaLink> m_link;
    QByteArray m_text;
    int m_preparedColumns;
};
