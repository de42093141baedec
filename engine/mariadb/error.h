// MariaDB's failures as the program's engine failures: the one place where
// the driver turns the server's and the library's reports into
// EDBEngineError. The code is the error number (1064, 2013...); the server's
// text comes first, then "Error 1064 (SQLSTATE 42000)".
#pragma once

#include "engine/engineerror.h"

#include <QString>

struct st_mysql;
struct st_mysql_stmt;

// The numbers the driver acts on.
inline constexpr int kMariaAccessDenied = 1045;        // ER_ACCESS_DENIED_ERROR
inline constexpr int kMariaQueryInterrupted = 1317;    // ER_QUERY_INTERRUPTED
inline constexpr int kMariaUnsupportedPrepare = 1295;  // ER_UNSUPPORTED_PS
inline constexpr int kMariaUnknownTimeZone = 1298;     // ER_UNKNOWN_TIME_ZONE
inline constexpr int kMariaTlsFailure = 2026;          // CR_SSL_CONNECTION_ERROR
inline constexpr int kMariaServerGone = 2006;          // CR_SERVER_GONE_ERROR
inline constexpr int kMariaServerLost = 2013;          // CR_SERVER_LOST

// The failure the connection reports for its last call.
EDBEngineError mariaError(st_mysql* connection);
EDBEngineError mariaStatementError(st_mysql_stmt* statement);

// Where a syntax error lies in the statement utf8Sent, from the server's text
// for it ("... near 'rest of the text' at line N"): the character where the
// rest begins, or where line N begins when the rest cannot be found there.
TextPlace mariaSyntaxPlace(const QString& serverText, const QByteArray& utf8Sent);

// A failure of number and SQLSTATE with the server's or the library's text.
EDBEngineError mariaFailure(int number, const char* sqlState, const QString& text, const QString& context = {});

// A connection that could not be made, with the alias it was for.
EDBEngineError mariaConnectError(st_mysql* connection, const QString& alias);

// A server that did not encrypt the connection a data source asked TLS for
// (ForceTLS = 1): the connection was closed unused.
EDBEngineError mariaNotEncrypted(const QString& alias);

// A statement the driver refuses before the server would run it.
EDBEngineError mariaRefusal(const char* sqlState, const QString& what, const QString& detail);

// The user's stop: answered by the server (its own text, as error), or by
// the driver itself (before anything was sent, or between rows).
EStopped mariaStopped(st_mysql* connection);
EStopped mariaStoppedByDriver();

// A connect the user stopped: no session was made, nothing ran, and the next
// statement on the alias connects anew. Its code is SQLSTATE 08001's, the
// client's "unable to establish the connection", never a query's.
EStopped mariaConnectStopped(const QString& alias);

// A stop the server did not answer in time: the connection was let go.
EStopped mariaStoppedUnanswered();

// Whether the failure means the connection is gone (the server closed it, the
// network failed).
bool mariaConnectionLost(int number);
