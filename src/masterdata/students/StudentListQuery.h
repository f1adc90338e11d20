#pragma once

// The student list's quick search by personal code and names. The list's
// statement, shared with its printout, is core/StudentListSql.h.

#include "core/StudentListSql.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace kv::masterdata {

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
