// The Connector/C functions the program calls (VELMORA_LIBRARY_FUNCTION).
#include "engine/mariadb/library.h"

#include <mysql.h>

EngineLibrary* MariadbConnector::make()
{
    return new EngineLibrary(QByteArrayLiteral("libmariadb.so.3"));
}

#define VELMORA_MARIA(result, name, parameters, arguments) \
    VELMORA_LIBRARY_FUNCTION(mariadblibrary::table(), result STDCALL, name, parameters, arguments)

extern "C" {

// Connections
VELMORA_MARIA(MYSQL*, mysql_init, (MYSQL* mysql), (mysql))
VELMORA_MARIA(int, mysql_options, (MYSQL* mysql, enum mysql_option option, const void* arg), (mysql, option, arg))
VELMORA_MARIA(void, mysql_close, (MYSQL* sock), (sock))
VELMORA_MARIA(int, mariadb_cancel, (MYSQL* mysql), (mysql))
VELMORA_MARIA(int, mysql_real_connect_start,
              (MYSQL** ret, MYSQL* mysql, const char* host, const char* user, const char* passwd, const char* db,
               unsigned int port, const char* unix_socket, unsigned long clientflag),
              (ret, mysql, host, user, passwd, db, port, unix_socket, clientflag))
VELMORA_MARIA(int, mysql_real_connect_cont, (MYSQL** ret, MYSQL* mysql, int status), (ret, mysql, status))
VELMORA_MARIA(my_socket, mysql_get_socket, (MYSQL* mysql), (mysql))
VELMORA_MARIA(const char*, mysql_character_set_name, (MYSQL* mysql), (mysql))
VELMORA_MARIA(int, mysql_set_character_set_start, (int* ret, MYSQL* mysql, const char* csname), (ret, mysql, csname))
VELMORA_MARIA(int, mysql_set_character_set_cont, (int* ret, MYSQL* mysql, int status), (ret, mysql, status))
VELMORA_MARIA(unsigned int, mysql_get_timeout_value_ms, (const MYSQL* mysql), (mysql))
VELMORA_MARIA(unsigned long, mysql_thread_id, (MYSQL* mysql), (mysql))
VELMORA_MARIA(const char*, mysql_get_ssl_cipher, (MYSQL* mysql), (mysql))
VELMORA_MARIA(unsigned int, mysql_errno, (MYSQL* mysql), (mysql))
VELMORA_MARIA(const char*, mysql_error, (MYSQL* mysql), (mysql))
VELMORA_MARIA(const char*, mysql_sqlstate, (MYSQL* mysql), (mysql))
VELMORA_MARIA(MARIADB_CHARSET_INFO*, mariadb_get_charset_by_nr, (unsigned int csnr), (csnr))

// Statements: prepared only to be checked and described, carried out as text
VELMORA_MARIA(MYSQL_STMT*, mysql_stmt_init, (MYSQL* mysql), (mysql))
VELMORA_MARIA(int, mysql_stmt_prepare_start, (int* ret, MYSQL_STMT* stmt, const char* query, unsigned long length),
              (ret, stmt, query, length))
VELMORA_MARIA(int, mysql_stmt_prepare_cont, (int* ret, MYSQL_STMT* stmt, int status), (ret, stmt, status))
VELMORA_MARIA(int, mysql_stmt_close_start, (my_bool* ret, MYSQL_STMT* stmt), (ret, stmt))
VELMORA_MARIA(int, mysql_stmt_close_cont, (my_bool* ret, MYSQL_STMT* stmt, int status), (ret, stmt, status))
VELMORA_MARIA(unsigned int, mysql_stmt_field_count, (MYSQL_STMT* stmt), (stmt))
VELMORA_MARIA(unsigned int, mysql_stmt_errno, (MYSQL_STMT* stmt), (stmt))
VELMORA_MARIA(const char*, mysql_stmt_error, (MYSQL_STMT* stmt), (stmt))
VELMORA_MARIA(const char*, mysql_stmt_sqlstate, (MYSQL_STMT* stmt), (stmt))
VELMORA_MARIA(int, mysql_real_query_start, (int* ret, MYSQL* mysql, const char* q, unsigned long length),
              (ret, mysql, q, length))
VELMORA_MARIA(int, mysql_real_query_cont, (int* ret, MYSQL* mysql, int status), (ret, mysql, status))
VELMORA_MARIA(unsigned int, mysql_field_count, (MYSQL* mysql), (mysql))
VELMORA_MARIA(my_bool, mysql_more_results, (MYSQL* mysql), (mysql))
VELMORA_MARIA(int, mysql_next_result_start, (int* ret, MYSQL* mysql), (ret, mysql))
VELMORA_MARIA(int, mysql_next_result_cont, (int* ret, MYSQL* mysql, int status), (ret, mysql, status))

// Results, read row by row as they come
VELMORA_MARIA(MYSQL_RES*, mysql_use_result, (MYSQL* mysql), (mysql))
VELMORA_MARIA(unsigned int, mysql_num_fields, (MYSQL_RES* res), (res))
VELMORA_MARIA(MYSQL_FIELD*, mysql_fetch_fields, (MYSQL_RES* res), (res))
VELMORA_MARIA(unsigned long*, mysql_fetch_lengths, (MYSQL_RES* res), (res))
VELMORA_MARIA(int, mysql_fetch_row_start, (MYSQL_ROW* ret, MYSQL_RES* result), (ret, result))
VELMORA_MARIA(int, mysql_fetch_row_cont, (MYSQL_ROW* ret, MYSQL_RES* result, int status), (ret, result, status))
VELMORA_MARIA(int, mysql_free_result_start, (MYSQL_RES* result), (result))
VELMORA_MARIA(void, mysql_free_result, (MYSQL_RES* result), (result))
VELMORA_MARIA(int, mysql_free_result_cont, (MYSQL_RES* result, int status), (result, status))

// Variadic in the library: called as such, with the one argument the program
// passes.
static const std::size_t mysql_get_optionvIndex = mariadblibrary::table().addFunction("mysql_get_optionv");
int mysql_get_optionv(MYSQL* mysql, enum mysql_option option, void* arg, ...)
{
    using Function = int (*)(MYSQL*, enum mysql_option, void*, ...);
    return reinterpret_cast<Function>(mariadblibrary::table().function(mysql_get_optionvIndex))(mysql, option, arg);
}

}  // extern "C"
