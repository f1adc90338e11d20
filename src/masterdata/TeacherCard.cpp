/*
 * Builds the rules for saving a teacher: two checks, each with a field, a message and a test that
 * is true when the field is empty, and a function that composes the log text from the record it is
 * given.
 */
#include "masterdata/TeacherCard.h"

#include "masterdata/MasterTables.h"

namespace kv::masterdata {

using kv::core::Record;
using kv::ui::IsEmptyValue;

kv::ui::EditorSpec TeacherEditorSpec()
{
    kv::ui::EditorSpec s{&tables::N_PASNIEDZEJS()};
    s.checks = {
        {QStringLiteral("VARDS"), QStringLiteral("Nav ievadīts vārds !!!"),
         [](const Record& r) { return IsEmptyValue(r.value(QStringLiteral("VARDS"))); }},
        {QStringLiteral("UZVARDS"), QStringLiteral("Nav ievadīts uzvārds !!!"),
         [](const Record& r) { return IsEmptyValue(r.value(QStringLiteral("UZVARDS"))); }},
    };
    s.logNumber = [](const Record& r) {
        return r.value(QStringLiteral("VARDS")).toString() + u' ' + r.value(QStringLiteral("UZVARDS")).toString();
    };
    return s;
}

} // namespace kv::masterdata
