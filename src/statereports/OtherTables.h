#pragma once

// The counted tables of the statistics form outside the programme tables:
// admitted students by region of residence, mobile students and graduates
// by country of previous education, dormitory residents and languages.

#include "statereports/StatDefinitions.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>
#include <array>

namespace kv::db {
class Transaction;
}

namespace kv::statereports {

struct ResidenceTable {
    qint64 total = 0;                 // "13000": every admitted student
    std::array<qint64, 14> regions{}; // "13001" … "13014" by the district's region code
    qint64 abroad = 0;                // "13015": admitted mobile students of codes 41 to 43
    qint64 unplaced = 0;              // in the total, in no region (no district, or a district without a code)
};
// The students admitted in the report year's admission window (the one
// window of every admission table of the form).
ResidenceTable AdmittedByResidence(kv::db::Transaction& tr, int studyMode, int year);

// One country of previous education: column 1 all its mobile students, the
// rest only the matriculated ones (women, then the four code columns and
// their women).
struct CountryRow {
    QString country;
    QVector<qint64> cells; // 10 columns
};
// Current mobile students (not exmatriculated), one row per country.
QList<CountryRow> MobileStudentsByCountry(kv::db::Transaction& tr, int studyMode);
// Mobile graduates (diploma number present) exmatriculated in the calendar year.
QList<CountryRow> MobileGraduatesByCountry(kv::db::Transaction& tr, int studyMode, int year);

struct DormitoryAndLanguage {
    qint64 dormitory = 0;
    qint64 all = 0, latvian = 0, russian = 0, english = 0, other = 0;
};
DormitoryAndLanguage DormitoryAndLanguageCounts(kv::db::Transaction& tr, int studyMode);

} // namespace kv::statereports
