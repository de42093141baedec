// Cell texts, default widths, alignment, input characters and names of the
// result fields of every kind, under fixed regional settings.
#include "query/fields/regionalsettings.h"
#include "query/fields/resultfield.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtTest>
#include <limits>
#include <utility>

// Checks what a result field shows and accepts: a test describes a column, has CreateField make
// the field for it, hands that field a Value and compares the text, width, alignment or accepted
// characters with fixed expectations. Tests with many cases come in pairs, where the _data
// function fills a table and the function of the same name runs once for each row, fetching the
// columns by name. The current RegionalSettings are state shared by the whole process, so a test
// whose result depends on the locale sets them before it asks for text, and cleanup reloads them
// afterwards. The two metatype declarations let Value and FieldKind travel through those tables.
Q_DECLARE_METATYPE(Value)
Q_DECLARE_METATYPE(FieldKind)

namespace {

// Describes a column with just the properties a test cares about; the rest stay zero, the name
// "F". The flag kindGuessed is not set here, so a test that needs a guessed kind sets it on the
// returned copy.
ColumnInfo column(FieldKind kind, int size = 0, int precision = 0, int scale = 0, QString name = QStringLiteral("F"))
{
    ColumnInfo c;
    c.name = std::move(name);
    c.kind = kind;
    c.size = size;
    c.precision = precision;
    c.scale = scale;
    c.readOnly = false;
    return c;
}

// The length is found by the terminating zero, so a text with a zero byte inside cannot be made
// this way. The bytes are taken as they stand in the source, which is how the Cyrillic and emoji
// literals arrive as UTF-8.
Value text(const char* utf8) { return Value::fromText(QByteArray(utf8)); }

}  // namespace

// Qt Test runs the private slots in the order declared here and pairs each test with the slot of
// the same name plus _data. A test without such a partner, such as longBlobIsCut, runs once.
class tst_fields : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls a slot of this name after each row of each test, passed or failed. Without the
    // reload, a locale set for one row would still be current in tests that set none, such as
    // textStartIsBounded.
    void cleanup() { RegionalSettings::reload(); }
    void cellText_data();
    void cellText();
    void defaults_data();
    void defaults();
    void everyKindMakesItsField();
    void validChars_data();
    void validChars();
    void exactDecimals_data();
    void exactDecimals();
    void realsInFixedDecimals_data();
    void realsInFixedDecimals();
    void guessedKindShowsEachValue_data();
    void guessedKindShowsEachValue();
    void textStartIsBounded_data();
    void textStartIsBounded();
    void longBlobIsCut();
    void regionalSettings();
    void localeChangeReadsSettingsAgain();
};

