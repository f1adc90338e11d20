#pragma once

// One line of the student file read into the values of N_STUDENTS, by the
// position of its 30 ";"-separated fields. No database access here.

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv::masterdata {

// The N_STUDENTS column of each of the 30 fields, in file order.
const QStringList& StudentCsvColumns();

// One line read into column values, before anything touches the database.
struct StudentCsvRecord {
    QVariantMap values;      // column -> value; ISRAJONS and ISSTUDPROGR still unresolved
    QString districtName;    // field 4, to be looked up (or created)
    QString programmeCode;   // field 18 as a whole number, or empty when it is not one
    QStringList warnings;    // dates that did not read (the line is still taken)
    QString refusal;         // why the line cannot be taken; empty when it can
};

// Reads one line. No database access.
StudentCsvRecord ParseStudentCsvLine(const QString& line);

// A line with nothing in any of its fields (also one of bare ";", or of NUL
// bytes) creates nothing.
bool IsEmptyStudentLine(const QString& line);

} // namespace kv::masterdata
