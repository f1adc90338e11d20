/*
 * Checks what LecturerUnavailable answers for a teacher, a date and a lesson start. Each test
 * stores a teacher whose two mark columns hold lines of "day|lesson|", where VISI in either place
 * stands for all, and compares the answer with the expected block. Date marks are looked at before
 * weekday marks, so a lesson hit by both reports BlockedOnDate.
 */
#include "core/MyProcUnavailable.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"
#include "support/Workstation.h"

#include <QLocale>

using namespace kv::core;
using kv::test::DbTest;

class UnavailableTest : public DbTest {
protected:
    // Returns the new row's key; the marks are QVariant so that a case can store NULL as well as
    // empty text.
    static int teacher(const QVariant& dates, const QVariant& days)
    {
        return kv::test::DbTest::insertRow("INSERT INTO N_PASNIEDZEJS (VARDS, UZVARDS, NELASA_DATUMS, NELASA_DIENAS) VALUES ('J', 'O', :D, :W) RETURNING ISN",
            {{"D", dates}, {"W", days}});
    }
};

TEST_F(UnavailableTest, DateMarksComeBeforeWeekdayMarks)
{
    const QDate monday(2024, 3, 4), tuesday(2024, 3, 5), nextMonday(2024, 3, 11);
    const int wholeDay = teacher("04.03.2024|VISI|\n", "");
    // Monday 10.15 matches both columns and must give the date answer; Monday 8.30 matches only
    // the weekday mark, where 1 is Monday.
    const int oneLessonAlways = teacher("VISI|10.15 - 11.45|\n", "1|VISI|\n");
    const int mondays = teacher("", "1|VISI|\n");
    // "18.30" ends with the text "8.30", so a plain substring search would block the morning
    // lesson too.
    const int eveningOnly = teacher("04.03.2024|18.30 - 20.00|\n", "");
    const int mondayMorning = teacher("", "1|8.30 - 10.00|\n");
    const int never = teacher("", "");
    const int nulls = teacher(QVariant(), QVariant());
    const int always = teacher("VISI|VISI|\n", "");
    // A date goes only with the lesson on its own line: 12.00 is blocked on 5 March, yet free on 1
    // March.
    const int twoEntries = teacher("01.03.2024|8.30 - 10.00|\n05.03.2024|12.00 - 13.30|\n", "");

    struct Case {
        int teacher;
        QDate date;
        // Hours before the point, minutes as hundredths: 8.3 is 8.30 and 10.15 is a quarter past
        // ten.
        double start;
        int expected;
    } cases[] = {
        {wholeDay, monday, 8.3, BlockedOnDate},
        {wholeDay, monday, 18.3, BlockedOnDate},
        {wholeDay, tuesday, 8.3, LecturerAvailable},
        {oneLessonAlways, tuesday, 10.15, BlockedOnDate},
        {oneLessonAlways, monday, 10.15, BlockedOnDate}, // the date mark wins over the Monday mark
        {oneLessonAlways, monday, 8.3, BlockedOnWeekday},
        {oneLessonAlways, tuesday, 8.3, LecturerAvailable},
        {mondays, nextMonday, 12.0, BlockedOnWeekday},
        {mondays, tuesday, 12.0, LecturerAvailable},
        {eveningOnly, monday, 8.3, LecturerAvailable},   // 8.30 does not match 18.30
        {eveningOnly, monday, 18.3, BlockedOnDate},
        {mondayMorning, monday, 8.3, BlockedOnWeekday},
        {mondayMorning, monday, 18.3, LecturerAvailable},
        {never, monday, 8.3, LecturerAvailable},
        {nulls, monday, 8.3, LecturerAvailable},
        {always, tuesday, 14.0, BlockedOnDate},
        {twoEntries, QDate(2024, 3, 5), 12.0, BlockedOnDate},
        {twoEntries, QDate(2024, 3, 1), 12.0, LecturerAvailable},
        {424242, monday, 8.3, LecturerAvailable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LecturerUnavailable(sessionTransaction(), c.teacher, c.date, c.start), c.expected)
            << c.teacher << " " << c.date.toString("dd.MM.yyyy").toStdString() << " " << c.start;
}

TEST_F(UnavailableTest, MarksAreFoundWhateverTheWorkstationDecimalSeparator)
{
    const int t = teacher("04.03.2024|8.30 - 10.00|\n", "");
    const QLocale saved;
    // Latvian writes 8.3 as "8,3", which would not match the stored "8.30".
    QLocale::setDefault(QLocale(QLocale::Latvian, QLocale::Latvia));
    {
        const kv::test::WorkstationPoint workstation(u',');
        EXPECT_EQ(LecturerUnavailable(sessionTransaction(), t, QDate(2024, 3, 4), 8.3), BlockedOnDate);
    }
    // The default locale is shared by the whole process, so later tests would inherit the Latvian
    // one.
    QLocale::setDefault(saved);
}

TEST_F(UnavailableTest, LettersCompareWithoutCase)
{
    const int t = teacher("visi|Visi|\n", "");
    EXPECT_EQ(LecturerUnavailable(sessionTransaction(), t, QDate(2024, 3, 4), 9.0), BlockedOnDate);
}