// Covers each kind with values of its own sort and with values that do not belong to it, since
// SQLite may store anything in any column. The pattern to keep: a value that does not fit the kind
// is shown as what it is, "abc" in an integer column as "abc", and is neither blanked nor
// converted.
void tst_fields::cellText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<int>("precision");
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("expected");

    const qint64 beyondDouble = 9007199254740993LL;  // 2^53 + 1: a double would show ...992
    // The expected text is a QString because it holds characters outside Latin-1, such as the euro
    // sign; the locale names are plain ASCII and are converted when the rows are made.
    struct Case {
        const char* name;
        const char* locale;
        FieldKind kind;
        int precision;
        Value value;
        QString expected;
    };
    // Some rows mark a boundary. Floats keep 15 significant digits: 123456789012345 has exactly 15
    // and stays plain, while 1e15 needs 16 and turns into "1E+15". A date at 00:00:00 loses its
    // time, but one at 10:30:00 in a Date column is shown as stored, so that no part of it is
    // hidden. The binary kinds tell null from filled by case alone: "(Blob)" is null, "(BLOB)"
    // holds something.
    const Case cases[] = {
        {"string", "en_US", FieldKind::String, 0, text("Привет, 世界 😀"), QStringLiteral("Привет, 世界 😀")},
        {"string null", "en_US", FieldKind::String, 0, Value::null(), QString()},
        {"string empty", "en_US", FieldKind::String, 0, text(""), QString()},
        {"string holding integer", "en_US", FieldKind::String, 0, Value::fromInteger(42), QStringLiteral("42")},
        {"string holding real", "de_DE", FieldKind::String, 0, Value::fromReal(1.5), QStringLiteral("1,5")},
        {"string holding blob", "en_US", FieldKind::String, 0, Value::fromBlob(QByteArray("\x01\xff", 2)), QStringLiteral("X'01FF'")},
        {"integer", "en_US", FieldKind::Integer, 0, Value::fromInteger(-12345), QStringLiteral("-12345")},
        {"integer no separators", "de_DE", FieldKind::Integer, 0, Value::fromInteger(1234567), QStringLiteral("1234567")},
        {"integer null", "en_US", FieldKind::Integer, 0, Value::null(), QString()},
        {"smallint beyond 32 bits", "en_US", FieldKind::Smallint, 0, Value::fromInteger(1099511627776LL), QStringLiteral("1099511627776")},
        {"word negative", "en_US", FieldKind::Word, 0, Value::fromInteger(-1), QStringLiteral("-1")},
        {"autoinc", "en_US", FieldKind::AutoInc, 0, Value::fromInteger(7), QStringLiteral("7")},
        {"largeint max", "en_US", FieldKind::Largeint, 0, Value::fromInteger(std::numeric_limits<qint64>::max()), QStringLiteral("9223372036854775807")},
        {"largeint min", "en_US", FieldKind::Largeint, 0, Value::fromInteger(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808")},
        {"integer holding real", "de_DE", FieldKind::Integer, 0, Value::fromReal(2.5), QStringLiteral("2,5")},
        {"integer holding text", "en_US", FieldKind::Integer, 0, text("abc"), QStringLiteral("abc")},
        {"float third", "en_US", FieldKind::Float, 0, Value::fromReal(1.0 / 3), QStringLiteral("0.333333333333333")},
        {"float decimal comma", "de_DE", FieldKind::Float, 0, Value::fromReal(-1234567.25), QStringLiteral("-1234567,25")},
        {"float 15 digits", "en_US", FieldKind::Float, 0, Value::fromReal(123456789012345.0), QStringLiteral("123456789012345")},
        {"float exponent", "en_US", FieldKind::Float, 0, Value::fromReal(1e15), QStringLiteral("1E+15")},
        {"float small", "de_DE", FieldKind::Float, 0, Value::fromReal(1.5e-7), QStringLiteral("1,5E-7")},
        {"float sum", "en_US", FieldKind::Float, 0, Value::fromReal(0.1 + 0.2), QStringLiteral("0.3")},
        {"float zero", "en_US", FieldKind::Float, 0, Value::fromReal(-0.0), QStringLiteral("0")},
        {"float infinite", "en_US", FieldKind::Float, 0, Value::fromReal(std::numeric_limits<double>::infinity()), QStringLiteral("INF")},
        {"float holding integer", "en_US", FieldKind::Float, 0, Value::fromInteger(beyondDouble), QStringLiteral("9007199254740993")},
        {"float null", "en_US", FieldKind::Float, 0, Value::null(), QString()},
        {"currency", "en_US", FieldKind::Currency, 0, Value::fromReal(1234.5), QStringLiteral("$1,234.50")},
        {"currency negative", "en_US", FieldKind::Currency, 0, Value::fromReal(-1234.5), QStringLiteral("($1,234.50)")},
        {"currency euro", "de_DE", FieldKind::Currency, 0, Value::fromReal(1234.5), QStringLiteral("1.234,50\u00A0€")},
        {"currency no decimals", "ja_JP", FieldKind::Currency, 0, Value::fromReal(1234.0), QStringLiteral("￥1,234")},
        {"currency integer", "en_US", FieldKind::Currency, 0, Value::fromInteger(5), QStringLiteral("$5.00")},
        {"currency large integer", "en_US", FieldKind::Currency, 0, Value::fromInteger(beyondDouble), QStringLiteral("$9,007,199,254,740,993.00")},
        {"currency large negative", "de_DE", FieldKind::Currency, 0, Value::fromInteger(-beyondDouble), QStringLiteral("-9.007.199.254.740.993,00\u00A0€")},
        {"currency text", "en_US", FieldKind::Currency, 0, text("n/a"), QStringLiteral("n/a")},
        {"currency null", "en_US", FieldKind::Currency, 0, Value::null(), QString()},
        // Reals in a column of no declared scale (realsInFixedDecimals has more).
        {"bcd", "en_US", FieldKind::BCD, 0, Value::fromReal(12.5), QStringLiteral("12.5")},
        {"bcd four decimals", "de_DE", FieldKind::BCD, 0, Value::fromReal(-1.2345), QStringLiteral("-1,2345")},
        {"bcd five decimals", "en_US", FieldKind::BCD, 0, Value::fromReal(1.23456), QStringLiteral("BCD overflow")},
        // The real 0.1 + 0.2 is 0.30000000000000004: with 15 significant digits, 0.3.
        {"bcd sum", "en_US", FieldKind::BCD, 0, Value::fromReal(0.1 + 0.2), QStringLiteral("0.3")},
        {"bcd integer", "en_US", FieldKind::BCD, 20, Value::fromInteger(123456789012345678LL), QStringLiteral("123456789012345678")},
        {"bcd infinite", "en_US", FieldKind::BCD, 10, Value::fromReal(-std::numeric_limits<double>::infinity()), QStringLiteral("BCD overflow")},
        {"bcd text", "en_US", FieldKind::BCD, 10, text("12.5.5"), QStringLiteral("12.5.5")},
        {"bcd null", "en_US", FieldKind::BCD, 10, Value::null(), QString()},
        {"date", "en_GB", FieldKind::Date, 0, text("2024-01-15"), QStringLiteral("15/01/2024")},
        {"date without regional settings", "C", FieldKind::DateTime, 0, text("2024-01-15T10:30:05"), QStringLiteral("2024-01-15 10:30:05")},
        {"date german", "de_DE", FieldKind::Date, 0, text("2024-01-15"), QStringLiteral("15.01.24")},
        {"date at midnight", "en_GB", FieldKind::Date, 0, text("2024-01-15 00:00:00"), QStringLiteral("15/01/2024")},
        {"date with time", "en_GB", FieldKind::Date, 0, text("2024-01-15 10:30:00"), QStringLiteral("2024-01-15 10:30:00")},
        {"date invalid", "en_GB", FieldKind::Date, 0, text("2024-02-30"), QStringLiteral("2024-02-30")},
        {"date other form", "en_GB", FieldKind::Date, 0, text("15.01.2024"), QStringLiteral("15.01.2024")},
        {"date julian day", "en_GB", FieldKind::Date, 0, Value::fromReal(2460325.5), QStringLiteral("2460325.5")},
        {"date null", "en_GB", FieldKind::Date, 0, Value::null(), QString()},
        {"time", "en_GB", FieldKind::Time, 0, text("10:30:05"), QStringLiteral("10:30:05")},
        {"time without seconds", "en_GB", FieldKind::Time, 0, text("10:30"), QStringLiteral("10:30:00")},
        {"time twelve hours", "en_US", FieldKind::Time, 0, text("14:30:05"), QStringLiteral("2:30:05 PM")},
        {"time zero fraction", "en_GB", FieldKind::Time, 0, text("10:30:05.000"), QStringLiteral("10:30:05")},
        {"time fraction", "en_GB", FieldKind::Time, 0, text("10:30:05.123"), QStringLiteral("10:30:05.123")},
        {"time invalid", "en_GB", FieldKind::Time, 0, text("25:00:00"), QStringLiteral("25:00:00")},
        {"time with date", "en_GB", FieldKind::Time, 0, text("2024-01-15 10:30:00"), QStringLiteral("2024-01-15 10:30:00")},
        {"time null", "en_GB", FieldKind::Time, 0, Value::null(), QString()},
        {"datetime", "en_GB", FieldKind::DateTime, 0, text("2024-01-15 10:30:05"), QStringLiteral("15/01/2024 10:30:05")},
        {"datetime T", "en_GB", FieldKind::DateTime, 0, text("2024-01-15T10:30:05"), QStringLiteral("15/01/2024 10:30:05")},
        {"datetime midnight", "en_GB", FieldKind::DateTime, 0, text("2024-01-15 00:00:00"), QStringLiteral("15/01/2024")},
        {"datetime date only", "en_GB", FieldKind::DateTime, 0, text("2024-01-15"), QStringLiteral("15/01/2024")},
        {"datetime zone", "en_GB", FieldKind::DateTime, 0, text("2024-01-15 10:30:05+02:00"), QStringLiteral("2024-01-15 10:30:05+02:00")},
        {"datetime time only", "en_GB", FieldKind::DateTime, 0, text("10:30"), QStringLiteral("10:30")},
        {"datetime unix time", "en_GB", FieldKind::DateTime, 0, Value::fromInteger(1705314605), QStringLiteral("1705314605")},
        {"timestamp", "de_DE", FieldKind::SQLTimeStamp, 0, text("2024-01-15 10:30:05"), QStringLiteral("15.01.24 10:30:05")},
        {"timestamp null", "de_DE", FieldKind::SQLTimeStamp, 0, Value::null(), QString()},
        {"boolean true", "en_US", FieldKind::Boolean, 0, Value::fromInteger(1), QStringLiteral("True")},
        {"boolean false", "en_US", FieldKind::Boolean, 0, Value::fromInteger(0), QStringLiteral("False")},
        {"boolean null", "en_US", FieldKind::Boolean, 0, Value::null(), QString()},
        {"boolean two", "en_US", FieldKind::Boolean, 0, Value::fromInteger(2), QStringLiteral("2")},
        {"boolean text", "en_US", FieldKind::Boolean, 0, text("yes"), QStringLiteral("yes")},
        {"bytes", "en_US", FieldKind::Bytes, 0, Value::fromBlob("\x01\x02"), QStringLiteral("(BYTES)")},
        {"bytes null", "en_US", FieldKind::Bytes, 0, Value::null(), QStringLiteral("(Bytes)")},
        {"varbytes", "en_US", FieldKind::VarBytes, 0, Value::fromBlob("\x01"), QStringLiteral("(VARBYTES)")},
        {"varbytes null", "en_US", FieldKind::VarBytes, 0, Value::null(), QStringLiteral("(VarBytes)")},
        {"blob", "en_US", FieldKind::Blob, 0, Value::fromBlob("\x01"), QStringLiteral("(BLOB)")},
        {"blob null", "en_US", FieldKind::Blob, 0, Value::null(), QStringLiteral("(Blob)")},
        {"blob holding integer", "en_US", FieldKind::Blob, 0, Value::fromInteger(7), QStringLiteral("7")},
        {"memo", "en_US", FieldKind::Memo, 0, text("long text"), QStringLiteral("(MEMO)")},
        {"memo null", "en_US", FieldKind::Memo, 0, Value::null(), QStringLiteral("(Memo)")},
        {"graphic", "en_US", FieldKind::Graphic, 0, Value::fromBlob("GIF89a"), QStringLiteral("(GRAPHIC)")},
        {"fmtmemo null", "en_US", FieldKind::FmtMemo, 0, Value::null(), QStringLiteral("(FmtMemo)")},
        {"tableole", "en_US", FieldKind::TableOle, 0, Value::fromBlob("x"), QStringLiteral("(TABLEOLE)")},
        {"fileole null", "en_US", FieldKind::FileOle, 0, Value::null(), QStringLiteral("(FileOle)")},
        {"typedbinary", "en_US", FieldKind::TypedBinary, 0, Value::fromBlob("x"), QStringLiteral("(TYPEDBINARY)")},
        {"hugeblob null", "en_US", FieldKind::HugeBlob, 0, Value::null(), QStringLiteral("(HugeBlob)")},
        {"hugeclob", "en_US", FieldKind::HugeClob, 0, text("x"), QStringLiteral("(HUGECLOB)")},
    };
    // The values must be streamed in the order the columns were added and with exactly their
    // types, because Qt Test checks each one against its column at run time.
    for (const Case& c : cases)
        QTest::newRow(c.name) << QString::fromLatin1(c.locale) << c.kind << c.precision << c.value << c.expected;
}

void tst_fields::cellText()
{
    QFETCH(QString, locale);
    QFETCH(FieldKind, kind);
    QFETCH(int, precision);
    QFETCH(Value, value);
    QFETCH(QString, expected);

    // The settings come first, so that both the making of the field and the formatting see the
    // locale of this row.
    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(locale)));
    // The size of 20 is the same for all kinds; only the precision varies by row, and the scale
    // stays 0. The BCD rows that show decimals therefore do so in a column that declares none.
    const std::unique_ptr<ResultField> field = CreateField(column(kind, 20, precision));
    // CreateField gives null for a kind it makes no field for. QVERIFY leaves the function when it
    // fails, so the lines below never use a null pointer.
    QVERIFY(field);
    QCOMPARE(field->Kind, kind);
    QCOMPARE(field->Text(value), expected);
}

