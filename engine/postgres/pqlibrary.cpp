// The libpq functions the program calls (VELMORA_LIBRARY_FUNCTION).
#include "engine/postgres/pqlibrary.h"

#include <libpq-fe.h>

EngineLibrary* Libpq::make()
{
    return new EngineLibrary(QByteArrayLiteral("libpq.so.5"));
}

#define VELMORA_PQ(result, name, parameters, arguments) \
    VELMORA_LIBRARY_FUNCTION(pqlibrary::table(), result, name, parameters, arguments)

extern "C" {

// Connections (the blocking connect and PQexec for the tests' and the
// benchmark's own connections)
VELMORA_PQ(PGconn*, PQconnectdbParams, (const char* const* keywords, const char* const* values, int expand),
           (keywords, values, expand))
VELMORA_PQ(PGconn*, PQconnectStartParams, (const char* const* keywords, const char* const* values, int expand),
           (keywords, values, expand))
VELMORA_PQ(PostgresPollingStatusType, PQconnectPoll, (PGconn* conn), (conn))
VELMORA_PQ(PQconninfoOption*, PQconninfo, (PGconn* conn), (conn))
VELMORA_PQ(void, PQconninfoFree, (PQconninfoOption* connOptions), (connOptions))
VELMORA_PQ(int, PQsetnonblocking, (PGconn* conn, int arg), (conn, arg))
VELMORA_PQ(void, PQfinish, (PGconn* conn), (conn))
VELMORA_PQ(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
VELMORA_PQ(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))
VELMORA_PQ(char*, PQerrorMessage, (const PGconn* conn), (conn))
VELMORA_PQ(char*, PQuser, (const PGconn* conn), (conn))
VELMORA_PQ(char*, PQdb, (const PGconn* conn), (conn))
VELMORA_PQ(char*, PQhost, (const PGconn* conn), (conn))
VELMORA_PQ(char*, PQport, (const PGconn* conn), (conn))
VELMORA_PQ(const char*, PQparameterStatus, (const PGconn* conn, const char* paramName), (conn, paramName))
VELMORA_PQ(int, PQlibVersion, (void), ())
VELMORA_PQ(int, PQsocket, (const PGconn* conn), (conn))
VELMORA_PQ(int, PQserverVersion, (const PGconn* conn), (conn))
VELMORA_PQ(int, PQbackendPID, (const PGconn* conn), (conn))
VELMORA_PQ(int, PQconnectionNeedsPassword, (const PGconn* conn), (conn))
VELMORA_PQ(int, PQconnectionUsedPassword, (const PGconn* conn), (conn))
VELMORA_PQ(PQnoticeProcessor, PQsetNoticeProcessor, (PGconn* conn, PQnoticeProcessor proc, void* arg),
           (conn, proc, arg))

// Statements
VELMORA_PQ(PGresult*, PQexec, (PGconn* conn, const char* query), (conn, query))
VELMORA_PQ(int, PQsendPrepare,
           (PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
           (conn, stmtName, query, nParams, paramTypes))
VELMORA_PQ(int, PQsendDescribePrepared, (PGconn* conn, const char* stmt), (conn, stmt))
VELMORA_PQ(int, PQsendQuery, (PGconn* conn, const char* query), (conn, query))
VELMORA_PQ(int, PQsendQueryParams,
           (PGconn* conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
            const int* paramLengths, const int* paramFormats, int resultFormat),
           (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
VELMORA_PQ(int, PQsetSingleRowMode, (PGconn* conn), (conn))
VELMORA_PQ(PGresult*, PQgetResult, (PGconn* conn), (conn))
VELMORA_PQ(int, PQconsumeInput, (PGconn* conn), (conn))
VELMORA_PQ(int, PQputCopyEnd, (PGconn* conn, const char* errormsg), (conn, errormsg))
VELMORA_PQ(int, PQgetCopyData, (PGconn* conn, char** buffer, int async), (conn, buffer, async))
VELMORA_PQ(int, PQisBusy, (PGconn* conn), (conn))
VELMORA_PQ(int, PQflush, (PGconn* conn), (conn))

// Cancel requests (PQcancel from a thread of its own)
VELMORA_PQ(PGcancel*, PQgetCancel, (PGconn* conn), (conn))
VELMORA_PQ(int, PQcancel, (PGcancel* cancel, char* errbuf, int errbufsize), (cancel, errbuf, errbufsize))
VELMORA_PQ(void, PQfreeCancel, (PGcancel* cancel), (cancel))

// Results
VELMORA_PQ(void, PQclear, (PGresult* res), (res))
VELMORA_PQ(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
VELMORA_PQ(char*, PQresultErrorMessage, (const PGresult* res), (res))
VELMORA_PQ(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
VELMORA_PQ(int, PQntuples, (const PGresult* res), (res))
VELMORA_PQ(int, PQnfields, (const PGresult* res), (res))
VELMORA_PQ(char*, PQcmdTuples, (PGresult* res), (res))
VELMORA_PQ(char*, PQcmdStatus, (PGresult* res), (res))
VELMORA_PQ(int, PQnparams, (const PGresult* res), (res))
VELMORA_PQ(char*, PQfname, (const PGresult* res, int field), (res, field))
VELMORA_PQ(Oid, PQftype, (const PGresult* res, int field), (res, field))
VELMORA_PQ(int, PQfmod, (const PGresult* res, int field), (res, field))
VELMORA_PQ(char*, PQgetvalue, (const PGresult* res, int row, int field), (res, row, field))
VELMORA_PQ(int, PQgetlength, (const PGresult* res, int row, int field), (res, row, field))
VELMORA_PQ(int, PQgetisnull, (const PGresult* res, int row, int field), (res, row, field))
VELMORA_PQ(unsigned char*, PQunescapeBytea, (const unsigned char* text, size_t* length), (text, length))
VELMORA_PQ(void, PQfreemem, (void* ptr), (ptr))

}  // extern "C"
