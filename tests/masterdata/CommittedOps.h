#pragma once

// The masterdata logic as a window runs it: each call in a unit of work of
// its own on the session's connection, committed.

#include "core/Session.h"
#include "masterdata/plans/StudyPlanWork.h"
#include "masterdata/plans/StudyPlans.h"
#include "masterdata/students/AutoInvoices.h"
#include "support/TestSupport.h"

namespace kv::test {

inline bool addCourseToPlan(int course, int student, const QString& year)
{
    return DbTest::committed([&](kv::db::Transaction& tr) { return kv::masterdata::AddCourseToPlan(tr, course, student, year); });
}
inline int addRememberedCourses(const QString& keys, int student)
{
    // asked first, as the window does, then written
    const QSet<int> again = kv::masterdata::AskAddPlanCoursesAgain(
        kv::masterdata::RepeatedRememberedRows(kv::core::sessionTransaction(), keys, student));
    return DbTest::committed([&](kv::db::Transaction& tr) { return kv::masterdata::AddRememberedCourses(tr, keys, student, again); });
}
inline bool updatePlanCell(int plan, const QString& column, const QVariant& value, const QVariant& read)
{
    return DbTest::committed([&](kv::db::Transaction& tr) { return kv::masterdata::UpdatePlanCell(tr, plan, column, value, read); });
}
inline int copyAutoInvoices(int from, const QList<int>& to)
{
    return DbTest::committed([&](kv::db::Transaction& tr) { return kv::masterdata::CopyAutoInvoices(tr, from, to); });
}
inline void deleteAutoInvoice(int isn)
{
    DbTest::committed([&](kv::db::Transaction& tr) { kv::masterdata::DeleteAutoInvoice(tr, isn); });
}

} // namespace kv::test