// The expected width is in characters and comes from the size for strings, from the precision for
// BCD, and from the kind alone in the other rows.
void tst_fields::defaults_data()
{
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("width");
    // False stands for left: the test knows only these two alignments, with numbers on the right
    // and everything else on the left.
    QTest::addColumn<bool>("right");

    QTest::newRow("string") << FieldKind::String << 35 << 0 << 35 << false;
    // With no declared length there is nothing to derive a width from, so the shared constant is
    // used. Naming it here keeps the row right if its value changes.
    QTest::newRow("string without length") << FieldKind::String << 0 << 0 << kUnsizedTextWidth << false;
    QTest::newRow("smallint") << FieldKind::Smallint << 0 << 0 << 10 << true;
    QTest::newRow("integer") << FieldKind::Integer << 0 << 0 << 10 << true;
    QTest::newRow("word") << FieldKind::Word << 0 << 0 << 10 << true;
    QTest::newRow("autoinc") << FieldKind::AutoInc << 0 << 0 << 10 << true;
    QTest::newRow("largeint") << FieldKind::Largeint << 0 << 0 << 15 << true;
    QTest::newRow("float") << FieldKind::Float << 0 << 0 << 10 << true;
    QTest::newRow("currency") << FieldKind::Currency << 0 << 0 << 10 << true;
    // A precision of 12 gives a width of 13, one more than the digits; the next row shows the
    // fallback to 10 when no precision is declared.
    QTest::newRow("bcd") << FieldKind::BCD << 0 << 12 << 13 << true;
    QTest::newRow("bcd without precision") << FieldKind::BCD << 0 << 0 << 10 << true;
    QTest::newRow("date") << FieldKind::Date << 0 << 0 << 10 << false;
    QTest::newRow("time") << FieldKind::Time << 0 << 0 << 10 << false;
    QTest::newRow("datetime") << FieldKind::DateTime << 0 << 0 << 18 << false;
    QTest::newRow("timestamp") << FieldKind::SQLTimeStamp << 0 << 0 << 34 << false;
    QTest::newRow("boolean") << FieldKind::Boolean << 0 << 0 << 5 << false;
    // The declared size of 16 must not widen the column: the cell shows a short placeholder and
    // not the bytes, so the width stays 10.
    QTest::newRow("bytes") << FieldKind::Bytes << 16 << 0 << 10 << false;
    QTest::newRow("varbytes") << FieldKind::VarBytes << 16 << 0 << 10 << false;
    QTest::newRow("blob") << FieldKind::Blob << 0 << 0 << 10 << false;
    QTest::newRow("memo") << FieldKind::Memo << 0 << 0 << 10 << false;
    QTest::newRow("graphic") << FieldKind::Graphic << 0 << 0 << 10 << false;
    QTest::newRow("hugeclob") << FieldKind::HugeClob << 0 << 0 << 10 << false;
}

