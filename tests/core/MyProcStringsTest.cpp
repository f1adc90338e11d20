#include "core/MyProcStrings.h"
#include "support/Workstation.h"

#include <QLocale>
#include <QSet>
#include <gtest/gtest.h>

using namespace kv::core;

TEST(RoundDigits, HalfAwayFromZeroWithTolerance)
{
    struct Case {
        int decimals;
        double value, expected;
    } cases[] = {
        {2, 0.125, 0.13},   {0, -2.5, -3.0},   {2, 0.0, 0.0},     {2, 1.0049999, 1.0},
        {2, 1.005, 1.01},   {2, -2.675, -2.68}, {2, 1.2349999, 1.23}, {0, 2.5, 3.0},
        {0, 2.4999, 2.0},   {2, -0.004, 0.0},  {2, 123.455, 123.46}, {1, -0.05, -0.1},
        {0, 0.499999995, 1.0}, // at or past the tolerance counts as a half
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundDigits(c.decimals, c.value), c.expected) << c.value << " to " << c.decimals;
}

TEST(PosNth, PositionOfTheNthOccurrence)
{
    EXPECT_EQ(PosNth(";", "a;b;c", 2), 4);
    EXPECT_EQ(PosNth(";", "a;b;c", 1), 2);
    EXPECT_EQ(PosNth(";", "a;b", 3), 0);
    EXPECT_EQ(PosNth("aa", "aaaa", 2), 2); // overlapping
    EXPECT_EQ(PosNth("aa", "aaaa", 3), 3);
    EXPECT_EQ(PosNth("aa", "aaaa", 4), 0);
    EXPECT_EQ(PosNth(";", "a;b", 0), 0);
    EXPECT_EQ(PosNth("", "abc", 1), 0);
    EXPECT_EQ(PosNth("ņ", "āņbņ", 2), 4); // Latvian letters count one each
}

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
        bool ok = false;
        const QVariant v = CsvField(QString::fromUtf8(c.line), c.field, c.kind, QString::fromLatin1(c.delimiter), &ok);
        EXPECT_TRUE(ok) << c.line << " #" << c.field;
        EXPECT_EQ(v, c.expected) << c.line << " #" << c.field;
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
    for (const char* line : {"x;abc;y", "x;12a;y", "x;1.2.3;y", "x;nan;y", "x;inf;y"}) {
        bool ok = true;
        const QVariant v = CsvField(QString::fromLatin1(line), 2, CsvNumber, {}, &ok);
        EXPECT_FALSE(ok) << line;
        EXPECT_FALSE(v.isValid()) << line;
    }
}

TEST(CsvField, DecimalPointDoesNotFollowTheWorkstation)
{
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
        const char* expected;
    } cases[] = {
        {"Bērziņš", "Bērziņš"},
        {"", ""},
        {"a,b", "a,b"},                   // only ";" separates our files
        {"a;b", "\"a;b\""},
        {"a \"b\"", "\"a \"\"b\"\"\""},
        {"rinda\notrā", "\"rinda\notrā\""},
        {"rinda\rotrā", "\"rinda\rotrā\""},
        {"\"", "\"\"\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvQuoted(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(TextProcedures, TranslateReplaceWrapStrip)
{
    EXPECT_EQ(TranslateChars("12--34", "-", ""), "1234");
    EXPECT_EQ(TranslateChars("abcabc", "ab", "x"), "xcxc");
    EXPECT_EQ(TranslateChars("āčē", "āē", "ae"), "ače");
    EXPECT_EQ(ReplaceAll("5% no 10%", "%", "Proc"), "5Proc no 10Proc");
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa"); // inserted text not searched again
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(WrapByWidth("abcdefg", 6), "abcdef g ");
    EXPECT_EQ(WrapByWidth("abc", 6), "abc ");
    EXPECT_EQ(WrapByWidth("Matemātika", 6), "Matemā tika ");
    EXPECT_EQ(WrapByWidth("ab cd ef", 3), "ab cd ef ");
    EXPECT_EQ(WrapByWidth("", 6), "");
    EXPECT_EQ(WrapByWidth("abc", 0), "abc ");
    EXPECT_EQ(StripLatvianDiacritics("ĀČĒĢĪĶĻŅŠŪŽ āčēģīķļņšūž Öx"), "ACEGIKLNSUZ acegiklnsuz Öx");
    EXPECT_EQ(StripLatvianDiacritics("Rīgas Valsts tehnikums"), "Rigas Valsts tehnikums");
}

TEST(RandomCode6, SixDigitsInRangeAndNotRepeating)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString code = RandomCode6();
        ASSERT_EQ(code.size(), 6) << code.toStdString();
        const int n = code.toInt();
        EXPECT_GE(n, 100000);
        EXPECT_LT(n, 999999);
        seen << code;
    }
    // 200 draws from 899999 values: a handful of repeats at most.
    EXPECT_GT(seen.size(), 190);
}
