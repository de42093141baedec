// The snippet menu, the one table of it: groups and entries in menu order.
// GROUP(item, caption, access letter) opens a group of the top level;
// ENTRY(group, item, caption, inserted text, access letter) is one entry of it.
// An access letter of 0 means none. The list is split where the main window's
// declaration order puts other components between the groups.
#pragma once

// Expands to one GROUP or ENTRY call per row, with nothing between the calls, so the macros passed
// in must bring any semicolon or comma they need. The list ends by opening N2, whose entries are
// the first rows of the other list: expand this one first where a group must exist before its
// entries. Within a group an access letter is used once, and it need not be the first letter of
// the caption: ADD takes 'A', so ALTER TABLE has 'L', and DROP TABLE takes 'D', which leaves 'R'
// for DROP. CREATE INDEX inserts more than its caption shows.
#define VELMORA_SNIPPETS_TABLE_GROUP(GROUP, ENTRY)                                 \
    GROUP(N1, "Работа с таблицей", 0)                                              \
    ENTRY(N1, CREATETABLE1, "CREATE TABLE", "CREATE TABLE ();", 'C')               \
    ENTRY(N1, DROPTABLE1, "DROP TABLE", "DROP TABLE", 'D')                         \
    ENTRY(N1, ALTERTABLE1, "ALTER TABLE", "ALTER TABLE", 'L')                      \
    ENTRY(N1, ADD1, "ADD", "ADD", 'A')                                             \
    ENTRY(N1, DROP1, "DROP", "DROP", 'R')                                          \
    ENTRY(N1, CREATEINDEX1, "CREATE INDEX", "CREATE INDEX ON();", 'E')             \
    ENTRY(N1, DROPINDEX1, "DROP INDEX", "DROP INDEX", 'O')                         \
    GROUP(N2, "Отбор данных из таблиц", 0)

// Begins with entries of N2, which the first list opened, so on its own it names a group it does
// not declare. Symbols have access letter 0; the word entries each have one that is unique in
// their own group only: 'D' serves DISTINCT in N2 and DELETE FROM in N15. Item names must differ
// over both lists if they share a scope, so the second COUNT is COUNT2. A new row needs a
// backslash as its last character unless it ends the list. A line comment between rows would
// swallow those after it, as lines are joined before comments go.
#define VELMORA_SNIPPETS_OTHER_GROUPS(GROUP, ENTRY)                                \
    ENTRY(N2, SELECT1, "SELECT", "SELECT", 'S')                                    \
    ENTRY(N2, DISTINCT1, "DISTINCT", "DISTINCT", 'D')                              \
    ENTRY(N2, FROM1, "FROM", "FROM", 'F')                                          \
    ENTRY(N2, WHERE1, "WHERE", "WHERE", 'W')                                       \
    ENTRY(N2, ORDERBY1, "ORDER BY", "ORDER BY", 'O')                               \
    ENTRY(N2, GROUPBY1, "GROUP BY", "GROUP BY", 'G')                               \
    ENTRY(N2, HAVING1, "HAVING", "HAVING", 'H')                                    \
    ENTRY(N2, UNION1, "UNION", "UNION", 'U')                                       \
    ENTRY(N2, DESC1, "DESC", "DESC", 'E')                                          \
    GROUP(N3, "Условия отбора записей", 0)                                         \
    ENTRY(N3, N4, "=", "=", 0)                                                     \
    ENTRY(N3, N5, ">", ">", 0)                                                     \
    ENTRY(N3, N6, "<", "<", 0)                                                     \
    ENTRY(N3, N7, ">=", ">=", 0)                                                   \
    ENTRY(N3, N8, "<=", "<=", 0)                                                   \
    ENTRY(N3, N9, "<>", "<>", 0)                                                   \
    ENTRY(N3, N10, "!=", "!=", 0)                                                  \
    ENTRY(N3, N11, "!>", "!>", 0)                                                  \
    ENTRY(N3, N12, "!<", "!<", 0)                                                  \
    ENTRY(N3, LIKE1, "LIKE", "LIKE", 'L')                                          \
    ENTRY(N3, ISNULL1, "IS NULL", "IS NULL", 'I')                                  \
    ENTRY(N3, IN1, "IN", "IN", 'N')                                                \
    ENTRY(N3, BETWEEN1, "BETWEEN", "BETWEEN", 'B')                                 \
    ENTRY(N3, N13, "%", "%", 0)                                                    \
    ENTRY(N3, N14, "_", "_", 0)                                                    \
    ENTRY(N3, AND1, "AND", "AND", 'A')                                             \
    ENTRY(N3, OR1, "OR ", "OR", 'O')                                               \
    ENTRY(N3, NOT1, "NOT", "NOT", 'T')                                             \
    GROUP(N15, "Редактирование записей", 0)                                        \
    ENTRY(N15, UPDATESET1, "UPDATE SET", "UPDATE SET", 'U')                        \
    ENTRY(N15, INSERTINTOVALUES1, "INSERT INTO VALUES", "INSERT INTO VALUES", 'I')  \
    ENTRY(N15, INSERTINTOSELECT1, "INSERT INTO SELECT", "INSERT INTO SELECT", 'N')  \
    ENTRY(N15, DELETEFROM1, "DELETE FROM", "DELETE FROM", 'D')                     \
    GROUP(SQL1, "Функции языка SQL", 'S')                                          \
    ENTRY(SQL1, AVG1, "AVG()", "AVG()", 'A')                                       \
    ENTRY(SQL1, MAX1, "MAX()", "MAX()", 'M')                                       \
    ENTRY(SQL1, MIN1, "MIN()", "MIN()", 'I')                                       \
    ENTRY(SQL1, SUM1, "SUM()", "SUM()", 'S')                                       \
    ENTRY(SQL1, COUNT1, "COUNT()", "COUNT()", 'O')                                 \
    ENTRY(SQL1, COUNT2, "COUNT(*)", "COUNT(*)", 'U')                               \
    ENTRY(SQL1, UPPER1, "UPPER()", "UPPER()", 'P')                                 \
    ENTRY(SQL1, LOWER1, "LOWER()", "LOWER()", 'L')                                 \
    ENTRY(SQL1, RIM1, "TRIM()", "TRIM()", 'T')                                     \
    ENTRY(SQL1, SUBSTRING1, "SUBSTRING(FROM TO )", "SUBSTRING(FROM TO )", 'B')     \
    ENTRY(SQL1, CASTAS1, "CAST( AS )", "CAST( AS )", 'C')                          \
    ENTRY(SQL1, EXTRACTFROM1, "EXTRACT( FROM )", "EXTRACT( FROM )", 'E')