void tst_fields::defaults()
{
    QFETCH(FieldKind, kind);
    QFETCH(int, size);
    QFETCH(int, precision);
    QFETCH(int, width);
    QFETCH(bool, right);

    // The name and the read-only flag differ from what column() gives by default, so the checks
    // below would notice a field that does not take them over from the ColumnInfo.
    ColumnInfo info = column(kind, size, precision, 0, QStringLiteral("AMOUNT"));
    info.readOnly = true;
    const std::unique_ptr<ResultField> field = CreateField(info);
    QVERIFY(field);
    QCOMPARE(field->FieldName, QStringLiteral("AMOUNT"));
    QCOMPARE(field->DisplayWidth, width);
    // Both branches are wrapped in Qt::Alignment because QCOMPARE needs the same type on both
    // sides, and the bare enumerators are of another one.
    QCOMPARE(field->Alignment, right ? Qt::Alignment(Qt::AlignRight) : Qt::Alignment(Qt::AlignLeft));
    QVERIFY(field->ReadOnly);
}

// Every kind of the table, Unknown aside, makes a field of that very kind, and
// the binary kinds name themselves in a null cell.
void tst_fields::everyKindMakesItsField()
{
    // Unknown is the one kind that must yield no field, which is why the loop below starts at 1.
    QVERIFY(!CreateField(column(FieldKind::Unknown)));
    QStringList shown;
    // Walks the enumeration by number, so a kind added to it is tested without touching the loop.
    // The joined text below then fails until the new kind is listed there, in its place in the
    // enumeration.
    for (int k = 1; k < kFieldKindCount; ++k) {
        const auto kind = static_cast<FieldKind>(k);
        const std::unique_ptr<ResultField> field = CreateField(column(kind));
        QVERIFY(field);
        QCOMPARE(field->Kind, kind);
        // NullText is empty for the kinds that show nothing for null, which leaves a space at the
        // end of their entry, as in "Integer 10 ". Those spaces are part of the expected text.
        shown << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(fieldKindName(kind))).arg(field->DisplayWidth)
                     .arg(field->NullText());
    }
    // One comparison of the whole list fixes the names, the widths, the null texts and the order
    // of the kinds together. The %1 after String stands for kUnsizedTextWidth, because the columns
    // made here have size 0.
    QCOMPARE(shown.join(QLatin1Char('|')),
             QStringLiteral("String %1 |Smallint 10 |Integer 10 |Word 10 |AutoInc 10 |Largeint 15 |Float 10 |"
                            "Currency 10 |BCD 10 |Date 10 |Time 10 |DateTime 18 |SQLTimeStamp 34 |Boolean 5 |"
                            "Bytes 10 (Bytes)|VarBytes 10 (VarBytes)|Blob 10 (Blob)|Memo 10 (Memo)|"
                            "Graphic 10 (Graphic)|FmtMemo 10 (FmtMemo)|TableOle 10 (TableOle)|FileOle 10 (FileOle)|"
                            "TypedBinary 10 (TypedBinary)|HugeBlob 10 (HugeBlob)|HugeClob 10 (HugeClob)")
                 .arg(kUnsizedTextWidth));
}

