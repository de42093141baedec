#include "engine/postgres/encoding.h"

#include <array>
#include <utility>

namespace {

// The server's names of its client encodings and the names of the same
// encodings in Qt's converters; one missing here is not read.
constexpr std::array<std::pair<const char*, const char*>, 35> kConverterNames{{
    {"LATIN1", "ISO-8859-1"},      {"LATIN2", "ISO-8859-2"},    {"LATIN3", "ISO-8859-3"},
    {"LATIN4", "ISO-8859-4"},      {"LATIN5", "ISO-8859-9"},    {"LATIN6", "ISO-8859-10"},
    {"LATIN7", "ISO-8859-13"},     {"LATIN8", "ISO-8859-14"},   {"LATIN9", "ISO-8859-15"},
    {"LATIN10", "ISO-8859-16"},    {"ISO_8859_5", "ISO-8859-5"}, {"ISO_8859_6", "ISO-8859-6"},
    {"ISO_8859_7", "ISO-8859-7"},  {"ISO_8859_8", "ISO-8859-8"}, {"WIN866", "IBM866"},
    {"WIN874", "windows-874"},     {"WIN1250", "windows-1250"}, {"WIN1251", "windows-1251"},
    {"WIN1252", "windows-1252"},   {"WIN1253", "windows-1253"}, {"WIN1254", "windows-1254"},
    {"WIN1255", "windows-1255"},   {"WIN1256", "windows-1256"}, {"WIN1257", "windows-1257"},
    {"WIN1258", "windows-1258"},   {"KOI8R", "KOI8-R"},         {"KOI8U", "KOI8-U"},
    {"EUC_JP", "EUC-JP"},          {"EUC_KR", "EUC-KR"},        {"EUC_CN", "GB2312"},
    {"SJIS", "Shift_JIS"},         {"BIG5", "Big5"},            {"GBK", "GBK"},
    {"UHC", "windows-949"},        {"GB18030", "GB18030"},
}};

const char* converterName(const QByteArray& serverName)
{
    for (const auto& [server, converter] : kConverterNames)
        if (serverName == server)
            return converter;
    return nullptr;
}

}  // namespace

PgEncoding::PgEncoding(const QByteArray& serverName) : m_name(serverName)
{
    if (isUtf8())
        return;
    if (const char* converter = converterName(serverName)) {
        m_decoder = QStringDecoder(converter, QStringConverter::Flag::Stateless);
        m_encoder = QStringEncoder(converter, QStringConverter::Flag::Stateless);
    }
}

QByteArray PgEncoding::toUtf8(const char* text, qsizetype length) const
{
    if (isUtf8() || !m_decoder.isValid())
        return QByteArray(text, length);
    return QString(m_decoder.decode(QByteArrayView(text, length))).toUtf8();
}

QString PgEncoding::toUnicode(const char* text) const
{
    if (isUtf8() || !m_decoder.isValid())
        return QString::fromUtf8(text);
    return m_decoder.decode(QByteArrayView(text));
}

std::optional<QByteArray> PgEncoding::fromUnicode(const QString& text) const
{
    if (isUtf8() || !m_encoder.isValid())
        return text.toUtf8();
    // A character the encoding has not would become a question mark (Qt's
    // converters do not all tell it): the text must come back as it went.
    m_encoder.resetState();
    QByteArray bytes = m_encoder.encode(text);
    m_decoder.resetState();
    if (m_encoder.hasError() || QString(m_decoder.decode(bytes)) != text)
        return std::nullopt;
    return bytes;
}

std::shared_ptr<const PgEncoding> pgClientEncoding(PGconn* connection)
{
    const char* name = connection ? PQparameterStatus(connection, "client_encoding") : nullptr;
    return std::make_shared<const PgEncoding>(QByteArray(name ? name : "UTF8"));
}
