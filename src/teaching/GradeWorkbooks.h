#pragma once

// The workbooks made of grade rows: results by course of one programme and
// year, and the rating of every programme in one year. Each is computed first
// (a plain table tests read) and written afterwards; a workbook that could not
// be written is reported through the returned text, never as done.

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

// The one rule of "on time" of both workbooks: a grade without a date is in
// time; a dated grade is in time up to and including its semester's last day;
// a semester without an end date makes every dated grade late.
bool GradeInTime(const QDate& graded, const QDate& semesterEnd);

// ---- results by course ----------------------------------------------------

struct ResultsRequest {
    int programme = 0;
    QString studyYear;
    int planIndex = 0;
    QString planText;
};

struct ResultsCourse {
    int course = 0;
    QString name;
    int semesterNo = 0;
};

struct ResultsCell {
    bool graded = false; // the student has a grade row of this column
    int mark = 0;
    int kind = 0;
    double credits = 0;  // as stored on the grade row
    bool inTime = true;
};

struct ResultsStudent {
    int student = 0;
    QString name; // surname, blank, first name
    QString card;
    QString group;
    QList<ResultsCell> cells; // one per course column
    bool firstInTime = true;  // the courses of the first semester number
    bool restInTime = true;   // the courses after it
    double average = 0;       // 0 when no credits count
};

struct ResultsTable {
    QList<ResultsCourse> courses;
    int split = -1; // the last column of the first semester number; -1 with one number only
    QList<ResultsStudent> students;
};

// Every active student of the programme (with the plan condition) against the
// courses graded in the year. A course graded twice in one semester number
// shows its final row. The average weighs the marks of exams, graded passes
// and course papers by their stored credits; a row not graded yet counts with
// its 0, as it is listed (AverageRule::ResultsWorkbook).
ResultsTable ResultsByCourse(kv::db::Transaction& tr, const ResultsRequest& request);

// Writes the table into the workbook; an empty text when written, else why not.
QString WriteResultsWorkbook(const ResultsTable& table, const QString& fileName);

// ---- rating ----------------------------------------------------------------

struct RatingColumn {
    int course = 0;
    QString name;
    int semesterNo = 0;
};

struct RatingCell {
    int mark = 0;
    double credits = 0; // as stored on the grade row
    int kind = 0;
};

struct RatingStudent {
    int student = 0;
    QString name, card, group;
    QList<std::optional<RatingCell>> cells;        // one per column of the sheet
    QList<std::pair<int, bool>> semesterInTime;    // semester number, in time (excused rows count as in time)
    bool allInTime = true;
    std::optional<double> average;                 // weighed by the grade rows' whole credits
    // the programme summary: weighed by the courses' credits, nothing excused
    bool summaryInTime = true;
    std::optional<double> summaryAverage;           // weighed by the courses' whole credits
};

struct RatingSheet {
    int programme = 0;
    int courseYear = 0;
    QString name; // year of study + programme short name
    QList<RatingColumn> columns;
    QList<RatingStudent> students;
};

struct RatingSummary {
    int programme = 0;
    QString name; // programme short name + "_Kopā"
    QList<int> sheets; // indexes of the programme's sheets
};

struct RatingBook {
    QList<RatingSheet> sheets;
    QList<RatingSummary> summaries;
};

// The rating of the year: full-time in-person active students of every
// programme, their grade rows of the year (or marked for it) except passes
// without a mark. One statement over the grade rows.
RatingBook Rating(kv::db::Transaction& tr, const QString& studyYear);

// "0.00": the average as the rating prints it (rounded half away from zero).
QString RatingAverageText(double average);

QString WriteRatingWorkbook(const RatingBook& book, const QString& fileName);

} // namespace kv::teaching
