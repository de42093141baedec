#include "engine/sqltext/statementcount.h"

#include "engine/sqltext/sqlscan.h"

#include <QByteArrayView>
#include <utility>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The code of one statement, token by token, tracking the bodies that may
// hold semicolons of their own.
class StatementReader {
public:
    // A word of code (upper-cased); prev and next: the code bytes just
    // before and after it ('\0' at either end of the text); nextWord: the
    // word of code after it, upper-cased (empty when something else follows).
    void word(const QByteArray& upper, char prev, char next, const QByteArray& nextWord)
    {
        const QByteArray before = std::exchange(m_lastWord, upper);
        ++m_words;
        if (m_words == 1) {
            m_create = upper == "CREATE";
            return;
        }
        if (!m_create)
            return;
        if (m_depth == 0 && (upper == "TRIGGER" || upper == "FUNCTION" || upper == "PROCEDURE" || upper == "EVENT"))
            m_routine = true;
        if (!m_routine)
            return;
        if (m_endPending) {
            m_endPending = false;
            // END IF, END LOOP, ... close blocks that were never counted as opened.
            if (upper == "IF" || upper == "LOOP" || upper == "WHILE" || upper == "REPEAT" || upper == "FOR")
                return;
            --m_depth;
            if (upper == "CASE")
                return;   // END CASE closes its own CASE
        }
        if (upper == "BEGIN" && opensBody(before, prev, next, nextWord))
            ++m_depth;
        else if (upper == "CASE" && m_depth > 0)
            ++m_depth;
        else if (upper == "END" && m_depth > 0)
            m_endPending = true;
    }

    // A semicolon in code: whether it ends the statement.
    bool semicolonEnds()
    {
        if (m_endPending) {
            m_endPending = false;
            --m_depth;
        }
        return m_depth <= 0;
    }

    void reset() { *this = StatementReader(); }

private:
    // Whether a BEGIN opens a body rather than being a name (f(begin int),
    // SET search_path TO begin, RETURNS begin, t.begin): a body's BEGIN
    // follows a word that ends a routine's or trigger's head, a closing
    // parenthesis, a string, a label's colon or a semicolon, and is followed
    // by ATOMIC or a statement. Taking a body for a name only counts one
    // statement more, and the text is refused; the other way round would
    // hide a statement, so a BEGIN anywhere else opens nothing.
    static bool opensBody(const QByteArray& before, char prev, char next, const QByteArray& nextWord)
    {
        static const QList<QByteArray> heads = {
            "TO", "AS", "RETURNS", "SETOF", "FROM", "JOIN", "INTO", "ON", "OF", "TABLE", "TYPE", "SCHEMA", "IS",
            "BY", "AND", "OR", "NOT", "IN", "SELECT", "WHERE", "SET", "DEFAULT", "SUPPORT", "TRIGGER", "FUNCTION",
            "PROCEDURE", "EVENT", "LANGUAGE", "OWNER", "EXECUTE", "TRANSFORM", "FOR", "CREATE", "REPLACE", "DEFINER"};
        static const QList<QByteArray> statements = {
            "ATOMIC", "NOT", "END", "SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE", "MERGE", "WITH", "VALUES",
            "SET", "DECLARE", "IF", "CASE", "WHILE", "LOOP", "REPEAT", "FOR", "CALL", "RETURN", "BEGIN", "RAISE",
            "SIGNAL", "RESIGNAL", "LEAVE", "ITERATE", "OPEN", "FETCH", "CLOSE", "START", "COMMIT", "ROLLBACK",
            "SAVEPOINT", "RELEASE", "PREPARE", "EXECUTE", "DEALLOCATE", "GET", "CREATE", "DROP", "ALTER",
            "TRUNCATE", "LOCK", "UNLOCK", "GRANT", "REVOKE", "DO", "SHOW", "ANALYZE", "TABLE"};
        const bool afterWord = isWordByte(prev);
        if (!afterWord && !QByteArrayView(")':;\"`]").contains(prev))
            return false;
        if (afterWord && heads.contains(before))
            return false;
        return next != '\0' && isWordByte(next) && statements.contains(nextWord);
    }

    QByteArray m_lastWord;
    int m_words = 0;
    bool m_create = false;
    bool m_routine = false;
    bool m_endPending = false;   // END seen: closes a block unless IF, LOOP, ... follows
    int m_depth = 0;
};

// The code byte before i, past blanks ('\0' at the start); comments are not
// looked behind, which only makes a name look like a body's BEGIN less often.
char codeBefore(const QByteArray& text, qsizetype i)
{
    while (i > 0 && isBlank(text[i - 1]))
        --i;
    return i > 0 ? text[i - 1] : '\0';
}

// Where the code after i begins, past blanks and comments (the end when none does).
qsizetype codeAt(const QByteArray& text, qsizetype i, const Dialect& dialect)
{
    while (i < text.size()) {
        const Stretch stretch = stretchAt(text, i, dialect);
        if (stretch.kind == Stretch::Kind::Comment)
            i = stretch.end;
        else if (isBlank(text[i]))
            ++i;
        else
            return i;
    }
    return text.size();
}

// The word of code at i, upper-cased; empty when none starts there.
QByteArray wordAt(const QByteArray& text, qsizetype i, const Dialect& dialect)
{
    qsizetype end = i;
    while (end < text.size() && isWordByte(text[end]) && stretchAt(text, end, dialect).kind == Stretch::Kind::None)
        ++end;
    return text.mid(i, end - i).toUpper();
}

QList<qsizetype> startsIn(const QByteArray& text, const Dialect& dialect)
{
    QList<qsizetype> starts;
    StatementReader reader;
    bool inStatement = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const Stretch stretch = stretchAt(text, i, dialect);
        if (stretch.kind == Stretch::Kind::Comment) {
            i = stretch.end;
            continue;
        }
        const char c = text[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c == ';' && stretch.kind == Stretch::Kind::None) {
            if (inStatement && reader.semicolonEnds()) {
                inStatement = false;
                reader.reset();
            }
            ++i;
            continue;
        }
        if (!inStatement) {
            inStatement = true;
            starts << i;
        }
        if (stretch.kind != Stretch::Kind::None) {
            i = stretch.end;
            continue;
        }
        if (isWordByte(c) && c != '$') {
            qsizetype end = i;
            while (end < n && isWordByte(text[end]) && stretchAt(text, end, dialect).kind == Stretch::Kind::None)
                ++end;
            const qsizetype after = codeAt(text, end, dialect);
            reader.word(text.mid(i, end - i).toUpper(), codeBefore(text, i), after < n ? text[after] : '\0',
                        wordAt(text, after, dialect));
            i = end;
            continue;
        }
        ++i;
    }
    return starts;
}

}  // namespace

QList<qsizetype> statementStarts(const QByteArray& text, const Dialect& dialect)
{
    if (dialect.family != Dialect::Family::Unknown)
        return startsIn(text, dialect);
    QList<qsizetype> most;
    for (const Dialect& known : knownDialects()) {
        QList<qsizetype> starts = startsIn(text, known);
        if (starts.size() > most.size())
            most = std::move(starts);
    }
    return most;
}

qsizetype statementCount(const QByteArray& text, const Dialect& dialect)
{
    return statementStarts(text, dialect).size();
}
