// The connection's client encoding: the server sends its text (cells, column
// names, messages) in it and reads the statement's text in it, while the
// program's own text is Unicode (UTF-8 in the fields). The server names it in
// its client_encoding parameter; UTF8 needs no conversion.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <libpq-fe.h>
#include <memory>
#include <optional>

class PgEncoding {
public:
    // serverName: the encoding as the server names it ("LATIN1", "WIN1251").
    explicit PgEncoding(const QByteArray& serverName);

    const QByteArray& name() const { return m_name; }
    bool isUtf8() const { return m_name == "UTF8"; }
    // Whether the program can read and write text in it: UTF8 and the
    // encodings of Qt's converters. SQL_ASCII is not one: the server then
    // sends stored bytes as they are, which tell nothing of their characters.
    bool known() const { return isUtf8() || m_decoder.isValid(); }

    QByteArray toUtf8(const char* text, qsizetype length) const;
    QString toUnicode(const char* text) const;
    // The text in this encoding; nothing when it holds a character the
    // encoding has not.
    std::optional<QByteArray> fromUnicode(const QString& text) const;

private:
    QByteArray m_name;
    // Stateless converters, so that each text is converted on its own.
    mutable QStringDecoder m_decoder;
    mutable QStringEncoder m_encoder;
};

// The client encoding of connection as the server last told it; UTF8 when it
// has told none.
std::shared_ptr<const PgEncoding> pgClientEncoding(PGconn* connection);
