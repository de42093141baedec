// The driver manager's and the drivers' failures as the program's engine
// failures. Every diagnostic record of a failed call is kept: its SQLSTATE
// (packed into the code as every engine packs it), the driver's native code
// and its text.
#pragma once

#include "engine/engineerror.h"

#include <sql.h>

#include <QString>
#include <vector>

struct OdbcDiagnostic {
    QString sqlState;   // five characters
    qint32 nativeCode = 0;
    QString text;
};

// Every diagnostic record on handle, in order; read on the thread that made
// the call, before any other call on that handle.
std::vector<OdbcDiagnostic> odbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// The failure: the first record's text, then for each record "SQLSTATE
// xxxxx, native code n" and its text, then context. Without a record, what
// failed.
EDBEngineError odbcError(const std::vector<OdbcDiagnostic>& records, const QString& failedCall,
                         const QString& context = {});

// Whether a record tells that the connection to the database is gone.
bool odbcConnectionLost(const std::vector<OdbcDiagnostic>& records);

// Whether the records say the statement was cancelled (HY008).
bool odbcCancelled(const std::vector<OdbcDiagnostic>& records);

// A stop answered by the driver: its records of the cancel.
EStopped odbcStopped(const std::vector<OdbcDiagnostic>& records);

// A stop the driver did not answer in time: its call was left to end on its
// own and the connection given up.
EStopped odbcStoppedUnanswered();

// A call on a connection given up after such a stop.
EDBEngineError odbcConnectionClosed();

// A statement refused before the driver sees it.
EDBEngineError odbcRefusal(const char* sqlState, const QString& what, const QString& detail);
