/*
 * Describes a grade row of O_ATZIMES for the shared record editor: its columns, the value a new
 * row starts with, the checks on its fields and the log rows written for it. GradeEditorSpec ties
 * these together as callbacks that work on the Record they are handed. The duplicate check also
 * queries the session's transaction, while the log writer uses the transaction and key passed to
 * it. TeacherPost is a separate lookup beside the specification.
 */
#include "teaching/GradeRecord.h"

#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "teaching/GradeSheets.h"


namespace kv::teaching {

namespace {

using kv::core::Record;
using kv::db::Query;

// Zero, negative numbers and text that is not a number count as no key too, because toInt gives 0
// for what it cannot read.
bool isEmptyKey(const QVariant& v)
{
    return !v.isValid() || v.isNull() || v.toInt() <= 0;
}

// A missing value is not negative, so a field left empty passes.
bool negative(const QVariant& v)
{
    return v.isValid() && !v.isNull() && v.toDouble() < 0;
}

// Another grade of the student for the same course, semester and study year.
bool duplicate(const Record& r)
{
    // IS NOT DISTINCT FROM treats two NULLs as equal, so a second grade without a semester or
    // study year is still found; a plain = would never match it. For that to work, an empty year
    // or a semester key of 0 is first turned into a NULL parameter. The last condition keeps a
    // saved row from matching itself; a record without a key yet compares against 0.
    return Query::scalar(kv::core::sessionTransaction(), QStringLiteral(
               "SELECT COUNT(*) FROM O_ATZIMES WHERE ISSTUDENTS = :S AND ISSTUDKURSS = :K "
               "AND ISSEMESTRIS IS NOT DISTINCT FROM :SEM AND MAC_GADS IS NOT DISTINCT FROM :G AND ISN <> :ISN"),
               {{QStringLiteral("S"), r.value(QStringLiteral("ISSTUDENTS"))},
                {QStringLiteral("K"), r.value(QStringLiteral("ISSTUDKURSS"))},
                {QStringLiteral("SEM"), isEmptyKey(r.value(QStringLiteral("ISSEMESTRIS"))) ? QVariant()
                                                                                           : r.value(QStringLiteral("ISSEMESTRIS"))},
                {QStringLiteral("G"), kv::ui::IsEmptyValue(r.value(QStringLiteral("MAC_GADS"))) ? QVariant()
                                                                                               : r.value(QStringLiteral("MAC_GADS"))},
                {QStringLiteral("ISN"), r.value(QStringLiteral("ISN")).toInt()}})
               .toInt()
        > 0;
}

} // namespace

namespace tables {

const kv::core::TableDef& O_ATZIMES()
{
    // Static because GradeEditorSpec stores the address of this definition, which has to outlive
    // the call.
    static const kv::core::TableDef t = kv::core::DescribeTable(QStringLiteral("O_ATZIMES"), {
        {QStringLiteral("ISSTUDENTS")},    {QStringLiteral("ISSTUDKURSS")},      {QStringLiteral("ISPASNIEDZEJS")},
        {QStringLiteral("PASN_AKADEM_AMATS"), 50}, {QStringLiteral("DATUMS")},   {QStringLiteral("TERMINS")},
        {QStringLiteral("IESUT_DAT")},     {QStringLiteral("IRTERMINA"), 1},    {QStringLiteral("TERM_MAC_GADS"), 9},
        {QStringLiteral("ATZIME")},        {QStringLiteral("VEIDS")},           {QStringLiteral("MAC_GADS"), 9},
        {QStringLiteral("ISSEMESTRIS")},   {QStringLiteral("SEMESTRIS")},       {QStringLiteral("KREDITPUNKTI")},
        {QStringLiteral("ECTS_PUNKTI")},   {QStringLiteral("LAPAS_NR")},        {QStringLiteral("ATZ_UZ_DIPLOMA"), 1},
    });
    return t;
}

} // namespace tables

kv::ui::EditorSpec GradeEditorSpec(std::function<int()> student)
{
    kv::ui::EditorSpec s{&tables::O_ATZIMES()};
    // The function is captured, not its result, so the student is asked for each time start values
    // are filled in and not once when the specification is built.
    s.startValues = [student](Record& r) { r[QStringLiteral("ISSTUDENTS")] = student(); };
    // the value checks are the grade grid's, one field at a time
    auto bad = [](const char* column, const QString& message) {
        // Only the named column's value is handed to CheckGradeValues and the other two go in as
        // empty variants, so a bad credit value is not reported against the mark. For KREDITPUNKTI
        // the call is (empty, value, empty). Any non-empty answer fails the field, but the text
        // shown is the message given here.
        return kv::ui::FieldCheck{QString::fromLatin1(column), message, [c = QString::fromLatin1(column)](const Record& r) {
            const QVariant v = r.value(c);
            return !CheckGradeValues(c == QLatin1String("ATZIME") ? v : QVariant(),
                                     c == QLatin1String("KREDITPUNKTI") ? v : QVariant(),
                                     c == QLatin1String("ECTS_PUNKTI") ? v : QVariant())
                        .isEmpty();
        }};
    };
    // Each predicate returns true when the value is bad. ISSTUDKURSS has two entries, one for a
    // missing course and one for a repeated grade; with a NULL course the duplicate query matches
    // nothing, so only the first applies.
    s.checks = {
        {QStringLiteral("ISSTUDKURSS"), QStringLiteral("Nav ievadīts studiju kursa nosaukums !!!"),
         [](const Record& r) { return isEmptyKey(r.value(QStringLiteral("ISSTUDKURSS"))); }},
        {QStringLiteral("ISPASNIEDZEJS"), QStringLiteral("Nav ievadīts docētājs !!!"),
         [](const Record& r) { return isEmptyKey(r.value(QStringLiteral("ISPASNIEDZEJS"))); }},
        bad("ATZIME", MarkOutOfRange),
        bad("KREDITPUNKTI", CreditsNegative),
        bad("ECTS_PUNKTI", EctsNegative),
        {QStringLiteral("LAPAS_NR"), QStringLiteral("Lapas numurs nevar būt negatīvs !!!"),
         [](const Record& r) { return negative(r.value(QStringLiteral("LAPAS_NR"))); }},
        {QStringLiteral("ISSTUDKURSS"), QStringLiteral("Šāds studiju kurss šajā semestrī un mācību gadā jau ir ievadīts !"),
         &duplicate},
    };
    // two log rows, each with the row's real key: the course's name, and the grade's values
    s.writeLog = [](kv::db::Transaction& tr, const Record& r, int key, bool inserted) {
        // An inserted row is logged as "J", the same key the grade import writes, and a changed
        // one as "L".
        const QString logKey = inserted ? QStringLiteral("J") : QStringLiteral("L");
        auto v = [&](const char* c) { return r.value(QString::fromLatin1(c)); };
        // The record holds only the course's key, so its name is read here for the log.
        const QString course = Query::scalar(tr, QStringLiteral("SELECT GNOS FROM N_STUDKURSS WHERE ISN = :K"),
                                             {{QStringLiteral("K"), v("ISSTUDKURSS")}}).toString();
        kv::core::WriteOperationLog(tr, logKey, course, QStringLiteral("O_ATZIMES"),
                                    QDateTime(kv::clock::today(), QTime(0, 0)), key);
        // Unlike the row before it, this one carries the grade's own date instead of today's, and
        // a note of the values in place of the course name.
        kv::core::WriteOperationLog(tr, logKey, {}, QStringLiteral("O_ATZIMES"), QDateTime(v("DATUMS").toDate(), QTime(0, 0)),
                                    key, GradeLogNote(v("ISSTUDENTS"), v("ISPASNIEDZEJS"), v("ISSTUDKURSS"), v("MAC_GADS"), v("ATZIME")));
    };
    return s;
}

QString TeacherPost(kv::db::Transaction& tr, int teacher)
{
    // Reads through the caller's transaction, so changes made there but not yet committed are
    // seen; a NULL post comes back as an empty string.
    return Query::scalar(tr, QStringLiteral("SELECT AKADEM_AMATS FROM N_PASNIEDZEJS WHERE ISN = :ISN"),
                         {{QStringLiteral("ISN"), teacher}}).toString();
}

} // namespace kv::teaching
