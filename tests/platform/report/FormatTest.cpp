/*
 * Checks the text that formatValue makes of a value and a format: digit masks, printf masks, date
 * masks and the empty format. The first test runs a table of values through it without setting up
 * a workstation, so its expected texts count on a decimal point being in force. The second repeats
 * a few numbers for each pairing of workstation separator and program locale, and puts the default
 * locale back when it is done.
 */
#include "platform/report/Format.h"
#include "support/Workstation.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

using kv::report::formatValue;

TEST(ReportFormat, NumbersDatesAndPrintfMasks)
{
    // Day and month both have one digit, so the expected 09.01.2024 also proves that the date
    // masks pad with zeros.
    const QDate day(2024, 1, 9);
    // The rows with an empty format show the defaults: a midnight time is left out while 10:15:30
    // prints with its seconds, and 20.0 / 3 stops at 15 significant digits.
    const struct {
        QVariant value;
        const char* format;
        const char* expected;
    } cases[] = {
        {1234.5, "#0.00", "1234.50"},
        {0.0, "#0.00", "0.00"},
        {-2.345, "0.00", "-2.35"},
        {2.675, "0.00", "2.68"},   // half away from zero, as money is rounded
        {-0.004, "0.00", "0.00"},  // no minus on a zero
        {3.45, "0.0", "3.5"},
        {2.5, "0", "3"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {QString("12.5"), "#0.00", "12.50"},
        {7.0, "#0.00 EUR", "7.00 EUR"},
        {3.14159, "%10.2f", "      3.14"},
        {7.0, "%8.2f", "    7.00"},
        {42.4, "%d", "42"},
        {QString("abc"), "%-5s|", "abc  |"},
        {day, "dd.MM.yyyy", "09.01.2024"},
        {QDateTime(day, QTime(8, 5)), "dd.MM.yyyy hh:mm", "09.01.2024 08:05"},
        {QVariant(), "#0.00", ""},
        {day, "", "09.01.2024"},
        {QDateTime(day, QTime(0, 0)), "", "09.01.2024"},
        {QDateTime(day, QTime(10, 15, 30)), "", "09.01.2024 10:15:30"},
        {20.0 / 3, "", "6.66666666666667"},
        {2.0, "", "2"},
        {5, "", "5"},
        {QString("Rīga"), "", "Rīga"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.format << " " << c.value.toString().toStdString();
}

// Every number a printout shows takes the workstation's decimal separator,
// whatever language the program itself speaks.
TEST(ReportFormat, NumbersTakeTheWorkstationsSeparator)
{
    // The rows cross both separators with both locales. The grouping sign follows the workstation
    // too: with a decimal comma the thousands are split by a no-break space, so a comma never does
    // both jobs in one number.
    const struct {
        QChar workstation;
        QLocale program;
        const char* masked;
        const char* printf;
        const char* general;
        const char* grouped;
    } cases[] = {
        {u',', QLocale::c(), "2,50", "    2,50", "6,66666666666667", "1\u00A0234\u00A0567,89"},
        {u',', QLocale(QLocale::Latvian, QLocale::Latvia), "2,50", "    2,50", "6,66666666666667",
         "1\u00A0234\u00A0567,89"},
        {u'.', QLocale(QLocale::Latvian, QLocale::Latvia), "2.50", "    2.50", "6.66666666666667", "1,234,567.89"},
        {u'.', QLocale::c(), "2.50", "    2.50", "6.66666666666667", "1,234,567.89"},
    };
    // A default-constructed QLocale is a copy of the current default, kept here because the loop
    // replaces that default for the whole process.
    const QLocale before;
    for (const auto& c : cases) {
        const kv::test::WorkstationPoint workstation(c.workstation);
        QLocale::setDefault(c.program);
        const std::string where =
            QStringLiteral("workstation %1, program %2").arg(c.workstation, c.program.name()).toStdString();
        EXPECT_EQ(formatValue(2.5, "#0.00"), QString::fromUtf8(c.masked)) << where;
        EXPECT_EQ(formatValue(2.5, "%8.2f"), QString::fromUtf8(c.printf)) << where;
        EXPECT_EQ(formatValue(20.0 / 3, ""), QString::fromUtf8(c.general)) << where;
        EXPECT_EQ(formatValue(1234567.891, "#,##0.00"), QString::fromUtf8(c.grouped)) << where;
        // Text is read with the same separator it is printed with: where the workstation uses a
        // comma, "12,5" must be understood as a number and come back as "12,500".
        const QString typed = QStringLiteral("12") + c.workstation + QStringLiteral("5");
        EXPECT_EQ(formatValue(typed, "#0.000"), QStringLiteral("12") + c.workstation + QStringLiteral("500")) << where;
    }
    QLocale::setDefault(before);
}
