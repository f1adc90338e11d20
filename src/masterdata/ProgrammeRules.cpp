/*
 * Holds the logic behind the programme, course and topic editors and the course list. Some
 * functions only convert values: semester lists to and from text, codes to words, a clicked
 * heading to an ORDER BY text. CourseSemesterRow and GradedStudentsText query the database through
 * the session transaction, so a session must exist when they run. The spec builders at the end
 * combine checks, starting values and, for courses, a step before writing that calls
 * CourseSemesterRow to keep the semester link in line with the semester number.
 */
#include "masterdata/ProgrammeRules.h"

#include "core/Session.h"
#include "masterdata/ClassifierRules.h"
#include "masterdata/MasterTables.h"
#include "platform/db/Query.h"

namespace kv::masterdata {

using kv::db::Query;

QList<int> CheckSemesters(const QString& text)
{
    QList<int> out;
    // The bars on both sides are part of the search, so neighbouring items stay distinct:
    // "|1||12|" gives 1 and 12. Numbers outside 1 to 14 in the text are passed over.
    for (int k = 1; k <= 14; ++k)
        if (text.contains(QStringLiteral("|%1|").arg(k)))
            out << k;
    return out;
}

QString CollectSemesters(const QList<int>& semesters)
{
    QString text;
    // Walking the numbers instead of the given list sorts them and drops duplicates: 3, 1, 3 gives
    // "|1||3|".
    for (int k = 1; k <= 14; ++k)
        if (semesters.contains(k))
            text += QStringLiteral("|%1|").arg(k);
    return text;
}

namespace {
int codeOf(const QVariant& v)
{
    // Text that is no number also becomes 0, as toInt gives 0 for it.
    return v.isValid() && !v.isNull() ? v.toInt() : 0;
}
} // namespace

QString CourseStatusShort(const QVariant& izvele)
{
    // The stored code is the index, so the order here must match CourseStatusItems; a new status
    // needs an entry in both lists and a wider range check below.
    static const char* words[] = {"Vispārizgl.", "Nozares", "Izvēles", "Prakse-D", "Nosl.pārbaud.", "Prakse-A"};
    const int c = codeOf(izvele);
    return c >= 0 && c <= 5 ? QString::fromUtf8(words[c]) : QString();
}

QString ControlTypeShort(const QVariant& kontrVeids)
{
    // Indexed by the stored code in the same order as ControlTypeItems.
    static const char* words[] = {"E", "I-ar atz.", "D", "I-bez atz."};
    const int c = codeOf(kontrVeids);
    return c >= 0 && c <= 3 ? QString::fromUtf8(words[c]) : QString();
}

const QList<QString>& CourseStatusItems()
{
    static const QList<QString> items = {QStringLiteral("Vispārizglītojošais studiju kurss"), QStringLiteral("Nozares studiju kurss"),
                                         QStringLiteral("Izvēles studiju kurss"), QStringLiteral("Prakse - D"),
                                         QStringLiteral("Noslēguma pārbaudījums"), QStringLiteral("Prakse - A")};
    return items;
}

const QList<QString>& ControlTypeItems()
{
    static const QList<QString> items = {QStringLiteral("Eksāmens"), QStringLiteral("Ieskaite ar atzīmi"),
                                         QStringLiteral("Kursa darbs"), QStringLiteral("Ieskaite bez atzīmes")};
    return items;
}

QString CourseSortOrder(const QString& field, const QString& current)
{
    static const QList<std::pair<QString, QString>> orders = {
        {QStringLiteral("KODS"), QStringLiteral("KODS, GNOS")},
        {QStringLiteral("GNOS"), QStringLiteral("GNOS, KODS")},
        {QStringLiteral("KREDITPUNKTI"), QStringLiteral("KREDITPUNKTI, GNOS, KODS")},
        {QStringLiteral("SEMESTRIS"), QStringLiteral("SEMESTRIS, GNOS, KODS")},
        {QStringLiteral("IZVELE"), QStringLiteral("IZVELE, GNOS, KODS")},
        {QStringLiteral("KONTR_VEIDS"), QStringLiteral("KONTR_VEIDS, GNOS, KODS")},
    };
    // A heading that is in the table wins over the present order. Clicking the same heading again
    // gives the same text, so the direction never reverses.
    for (const auto& [f, order] : orders)
        if (f == field)
            return order;
    // For any other field the present order is kept only if it is one of the table's texts;
    // otherwise the result is empty, which CourseListSql turns into the default order.
    for (const auto& [f, order] : orders)
        if (order == current)
            return current;
    return {};
}

QString CourseSortField(const QString& sortOrder)
{
    // Looks the order up backwards: with an empty current order, CourseSortOrder depends on the
    // field alone. "GNOS, KODS" therefore leads back to GNOS.
    for (const char* field : {"KODS", "GNOS", "KREDITPUNKTI", "SEMESTRIS", "IZVELE", "KONTR_VEIDS"})
        if (!sortOrder.isEmpty() && CourseSortOrder(QLatin1String(field), QString()) == sortOrder)
            return QLatin1String(field);
    return {};
}

QString CourseListSql(const QString& sortOrder)
{
    // the order is always one of CourseSortOrder's own texts
    const QString order = CourseSortOrder(QString(), sortOrder);
    // An empty field matches no heading, so this call only compares the order with the table's
    // texts. This matters because the order is joined into the SQL as text, while the programme is
    // a bound parameter.
    return QStringLiteral("SELECT ISN, KODS, GNOS, KREDITPUNKTI, SEMESTRIS, IZVELE, KONTR_VEIDS, ECTS_PUNKTI, PASNIEDZEJI, "
                          "STUNDAS, DIPL_ORDER_BY, DIPL_ORDER_BY_EN FROM N_STUDKURSS "
                          "WHERE ISSTUDPROGR=:ISSTUDPROGR AND ISN!=1 ORDER BY ")
        + (order.isEmpty() ? QStringLiteral("SEMESTRIS, IZVELE, KODS, GNOS") : order);
}

void DeriveFromCredits(const QVariant& credits, QVariant& ects, QVariant& hours)
{
    // 4 credits give 6 ECTS points and 160 hours. The two targets are judged separately: if ECTS
    // is already 5 it stays 5, and empty hours still become 160.
    const double kp = credits.isValid() && !credits.isNull() ? credits.toDouble() : 0.0;
    auto unset = [](const QVariant& v) { return !v.isValid() || v.isNull() || v.toDouble() == 0.0; };
    if (unset(ects))
        ects = kp * 1.5;
    if (unset(hours))
        hours = kp * 40.0;
}

QVariant CourseSemesterRow(const QVariant& semesterNumber, int programmeIsn, const QVariant& currentLink)
{
    if (!semesterNumber.isValid() || semesterNumber.isNull())
        return {};
    auto& tr = kv::core::sessionTransaction();
    const int number = semesterNumber.toInt();
    // The current link is tried first, so saving a course again does not move it to the row of a
    // later study year that has the same number.
    if (currentLink.isValid() && !currentLink.isNull()) {
        const QVariant linked = Query::scalar(tr, QStringLiteral("SELECT SEMESTRIS FROM N_SEMESTRI WHERE ISN=:ISN"),
                                              {{QStringLiteral("ISN"), currentLink.toInt()}});
        if (linked.isValid() && linked.toInt() == number)
            return currentLink.toInt();
    }
    // The CASE puts the programme's own rows ahead of the year: for programme 7, its row of
    // 2022/2023 beats another programme's row of 2024/2025. Study years sort correctly as text
    // because they start with a four-digit year, and ISN settles ties so that the choice is
    // repeatable.
    const QVariant found = Query::scalar(tr,
        QStringLiteral("SELECT FIRST 1 ISN FROM N_SEMESTRI WHERE SEMESTRIS=:S AND ISN!=1 "
                       "ORDER BY CASE WHEN ISSTUDPROGR=:P THEN 0 ELSE 1 END, MACIBU_GADS DESCENDING, ISN"),
        {{QStringLiteral("S"), number}, {QStringLiteral("P"), programmeIsn}});
    if (found.isValid())
        return found.toInt();
    // The placeholder is returned only if its row exists, so the link never points to a missing
    // semester.
    if (Query::scalar(tr, QStringLiteral("SELECT ISN FROM N_SEMESTRI WHERE ISN=1")).isValid())
        return 1;
    return {};
}

QString GradedStudentsText(int courseIsn)
{
    // DISTINCT lists a student with several grades once, but students who share both names also
    // become one line. ORDER BY 2, 1 means surname, then first name.
    const kv::db::RowSet rs = Query::select(kv::core::sessionTransaction(),
        QStringLiteral("SELECT DISTINCT N_STUDENTS.VARDS, N_STUDENTS.UZVARDS FROM N_STUDENTS "
                       "JOIN O_ATZIMES ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
                       "WHERE O_ATZIMES.ISSTUDKURSS = :ISSTUDKURSS "
                       "ORDER BY 2, 1"),
        {{QStringLiteral("ISSTUDKURSS"), courseIsn}});
    QString text = QStringLiteral("Ievadītas sekmes pie : \n");
    for (int i = 0; i < rs.size(); ++i) {
        // Index 21 is the 22nd name, so exactly 21 names are listed without the closing "u.c.".
        if (i == 21) {
            text += QStringLiteral("u.c.");
            break;
        }
        text += rs.rows[i].value(1).toString() + u' ' + rs.rows[i].value(0).toString() + u'\n';
    }
    return text;
}

namespace {
kv::ui::FieldCheck required(const char* column, const char* message)
{
    // The lambda keeps its own copy of the column name, as the check is run long after this
    // function has returned.
    const QString c = QLatin1String(column);
    return {c, QString::fromUtf8(message), [c](const kv::core::Record& r) { return kv::ui::IsEmptyValue(r.value(c)); }};
}
} // namespace

kv::ui::EditorSpec ProgrammeEditorSpec()
{
    kv::ui::EditorSpec s{&tables::N_STUDPROGR()};
    s.checks = {
        NameCheck(),
        required("INOS", "Nav ievadīts īsais nosaukums !!!"),
        // the classification name is required by the table as well
        required("KLASIFNOS", "Nav ievadīts klasifikācijas nosaukums !!!"),
    };
    s.startValues = [](kv::core::Record& r) { r[QStringLiteral("STUD_LIMENIS")] = 1; };
    return s;
}

kv::ui::EditorSpec CourseEditorSpec(std::function<int()> programmeOf)
{
    kv::ui::EditorSpec s{&tables::N_STUDKURSS()};
    s.checks = {NameCheck(), required("KREDITPUNKTI", "Nav ievadīti kredītpunkti !!!"),
                required("ECTS_PUNKTI", "Nav ievadīti ECTS punkti !!!"), required("SEMESTRIS", "Nav ievadīts semestris !!!")};
    // The function is stored and called when the starting values are set, so a new course gets the
    // programme current at that moment, or 0 if no function was given.
    s.startValues = [programmeOf = std::move(programmeOf)](kv::core::Record& r) {
        r[QStringLiteral("IZVELE")] = 0;
        r[QStringLiteral("ISSTUDPROGR")] = programmeOf ? programmeOf() : 0;
    };
    // a course with a semester number gets its semester row, so the grade
    // lists and plan copies that join by it find the course
    s.beforeWrite = [](kv::db::Transaction&, kv::core::Record& r) {
        // The old link is passed in along with the number, since CourseSemesterRow keeps it while
        // it still fits. An empty semester number clears the link.
        r[QStringLiteral("ISSEMESTRIS")] = CourseSemesterRow(r.value(QStringLiteral("SEMESTRIS")),
                                                             r.value(QStringLiteral("ISSTUDPROGR")).toInt(),
                                                             r.value(QStringLiteral("ISSEMESTRIS")));
    };
    return s;
}

kv::ui::EditorSpec TopicEditorSpec(std::function<int()> courseOf)
{
    kv::ui::EditorSpec s{&tables::N_TEMA()};
    s.checks = {NameCheck()};
    // As with a new course, the parent is asked for only when the starting values are set; without
    // a function the link is 0.
    s.startValues = [courseOf = std::move(courseOf)](kv::core::Record& r) {
        r[QStringLiteral("ISSTUDKURSS")] = courseOf ? courseOf() : 0;
    };
    return s;
}

} // namespace kv::masterdata
