#pragma once

// Sums for a period made of two semester periods: what was invoiced in each
// semester and in the whole period, what was paid in it, and the debt or
// overpayment, one line per student, per course and group, or per study
// programme. Payments follow the student balance's kind rule.

#include "finance/Money.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

struct SumsPeriod {
    QDate sem1From, sem1To, sem2From, sem2To; // the whole period: sem1From to sem2To
};

enum class SumsBy { Student, Group, Programme };

struct SumsLine {
    int key = 0;            // student or programme key; 0 for a group line
    QString name;           // "Vārds Uzvārds", the programme's name
    QString firstName;      // a student's line: "Vārds" (it may hold blanks itself)
    QString personalCode;
    int course = 0;
    QString group;          // trimmed
    int students = 0;       // group and programme lines: the students there now
    Cents sem1 = 0, sem2 = 0, year = 0, paid = 0, debt = 0, overpaid = 0;
};

struct Sums {
    QString title;
    QList<SumsLine> lines;
    SumsLine totals; // debt and overpaid: of the lines
};

// `students` empty: all; `status` the student list's status index.
Sums BuildSums(kv::db::Transaction& tr, SumsBy by, const SumsPeriod& period, int kind, const QList<int>& students,
               int status);

} // namespace kv::finance