// Each row lists characters that must be taken and others that must be refused. Qt Test stores a
// streamed string literal as a QString read from UTF-8, so it fits the QString columns and may
// hold letters such as "Я".
void tst_fields::validChars_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("refused");

    // The numeric kinds differ in two points: an integer takes neither a decimal separator nor an
    // exponent, and only the float rows take "e" or "E". Signs are allowed in any of them.
    QTest::newRow("integer") << "en_US" << FieldKind::Integer << "0123456789+-" << "a.,eE $";
    QTest::newRow("largeint") << "en_US" << FieldKind::Largeint << "09-" << "x.";
    QTest::newRow("float") << "en_US" << FieldKind::Float << "0189+-.eE" << "a,x $";
    // The separator follows the locale: under de_DE the comma is taken and the point refused, the
    // reverse of the row above.
    QTest::newRow("float decimal comma") << "de_DE" << FieldKind::Float << "09,-E" << ".a";
    QTest::newRow("currency") << "en_US" << FieldKind::Currency << "09.-" << "q";
    QTest::newRow("bcd") << "de_DE" << FieldKind::BCD << "09,+-" << ".eEa";
    // From here on nothing is refused: these kinds leave the judgement to whoever reads the
    // finished text, so even "a" is taken for a date.
    QTest::newRow("string") << "en_US" << FieldKind::String << "aZ9 .-Я" << "";
    QTest::newRow("date") << "en_US" << FieldKind::Date << "1/a" << "";
    QTest::newRow("boolean") << "en_US" << FieldKind::Boolean << "Tf" << "";
    QTest::newRow("memo") << "en_US" << FieldKind::Memo << "x" << "";
}

void tst_fields::validChars()
{
    QFETCH(QString, locale);
    QFETCH(FieldKind, kind);
    QFETCH(QString, taken);
    QFETCH(QString, refused);

    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(locale)));
    // The scale is 0 here, yet the BCD row expects the comma to be taken: which characters are
    // valid does not depend on the declared scale.
    const std::unique_ptr<ResultField> field = CreateField(column(kind, 10, 10));
    for (const QChar c : taken)
        QVERIFY2(field->IsValidChar(c), qPrintable(QString(c)));
    // An empty list makes no pass at all, so rows with no refused characters check only those
    // taken.
    for (const QChar c : refused)
        QVERIFY2(!field->IsValidChar(c), qPrintable(QString(c)));
}

