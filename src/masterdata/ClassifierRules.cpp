/*
 * Builds the rules the classifier editors work by: which fields are checked before a save, with
 * their messages, and what a new record starts with. NameCheck serves all three spec builders,
 * which pair it with a table definition from MasterTables. The checks and starting values are
 * lambdas over the Record handed to them, so values and the clock are read when they run, not when
 * the spec is built.
 */
#include "masterdata/ClassifierRules.h"

#include "masterdata/MasterTables.h"
#include "platform/clock/Clock.h"

namespace kv::masterdata {

using kv::core::Record;
using kv::ui::IsEmptyValue;

kv::ui::FieldCheck NameCheck()
{
    return {QStringLiteral("GNOS"), QStringLiteral("Nav ievadīts nosaukums !!!"),
            [](const Record& r) { return IsEmptyValue(r.value(QStringLiteral("GNOS"))); }};
}

kv::ui::EditorSpec SimpleClassifierEditorSpec(const kv::core::TableDef& table)
{
    kv::ui::EditorSpec s{&table};
    s.checks = {NameCheck()};
    // The table is recognised by its address. That works because N_PRECE() returns the same static
    // object on every call; a copy of the definition would not get the starting tax rate.
    if (&table == &tables::N_PRECE())
        s.startValues = [](Record& r) { r[QStringLiteral("NODOKLIS")] = 22; };
    return s;
}

kv::ui::EditorSpec OrderWordingEditorSpec()
{
    kv::ui::EditorSpec s{&tables::N_PAVELES()};
    s.checks = {NameCheck()};
    return s;
}

QString CurrentStudyYear(const QDate& today)
{
    // From January to August the year began in the previous calendar year: 31 August 2024 gives
    // "2023/2024", 1 September 2024 gives "2024/2025".
    const int start = today.month() >= 9 ? today.year() : today.year() - 1;
    return QStringLiteral("%1/%2").arg(start).arg(start + 1);
}

QList<kv::ui::FieldCheck> SemesterChecks()
{
    // Reduces a stored date-time or a plain date to the day, so a period that starts and ends on
    // the same day passes whatever its times are.
    auto date = [](const Record& r, const char* c) {
        const QVariant v = r.value(QLatin1String(c));
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    };
    return {
        {QStringLiteral("DatNo"), QStringLiteral("Nav korekti semestra laika periodi !!!"),
         [date](const Record& r) {
             const QDate from = date(r, "DATUMS_NO"), to = date(r, "DATUMS_LIDZ");
             // a typed text that is no date is no period either
             return !from.isValid() || !to.isValid() || from > to;
         }},
        NameCheck(),
        {QStringLiteral("SEMESTRIS"), QStringLiteral("Nav ievadīts semestris !!!"),
         [](const Record& r) { return IsEmptyValue(r.value(QStringLiteral("SEMESTRIS"))); }},
        {QStringLiteral("MACIBU_GADS"), QStringLiteral("Nav ievadīts mācību gads !!!"),
         [](const Record& r) { return IsEmptyValue(r.value(QStringLiteral("MACIBU_GADS"))); }},
        {QStringLiteral("ISSTUDPROGR"), QStringLiteral("Nav izvēlēta studiju programma !!!"),
         [](const Record& r) { return r.value(QStringLiteral("ISSTUDPROGR")).toInt() == 0; }},
    };
}

kv::ui::EditorSpec SemesterEditorSpec()
{
    kv::ui::EditorSpec s{&tables::N_SEMESTRI()};
    s.checks = SemesterChecks();
    s.startValues = [](Record& r) {
        r[QStringLiteral("VALODA")] = QStringLiteral("LV");
        r[QStringLiteral("MACIBU_GADS")] = CurrentStudyYear(kv::clock::today());
        // a new semester's period starts as today, as its date fields show
        r[QStringLiteral("DATUMS_NO")] = kv::clock::today();
        r[QStringLiteral("DATUMS_LIDZ")] = kv::clock::today();
    };
    return s;
}

} // namespace kv::masterdata
