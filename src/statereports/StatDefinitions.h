#pragma once

// The definitions every state-report page counts by, named once: who is an
// active (enrolled) student on a day, who was admitted in a report year,
// the programme-code groups with their texts and row codes, the study end
// text, and the settings the pages print.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace kv::db {
class Transaction;
}

namespace kv::statereports {

// --- the programme-code groups of the programme tables

struct ProgrammeCodeGroup {
    int flag2;             // 410, 421 … 510: names the group
    int flag1;             // 1 for the first four groups, 2 for the rest
    QString codeText;      // "41....", "42(1).." …
    QString levelText;
    QString continuation;  // a second line of the level text, or empty
    // The condition over N_STUDPROGR (alias P) that selects the group's
    // programmes: the code's first two digits, and for the two "42" groups
    // the study length split: up to 4 years, or longer.
    QString condition() const;
};

const QList<ProgrammeCodeGroup>& ProgrammeCodeGroups();

// The group of a programme as an SQL expression over N_STUDPROGR P: the
// group's FLAG2, or 0 for a programme in no group (codes 49, 50 …, and "42"
// without a length).
QString ProgrammeGroupExpression();
// The row code of a group in a table whose codes start with `table`
// (1 gives "1100", "1200", "1250" …; 3 gives "3100" …) and the prefix of
// its detail rows (11, 120, 125 …).
int GroupRowCode(int table, int flag2);
int DetailPrefix(int table, int flag2);

// The code of a detail row: the group's prefix, a "0" when the running
// number is below 10 and the prefix has two digits, then the number.
QString RowCode(int prefix, int number);

// --- students

// An active student on day :D with financing :F, over N_STUDENTS S: enrolled
// on or before the day, not exmatriculated by it, and named on a live
// enrolment order line. The EXISTS keeps one row per student however many
// enrolment lines name them.
QString ActiveStudentCondition();
// The live-order condition over an order header and its student line
// (aliases HD and DT unless given).
QString LiveOrderCondition(const QString& header = QStringLiteral("HD"), const QString& line = QStringLiteral("DT"));

struct DateWindow {
    QDate from;
    QDate to; // both included
};
// The admission window of a report year y, for every table of the form that
// counts admitted students: the day after 1 October of y-1 up to 1 October
// of y, so that no 1 October falls into two report years.
DateWindow AdmissionWindow(int year);
// The leaving window of a report year y, for the tables that count
// exmatriculated students and graduates: 1 September of y-1 to 31 August of y.
DateWindow LeavingWindow(int year);
// A window as its headings print it: "02.10.2025." + separator + "01.10.2026.".
QString WindowText(const DateWindow& w, const QString& separator);

// --- numbers and texts

// A study length read exactly as hundredths of a year (3.4 is 340, never 339).
qint64 LengthHundredths(double length);
// "2.5"-style text of a length (one decimal, "0.0").
QString LengthText(qint64 hundredths);
// The study end text from the start year and the length: "2015 Jūn",
// "2016 Jan", or the year alone when the first decimal is 0 (2.05).
QString StudyEndText(int startYear, qint64 lengthHundredths);

// A count as the programme tables print it: the number and one blank.
QString CountText(qint64 n);
// A count that prints as an empty cell below 1.
QString CountOrEmpty(qint64 n);

// The institution row of the settings.
struct Institution {
    QString orgName, address, regNr, regNrEducation, directorName, directorPhone, mail;
};
Institution ReadInstitution(kv::db::Transaction& tr);

// Settings the pages print (kept in the program's settings, "StateReports").
QString MinistryPhone();
QString StatisticsOfficeContact();
QString StatisticsPortal();
QStringList EuCountries();

} // namespace kv::statereports
