#pragma once

// The test-result printouts: their data (one statement each), the one grade
// rule of an attempt, and the three print forms.

#include "platform/db/Query.h"
#include "platform/report/Printout.h"

#include <QDate>

namespace kv::elearning {

// The period and topic every result printout is asked for; the period
// includes its last day whatever the time of an attempt.
struct ResultQuery {
    QDate from;
    QDate to;
    int topic = 0;
};

// An attempt's grade: correct answers × 10 / questions of the attempt,
// halves away from zero; -1 (printed empty) for an attempt without rows.
int AttemptGrade(int correct, int total);
QString GradeText(int grade);

// One row per attempt of a student: UZVARDS, VARDS, STUDKURSS, TEMA, TESTNOS,
// ISN (test), DATUMS, ISUSER, PAREIZI_SKAITS, NEPAREIZI_SKAITS, KOPA, ATZIME.
kv::db::RowSet SummaryRows(kv::db::Transaction& tr, const ResultQuery& q);
// One row per answer of a student's attempt, the attempts kept together:
// the summary's columns (per attempt) plus JAUTAJUMS, PAREIZAATBILDE,
// ATBILDE, PAREIZI ("+" or "-").
kv::db::RowSet DetailRows(kv::db::Transaction& tr, const ResultQuery& q);
// One row per live question of the topic with answers in the period, all
// users: TESTNOS, ISN (test), JAUTAJUMS, ISJAUTAJUMS, TEMA, PAREIZI_SKAITS,
// NEPAREIZI_SKAITS.
kv::db::RowSet QuestionStatRows(kv::db::Transaction& tr, const ResultQuery& q);

// The print forms; set Query and Preview() (or layout() in tests).
class ResultPrintout : public kv::report::Printout {
public:
    ResultQuery Query;

protected:
    QString noDataText() const override { return QStringLiteral("Nav datu !!!"); }
    void addPageHeader(const QString& title);
    QString m_orgName;
};

class TPrTestuRezSummara : public ResultPrintout {
public:
    TPrTestuRezSummara();
};

class TPrTestuRezIzversta : public ResultPrintout {
public:
    TPrTestuRezIzversta();
};

class TPrTestuRezJautajumuStat : public ResultPrintout {
public:
    TPrTestuRezJautajumuStat();
};

} // namespace kv::elearning