// Fixed decimals and money arrive exact: a server's as its plain text, a
// money real by its shortest decimal; a fixed-decimal real by its 15
// significant digits, never in exponent form. A server's text used to go
// through a double: 999999999999.9999 showed 1000000000000 and 1e20 "1E+20".
void tst_fields::exactDecimals_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("expected");

    // The two helpers differ only in the kind they put in the row. The expected text is read as
    // UTF-8 because the money rows hold the euro and yen signs.
    const auto bcd = [](const char* name, const char* locale, Value value, const char* expected) {
        QTest::newRow(name) << QString::fromLatin1(locale) << FieldKind::BCD << value << QString::fromUtf8(expected);
    };
    const auto money = [](const char* name, const char* locale, Value value, const char* expected) {
        QTest::newRow(name) << QString::fromLatin1(locale) << FieldKind::Currency << value << QString::fromUtf8(expected);
    };
    // Sixteen significant digits, one more than a real is shown with. The same number given as a
    // real in "real of sixteen digits" rounds to 1000000000000, so this row proves that text does
    // not pass through a double.
    bcd("server 18,4 at its top", "en_US", text("999999999999.9999"), "999999999999.9999");
    bcd("server beyond a double", "en_US", text("12345678901234567890.5"), "12345678901234567890.5");
    bcd("server negative, comma", "de_DE", text("-12345678.90"), "-12345678,9");
    bcd("server four decimals", "ru_RU", text("-0.0001"), "-0,0001");
    // The limit is four decimals that count. 1.00001 has five and overflows, while the next row's
    // 1.500000 has six written but only one left once the trailing zeros are dropped, so it shows
    // as 1.5.
    bcd("server five decimals", "en_US", text("1.00001"), "BCD overflow");
    bcd("server scale zeros", "en_US", text("1.500000"), "1.5");
    bcd("server zero", "en_US", text("0.0000"), "0");
    // Far more digits than the 18 the column declares, or than 64 bits can hold: the declared
    // precision does not limit what is shown.
    bcd("server long integer", "en_US", text("-100000000000000000000000000000000000001"),
        "-100000000000000000000000000000000000001");
    // NaN and the infinities have no decimal form, so they share the text used for too many
    // decimals.
    bcd("server NaN", "en_US", Value::fromReal(std::numeric_limits<double>::quiet_NaN()), "BCD overflow");
    bcd("real large", "en_US", Value::fromReal(1e20), "100000000000000000000");
    bcd("real large negative, comma", "de_DE", Value::fromReal(-1.5e17), "-150000000000000000");
    bcd("real of sixteen digits", "en_US", Value::fromReal(999999999999.9999), "1000000000000");
    bcd("real four decimals", "de_DE", Value::fromReal(-0.0001), "-0,0001");
    bcd("real five decimals", "en_US", Value::fromReal(1e-5), "BCD overflow");
    // The real is exactly 9007199254740994, which has 16 digits. Taken to 15 it becomes
    // 900719925474099 followed by a filling zero, so the last 4 is lost on purpose.
    bcd("real 2^53 + 2", "en_US", Value::fromReal(9007199254740994.0), "9007199254740990");
    // Only plain decimal notation counts as a number here; text with an exponent is shown as it
    // came and is not expanded to 100000.
    bcd("text not a number", "en_US", text("1e5"), "1e5");
    money("server money top", "en_US", text("922337203685477.58"), "$922,337,203,685,477.58");
    money("server money bottom", "en_US", text("-92233720368547758.08"), "($92,233,720,368,547,758.08)");
    money("server money, euro", "de_DE", text("-92233720368547758.08"), "-92.233.720.368.547.758,08\u00A0€");
    // Halves round away from zero on the decimal digits: 1.005 gives 1.01. As a double it would
    // lie just below the half and give 1.00. The yen row rounds the same way but to no decimals,
    // 1234.5 to 1,235.
    money("server money, three decimals", "en_US", text("1.005"), "$1.01");
    money("server money to yen", "ja_JP", text("1234.5"), "￥1,235");
    // The double nearest to 2.675 is slightly smaller, so rounding its binary value would give
    // 2.67. Its shortest decimal is "2.675", and rounding that gives 2.68.
    money("real rounds as written", "en_US", Value::fromReal(2.675), "$2.68");
    money("real beyond 18 digits", "en_US", Value::fromReal(1e20), "$100,000,000,000,000,000,000.00");
    money("real beyond 18 digits, euro", "de_DE", Value::fromReal(-1e20), "-100.000.000.000.000.000.000,00\u00A0€");
    // A negative amount that rounds to nothing loses its sign too; otherwise it would show as
    // "($0.00)".
    money("real rounds to zero", "en_US", Value::fromReal(-0.001), "$0.00");
}

void tst_fields::exactDecimals()
{
    QFETCH(QString, locale);
    QFETCH(FieldKind, kind);
    QFETCH(Value, value);
    QFETCH(QString, expected);

    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(locale)));
    // All rows share one declaration, NUMERIC(18,4), and the money rows get it as well, though
    // their decimals come from the locale.
    const std::unique_ptr<ResultField> field = CreateField(column(kind, 0, 18, 4));
    QCOMPARE(field->Text(value), expected);
    // TextStart must agree with the beginning of the full text, not format the value in some other
    // way: "$922,337,203,685,477.58" gives "$922,337". A text shorter than eight characters comes
    // back whole.
    QCOMPARE(field->TextStart(value, 8), expected.left(8));
}

