#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace kv::masterdata {

// Which teachers the list shows (the index of "Aktīvie", "Neaktīvie", "Visi").
enum class TeacherFilter { Active = 0, Inactive = 1, All = 2 };

// The teacher list statement. A teacher is active while the date of leaving
// is empty or not before today, so a teacher leaving today is still active
// and every teacher is either active or inactive.
QString TeacherListSql(TeacherFilter filter, const QDate& today, QVariantMap& params);

} // namespace kv::masterdata
