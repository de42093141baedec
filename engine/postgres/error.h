// PostgreSQL's failures as the program's engine failures: the one place where
// the driver turns the server's and libpq's reports into EDBEngineError. The
// code is the SQLSTATE packed into an int (6 bits a character, as the server
// packs it); its five characters are shown as "SQLSTATE xxxxx".
#pragma once

#include "engine/engineerror.h"
#include "engine/sqltext/offsetmap.h"

#include <libpq-fe.h>

// The failure a result reports: the server's message, then "SQLSTATE xxxxx"
// with the server's detail, then its hint. A failure that libpq found itself
// (a lost connection) gives libpq's text, with 08006 when the connection is
// gone.
EDBEngineError pgError(const PGresult* result, PGconn* connection);

// The place a failed result names (pgError keeps it as the failure's
// ReportedPlace) as a character of the statement the driver was given
// (utf8Given): utf8Sent is the text sent, as UTF-8 whatever the client
// encoding (the server counts characters), and map takes its bytes back to
// utf8Given's.
TextPlace pgPlaceIn(const EnginePlace& reported, const QByteArray& utf8Sent, const OffsetMap& map,
                    const QByteArray& utf8Given);

// A connection that could not be made: libpq's text, which carries the
// server's when the server refused.
EDBEngineError pgConnectError(PGconn* connection, const QString& alias);
EDBEngineError pgConnectFailure(const QString& message, const QString& alias);

// A statement the driver refuses before the server would run it.
EDBEngineError pgRefusal(const char* sqlState, const QString& what, const QString& detail);

int pgSqlStateCode(const char* sqlState);

// The SQLSTATE of a failed result, packed; 0 when it names none.
int pgResultCode(const PGresult* result);

// A stop the server answered by cancelling the command: its own text for it
// with the rest of its failure.
EStopped pgStopped(const PGresult* result, PGconn* connection);

// A stop the driver answers itself: before a command was sent, while
// connecting, or a result whose rows it gave up.
EStopped pgStoppedByDriver();

// A stop the server did not answer in time: the connection has been let go,
// and the server ends what it was doing when it notices.
EStopped pgStoppedUnanswered();
// The same through a connection pooler, which may have held the statement
// back for want of a free server connection.
EStopped pgStoppedUnansweredThroughPooler();
// The user would not wait for the stop's answer (Esc again): the connection
// has been let go.
EStopped pgStoppedNotAwaited();

// A command on a connection that was let go after such a stop.
EDBEngineError pgConnectionClosed();