// A real in a fixed-decimal column has no exact digits of its own: it is
// taken with 15 significant digits, as a float cell shows it, and then the
// four-decimals rule alone holds, whatever precision and scale the column
// declares. Reals computed in SQLite, such as 0.1 + 0.2, used to show "BCD
// overflow"; later they were rounded to the declared scale, which showed a
// stored 2.5 in NUMERIC(10) as "3" and 12345678.125 in NUMERIC(10,2) as
// "12345678.13".
void tst_fields::realsInFixedDecimals_data()
{
    QTest::addColumn<double>("real");
    QTest::addColumn<QString>("expected");

    QTest::newRow("half") << 2.5 << "2.5";
    // Three decimals are shown even where the column declares two, and eight digits before the
    // point even where it declares seven in all.
    QTest::newRow("three decimals") << 12345678.125 << "12345678.125";
    QTest::newRow("sum") << 0.1 + 0.2 << "0.3";
    // In doubles the product is 114.99999999999999. Fifteen significant digits round it to 115,
    // which leaves no decimals to count.
    QTest::newRow("product") << 1.15 * 100 << "115";
    // Fifteen digits give 0.666666666666667, which has far more than four decimals, so the field
    // reports an overflow and does not round to 0.6667.
    QTest::newRow("two thirds") << 2.0 / 3 << "BCD overflow";
    QTest::newRow("four decimals") << 1.2345 << "1.2345";
    QTest::newRow("five decimals") << 1.23456 << "BCD overflow";
    QTest::newRow("tiny") << 1e-5 << "BCD overflow";
    QTest::newRow("sixteen digits") << 999999999999.9999 << "1000000000000";
    QTest::newRow("large") << 1e20 << "100000000000000000000";
    // Stays 2.675, whereas a currency field shows the same real as 2.68: a fixed-decimal field
    // does not round to a number of places.
    QTest::newRow("half at the third decimal") << 2.675 << "2.675";
    QTest::newRow("negative half") << -2.5 << "-2.5";
    QTest::newRow("negative sum") << -(0.1 + 0.2) << "-0.3";
    QTest::newRow("negative two thirds") << -2.0 / 3 << "BCD overflow";
    QTest::newRow("negative small") << -0.001 << "-0.001";
    QTest::newRow("zero") << 0.0 << "0";
    // Compares equal to zero but carries a sign bit, which must not surface as "-0".
    QTest::newRow("negative zero") << -0.0 << "0";
}

void tst_fields::realsInFixedDecimals()
{
    QFETCH(double, real);
    QFETCH(QString, expected);

    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(QStringLiteral("en_US"))));
    // NUMERIC(10), NUMERIC(10,2), NUMERIC(18,4), NUMERIC(10,6), NUMERIC(7,0)
    // and NUMERIC with neither.
    const std::pair<int, int> declarations[] = {{10, 0}, {10, 2}, {18, 4}, {10, 6}, {7, 0}, {0, 0}};
    // The same expected text must hold under every declaration, which is what shows that precision
    // and scale have no part in it.
    for (const auto& [precision, scale] : declarations) {
        const std::unique_ptr<ResultField> field = CreateField(column(FieldKind::BCD, 0, precision, scale));
        QCOMPARE(field->Text(Value::fromReal(real)), expected);
        // A limit of 80 is longer than any text expected here, so TextStart must return the whole
        // of it, the overflow message included.
        QCOMPARE(field->TextStart(Value::fromReal(real), 80), expected);
    }
}

// A column whose kind was guessed from its first row shows every value by its
// own storage class. A blob first used to hide the text of later rows behind
// "(BLOB)", and a null first showed later blobs as hex.
void tst_fields::guessedKindShowsEachValue_data()
{
    QTest::addColumn<FieldKind>("guessed");
    QTest::addColumn<QString>("shown");   // null, integer, real, text, blob
    QTest::addColumn<bool>("right");

    // The five texts are joined by bars, and the leading bar means that null shows as nothing. The
    // list is the same in all rows; only the alignment still follows the guessed kind.
    QTest::newRow("blob first") << FieldKind::Blob << "|42|2,5|hello|(BLOB)" << false;
    QTest::newRow("text first") << FieldKind::String << "|42|2,5|hello|(BLOB)" << false;
    QTest::newRow("integer first") << FieldKind::Largeint << "|42|2,5|hello|(BLOB)" << true;
    QTest::newRow("real first") << FieldKind::Float << "|42|2,5|hello|(BLOB)" << true;
}

void tst_fields::guessedKindShowsEachValue()
{
    QFETCH(FieldKind, guessed);
    QFETCH(QString, shown);
    QFETCH(bool, right);

    // German settings make the real's decimal separator visible: 2.5 has to come out as "2,5" even
    // from a column guessed to be text or blob.
    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(QStringLiteral("de_DE"))));
    ColumnInfo info = column(guessed);
    // This flag is what changes the behaviour. Without it a string column shows a blob as hex and
    // a blob column shows null as "(Blob)", as the rows of cellText expect.
    info.kindGuessed = true;
    const std::unique_ptr<ResultField> field = CreateField(info);
    QStringList texts;
    // The order must match the list beside the "shown" column. The blob is given its length
    // because it begins with a zero byte, at which a plain literal would end.
    for (const Value& v : {Value::null(), Value::fromInteger(42), Value::fromReal(2.5), text("hello"),
                           Value::fromBlob(QByteArray("\0\xff", 2))})
        texts << field->Text(v);
    QCOMPARE(texts.join(u'|'), shown);
    QCOMPARE(field->NullText(), QString());
    QCOMPARE(field->Kind, guessed);
    QCOMPARE(field->Alignment, right ? Qt::Alignment(Qt::AlignRight) : Qt::Alignment(Qt::AlignLeft));
    // Guessing changes how the values are shown, not the layout: the width is compared with that
    // of an ordinary column of the same kind.
    QCOMPARE(field->DisplayWidth, CreateField(column(guessed))->DisplayWidth);
}

