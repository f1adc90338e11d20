/*
 * Checks that a separated line is cut into fields the same way by the single-field and the
 * whole-line reader, and that text written out is quoted so it stays one field. Field numbers
 * start at 1, and number fields take either "," or "." as the decimal mark. A refused number is
 * told through the ok flag, so the tests check that flag beside the value.
 */
#include "core/Csv.h"

#include <QLocale>
#include "support/Workstation.h"

#include <gtest/gtest.h>

using namespace kv::core;

TEST(CsvField, FieldsByPositionAndKind)
{
    struct Case {
        const char* line;
        int field, kind;
        const char* delimiter;
        QVariant expected;
    } cases[] = {
        {"a;b;;d", 3, CsvText, "", QString("")},
        {"a;b;;d", 5, CsvText, "", QString("")},
        {"a;b;;d", 4, CsvText, ";", QString("d")},
        {"a;b;;d", 1, CsvText, "", QString("a")},
        {"x; 12,50 ;y", 2, CsvText, "", QString(" 12,50 ")}, // text is not trimmed
        {"x; 12,50 ;y", 2, CsvNumber, "", 12.5},
        {"x;-3.25;y", 2, CsvNumber, "", -3.25},
        {"x;;y", 2, CsvNumber, "", 0.0},    // empty number field reads 0
        {"x", 4, CsvNumber, "", 0.0},       // missing field too
        {"1,2,3", 2, CsvText, ",", QString("2")},
        {"Bērziņš|Ēriks", 2, CsvText, "|", QString("Ēriks")},
        {"a;b", 1, 3, "", QVariant()},      // unknown kind: empty value
    };
    for (const Case& c : cases) {
        // Starts at the opposite of the expected result, so a call that leaves the flag alone
        // fails the test.
        bool ok = false;
        const QVariant v = CsvField(QString::fromUtf8(c.line), c.field, c.kind, QString::fromLatin1(c.delimiter), &ok);
        // Holds for the unknown kind too: its value is invalid yet ok is true, so an invalid value
        // alone doesn't mean a failed read.
        EXPECT_TRUE(ok) << c.line << " #" << c.field;
        EXPECT_EQ(v, c.expected) << c.line << " #" << c.field;
        // QVariant compares numbers across numeric types, so an integer 0 would pass as equal to
        // 0.0; the type is checked separately.
        if (c.kind == CsvNumber) {
            EXPECT_EQ(v.typeId(), QMetaType::Double);
        }
    }
}

TEST(CsvField, AllFieldsAtOnceReadAsOneByOne)
{
    for (const char* text : {"a;b;;d", "", ";", "Bērziņš;;12,5;", "x; 12,50 ;y;;;", "vienīgais"}) {
        const QString line = QString::fromUtf8(text);
        const QStringList all = CsvFields(line);
        // Runs past the last field of every text, where value() gives an empty string; field n
        // sits at index n - 1.
        for (int n = 1; n <= 8; ++n) {
            EXPECT_EQ(all.value(n - 1), CsvField(line, n, CsvText).toString()) << text << " #" << n;
            bool okOne = false, okAll = false;
            EXPECT_EQ(CsvNumberValue(all.value(n - 1), &okAll), CsvField(line, n, CsvNumber, {}, &okOne)) << text << " #" << n;
            EXPECT_EQ(okAll, okOne) << text << " #" << n;
        }
    }
}

TEST(CsvField, UnreadableNumberIsReportedNotZero)
{
    // The last text is plainly a number, but its seven decimals are refused like the exponents,
    // hex and grouped digits.
    for (const char* line : {"x;abc;y", "x;12a;y", "x;1.2.3;y", "x;nan;y", "x;inf;y", "x;1e3;y", "x;-1E-2;y", "x;0x1A;y",
                             "x;1 000;y", "x;1.0000001;y"}) {
        bool ok = true;
        const QVariant v = CsvField(QString::fromLatin1(line), 2, CsvNumber, {}, &ok);
        EXPECT_FALSE(ok) << line;
        EXPECT_FALSE(v.isValid()) << line;
    }
}

TEST(CsvField, DecimalPointDoesNotFollowTheWorkstation)
{
    // The default locale is shared by the whole process, so it is kept here and put back at the
    // end; EXPECT checks don't return early and skip that.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Latvian, QLocale::Latvia)); // "," decimals, " " groups
    const kv::test::WorkstationPoint workstation(u',');
    bool ok = false;
    EXPECT_EQ(CsvField("a;1234.5", 2, CsvNumber, {}, &ok), QVariant(1234.5));
    EXPECT_TRUE(ok);
    QLocale::setDefault(saved);
}

TEST(CsvQuoted, QuotesOnlyWhatASpreadsheetWouldSplit)
{
    const struct {
        const char* text;
        char separator;
        const char* expected;
    } cases[] = {
        {"Bērziņš", ';', "Bērziņš"},
        {"", ';', ""},
        {"a,b", ';', "a,b"},                   // only ";" separates our files
        {"a;b", ';', "\"a;b\""},
        {"a \"b\"", ';', "\"a \"\"b\"\"\""},
        {"\"", ';', "\"\"\"\""},
        {"a|b", ';', "a|b"},
        // a file of its own separator: that and ";" (a spreadsheet may split at either)
        {"a|b", '|', "\"a|b\""},
        {"a;b", '|', "\"a;b\""},
        {"a,b", '|', "a,b"},
        // a control character pasted into a name splits no line and no field
        {"rinda\notrā", ';', "rinda otrā"},
        {"rinda\rotrā", ';', "rinda otrā"},
        {"rinda\r\notrā", ';', "rinda  otrā"},
        {"Kļava\vOzola\tIeva", ';', "Kļava Ozola Ieva"},
        {"a\x01;b\x1f", ';', "\"a ;b \""},
    };
    // For "a\x01;b\x1f" each control character becomes a space, and the ";" then puts the whole
    // text in quotes.
    for (const auto& c : cases)
        EXPECT_EQ(CsvQuoted(QString::fromUtf8(c.text), QChar::fromLatin1(c.separator)), QString::fromUtf8(c.expected))
            << c.text;
}
