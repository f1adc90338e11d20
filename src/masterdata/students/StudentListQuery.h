#pragma once

// The student list's statement: status, a set of chosen students and the
// order of a clicked column; and the quick search by personal code and names.

#include <QList>
#include <QString>
#include <QVariantMap>

namespace kv::masterdata {

struct StudentListFilter {
    QString filterIsnList; // keys from the selection dialog ("12,34"); empty: all
    int status = 3;        // 0 active, 1 exmatriculated, 2 on academic leave, 3 all
    QString sortOrder;     // from StudentSortOrder; empty: surname, first name
};

// The list of students (never the placeholder) with the programme's short
// name. A key list that is not made of whole numbers lists nothing.
QString StudentListSql(const StudentListFilter& filter, QVariantMap& params);

// The ORDER BY expression for a clicked column's field; `current` is kept
// for a field that does not sort (PERS_KODS and unknown fields).
QString StudentSortOrder(const QString& field, const QString& current);

// The parts the quick search compares, from the text typed so far.
struct QuickSearchParts {
    QString firstName; // matched against the start of VARDS
    QString surname;   // against the start of UZVARDS
    QString code;      // against the start of PERS_KODS (first 12 characters)
};
QuickSearchParts SplitQuickSearch(const QString& text);

// Students matching the typed text, best first: personal code, then first
// name and surname, then first name, then surname; within each, by key.
// The placeholder student is never among them.
QList<int> QuickSearchStudents(const QString& text);

} // namespace kv::masterdata