// The start of a long value costs what it shows, not what the value holds.
void tst_fields::textStartIsBounded_data()
{
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("start");

    // Ten million bytes against the five characters asked for, so that work done on the whole
    // value would weigh heavily.
    const QByteArray ten = QByteArray(10'000'000, 'x');
    QTest::newRow("ascii") << FieldKind::String << ten << QStringLiteral("xxxxx");
    // Each letter takes two bytes, so five of them need ten. A start cut at five bytes would end
    // in the middle of the third letter.
    QTest::newRow("cyrillic") << FieldKind::String << QStringLiteral("Я").repeated(100000).toUtf8() << QStringLiteral("ЯЯЯЯЯ");
    // A character beyond the basic plane is two UTF-16 units: never half of one.
    QTest::newRow("pairs") << FieldKind::String << QStringLiteral("ab😀😀").repeated(100000).toUtf8()
                           << QStringLiteral("ab😀");
    QTest::newRow("in an integer column") << FieldKind::Integer << ten << QStringLiteral("xxxxx");
    // A memo shows its placeholder and not its text, and the limit applies to that as well:
    // "(MEMO)" has six characters and loses the bracket.
    QTest::newRow("memo") << FieldKind::Memo << ten << QStringLiteral("(MEMO");
}

void tst_fields::textStartIsBounded()
{
    QFETCH(FieldKind, kind);
    QFETCH(QByteArray, utf8);
    QFETCH(QString, start);

    const std::unique_ptr<ResultField> field = CreateField(column(kind));
    const Value value = Value::fromText(utf8);
    // The limit counts UTF-16 units and is an upper bound. In the "pairs" row "ab" and one emoji
    // make four units, and the fifth would be half of the next emoji, so only four come back.
    QCOMPARE(field->TextStart(value, 5), start);
    // The full text must begin with the same characters, so a cell showing only the start never
    // contradicts the value shown in full.
    QVERIFY(field->Text(value).startsWith(start));
}

void tst_fields::longBlobIsCut()
{
    const std::unique_ptr<ResultField> field = CreateField(column(FieldKind::String));
    const QString shown = field->Text(Value::fromBlob(QByteArray(5000, '\xab')));
    // Of the 5000 bytes the first 1024 are shown, as 2048 upper-case hex digits. The dots stand
    // after the closing quote, so a cut blob can be told from a whole one.
    QCOMPARE(shown, QStringLiteral("X'") + QStringLiteral("AB").repeated(1024) + QStringLiteral("'..."));
}

void tst_fields::regionalSettings()
{
    // fromLocale only builds a value and leaves the current settings alone, so this test compares
    // several locales without calling setCurrent.
    const RegionalSettings us = RegionalSettings::fromLocale(QLocale(QStringLiteral("en_US")));
    QCOMPARE(us.decimalSeparator, QStringLiteral("."));
    QCOMPARE(us.shortDateFormat, QStringLiteral("M/d/yy"));
    QCOMPARE(us.longTimeFormat, QStringLiteral("h:mm:ss AP"));  // no time zone
    QCOMPARE(us.currencySymbol, QStringLiteral("$"));
    QCOMPARE(us.currencyDecimals, 2);
    const RegionalSettings ru = RegionalSettings::fromLocale(QLocale(QStringLiteral("ru_RU")));
    QCOMPARE(ru.decimalSeparator, QStringLiteral(","));
    QCOMPARE(ru.shortDateFormat, QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(ru.longTimeFormat, QStringLiteral("HH:mm:ss"));
    // Yen have no minor unit, and the zero here is what makes the money rows for ja_JP round to
    // whole numbers.
    QCOMPARE(RegionalSettings::fromLocale(QLocale(QStringLiteral("ja_JP"))).currencyDecimals, 0);
    // The C locale stands for no regional settings: dates and times then take the ISO order, which
    // is how cellText gets "2024-01-15 10:30:05" for its row under "C".
    const RegionalSettings none = RegionalSettings::fromLocale(QLocale::c());
    QCOMPARE(none.shortDateFormat, QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(none.longTimeFormat, QStringLiteral("HH:mm:ss"));
    QCOMPARE(none.decimalSeparator, QStringLiteral("."));
}

void tst_fields::localeChangeReadsSettingsAgain()
{
    const RegionalSettings system = RegionalSettings::fromLocale(QLocale::system());
    // The test must work on a machine with any locale, so it picks one that surely differs: en_US
    // if the system uses a decimal comma, de_DE if it uses anything else.
    const QString other = system.decimalSeparator == QStringLiteral(",") ? QStringLiteral("en_US") : QStringLiteral("de_DE");
    RegionalSettings::setCurrent(RegionalSettings::fromLocale(QLocale(other)));
    // Makes sure the foreign settings are really in force. Otherwise the comparisons after the
    // event could pass without anything having been read again.
    QVERIFY(RegionalSettings::current().decimalSeparator != system.decimalSeparator);

    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers at once and returns after the handling, so the event may live on the
    // stack and the settings can be checked on the next line. The application object is the
    // receiver, as it is where the change is watched for.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    QCOMPARE(RegionalSettings::current().decimalSeparator, system.decimalSeparator);
    QCOMPARE(RegionalSettings::current().shortDateFormat, system.shortDateFormat);
}

// Creates a QCoreApplication and no GUI, so the test runs without a display;
// localeChangeReadsSettingsAgain needs that application object to exist. The moc output is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_fields)
#include "tst_fields.moc"
