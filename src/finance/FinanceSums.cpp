/*
 * Reads one row of period sums per student, then either returns those rows as the lines or adds
 * them up by course and group or by programme. Grouped lines get their head count from a second
 * statement that does not look at documents. Debt and overpayment are worked out last, on the
 * finished lines, because they depend on what a line has gathered. Both statements and the status
 * matcher must apply the same student filter, or the counts would not fit the sums.
 */
#include "finance/FinanceSums.h"

#include "core/MyProcKeys.h"
#include "core/MyProcStatus.h"
#include "finance/Balance.h"
#include "finance/Ledger.h"
#include "platform/db/Query.h"

#include <QMap>
#include <QStringList>
#include <memory>

using kv::db::Query;

namespace kv::finance {

namespace {

// Puts the net of invoiced and paid on one side only, so at most one of debt and overpaid is above
// 0.
void settle(SumsLine& l)
{
    const Cents net = l.year - l.paid;
    l.debt = net > 0 ? net : 0;
    l.overpaid = net < 0 ? -net : 0;
}

// Leaves out debt, overpaid and students on purpose: the first two must come from the summed net,
// and the head count is gathered separately.
void add(SumsLine& to, const SumsLine& l)
{
    to.sem1 += l.sem1;
    to.sem2 += l.sem2;
    to.year += l.year;
    to.paid += l.paid;
}

} // namespace

Sums BuildSums(kv::db::Transaction& tr, SumsBy by, const SumsPeriod& period, int kind, const QList<int>& students,
               int status)
{
    Sums out;
    const QString begins = by == SumsBy::Student ? QStringLiteral("Summas par studentiem ")
                           : by == SumsBy::Group ? QStringLiteral("Summas par grupām ")
                                                 : QStringLiteral("Summas par studiju programmām ");
    out.title = begins + period.sem1From.toString(QStringLiteral("dd.MM.yyyy")) + u'-'
                + period.sem2To.toString(QStringLiteral("dd.MM.yyyy"))
                + (NormalKind(kind) == AccountingDocs ? QStringLiteral(" - Grāmatvedības rēķini/Studentu apmaksas")
                                                      : QStringLiteral(" - Studentu rēķini/apmaksas"));
    const kv::core::KeySet chosen(tr, students); // none chosen: all
    const QString where = QStringLiteral(" WHERE 1=1")
                          + (chosen.isEmpty() ? QString() : QStringLiteral(" AND ") + chosen.condition(QStringLiteral("N_STUDENTS.ISN")))
                          + kv::core::StudentStatusSql(status);
    // A to E is the whole period, A to B and C to E the two semesters. The year is summed on its
    // own, so an invoice dated between the semesters counts in the year but in neither semester.
    const QVariantMap params{{QStringLiteral("A"), period.sem1From}, {QStringLiteral("B"), period.sem1To},
                             {QStringLiteral("C"), period.sem2From}, {QStringLiteral("E"), period.sem2To}};
    // one row per student of an existing programme, with the period's sums;
    // ANY tells whether the student has any document in the period at all
    const QString invoices = QStringLiteral(" FROM O_PAVOUT_HD WHERE ISSTUDENTS = N_STUDENTS.ISN AND")
                             + StudentDocDate(QStringLiteral("O_PAVOUT_HD"));
    // The kind condition is not part of these two shared fragments. The sums append it and the
    // DOCS count does not, so DOCS covers documents of both kinds.
    const QString payments = QStringLiteral(" FROM O_APMAKS_HD WHERE ISSTUDENTS = N_STUDENTS.ISN AND")
                             + StudentDocDate(QStringLiteral("O_APMAKS_HD"));
    const QString sql = QStringLiteral(
        "SELECT N_STUDENTS.ISN, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.PERS_KODS, N_STUDENTS.KURSS, "
        "TRIM(COALESCE(N_STUDENTS.GRUPA, '')) AS GRUPA, N_STUDPROGR.ISN AS PROGR, N_STUDPROGR.GNOS, "
        "(SELECT SUM(COALESCE(KOPSUMMA, 0))") + invoices + QStringLiteral("BETWEEN :A AND :E AND")
        + BalanceInvoiceCondition(kind) + QStringLiteral(") AS GADS, "
        "(SELECT SUM(COALESCE(KOPSUMMA, 0))") + invoices + QStringLiteral("BETWEEN :A AND :B AND")
        + BalanceInvoiceCondition(kind) + QStringLiteral(") AS T1, "
        "(SELECT SUM(COALESCE(KOPSUMMA, 0))") + invoices + QStringLiteral("BETWEEN :C AND :E AND")
        + BalanceInvoiceCondition(kind) + QStringLiteral(") AS T2, "
        "(SELECT SUM(COALESCE(SUMMA, 0) + COALESCE(PARPALIKUMS, 0))") + payments + QStringLiteral("BETWEEN :A AND :E AND")
        + BalancePaymentCondition(kind) + QStringLiteral(") AS APM, "
        "(SELECT COUNT(*)") + invoices + QStringLiteral("BETWEEN :A AND :E) "
        " + (SELECT COUNT(*)") + payments + QStringLiteral("BETWEEN :A AND :E) AS DOCS "
        "FROM N_STUDENTS JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR")
        + where + QStringLiteral(
        " ORDER BY N_STUDENTS.UZVARDS COLLATE WIN1257_LV, N_STUDENTS.VARDS COLLATE WIN1257_LV, "
        "N_STUDENTS.PERS_KODS, N_STUDENTS.ISN");
    Query q(tr, sql);
    q.bind(params);
    q.exec();
    std::unique_ptr<kv::core::StudentStatusMatcher> matcher;
    if (status == kv::core::StatusActive || status == kv::core::StatusOnLeave)
        matcher = std::make_unique<kv::core::StudentStatusMatcher>();

    QList<SumsLine> perStudent;
    QList<int> programmeOf;
    while (q.next()) {
        const int student = q.value(0).toInt();
        if (matcher && !matcher->matches(student, status))
            continue;
        SumsLine l;
        l.key = student;
        l.firstName = q.value(1).toString();
        l.name = l.firstName + u' ' + q.value(2).toString();
        l.personalCode = q.value(3).toString();
        l.course = q.value(4).toInt();
        l.group = q.value(5).toString();
        l.year = CentsOf(q, QStringLiteral("GADS"));
        l.sem1 = CentsOf(q, QStringLiteral("T1"));
        l.sem2 = CentsOf(q, QStringLiteral("T2"));
        l.paid = CentsOf(q, QStringLiteral("APM"));
        const bool anyDocument = q.value(12).toInt() > 0;
        // SUM over no rows gives NULL, while documents that cancel out give 0, so validity tells
        // "none of this kind" from "adds up to nothing". A student with no documents at all keeps
        // a line of zeros.
        const bool counted = q.value(8).isValid() || q.value(11).isValid();
        // a student with documents only of the other kind has no line
        if (anyDocument && !counted)
            continue;
        l.students = 0;
        perStudent << l;
        programmeOf << q.value(6).toInt();
        // From here on the name is the programme's, which keyOf needs to build the same key as the
        // counting pass.
        if (by == SumsBy::Programme)
            perStudent.last().name = q.value(7).toString();
    }

    if (by == SumsBy::Student) {
        out.lines = perStudent;
    } else {
        // lines keyed by course and group, or by programme; the students there
        // now are counted whatever the period
        QMap<QString, int> index;
        // The course is padded to six digits so that the map's text order is also the numeric
        // order: course 2, group A gives "000002|A", ahead of "000010|A". A programme key ends in
        // the programme's number, which keeps two programmes of the same name apart.
        auto keyOf = [by](int course, const QString& group, int programme, const QString& name) {
            return by == SumsBy::Group ? QStringLiteral("%1|%2").arg(course, 6, 10, QChar(u'0')).arg(group)
                                       : name + u'|' + QString::number(programme);
        };
        QMap<QString, SumsLine> lines;
        for (int i = 0; i < perStudent.size(); ++i) {
            const SumsLine& s = perStudent[i];
            const QString k = keyOf(s.course, s.group, programmeOf[i], s.name);
            SumsLine& l = lines[k];
            l.key = by == SumsBy::Programme ? programmeOf[i] : 0;
            l.name = by == SumsBy::Programme ? s.name : QString();
            if (by == SumsBy::Group) {
                l.course = s.course;
                l.group = s.group;
            }
            add(l, s);
        }
        // Counts students with no regard to documents, so those passed over above for having only
        // the other kind are included. The LEFT JOIN also keeps students without a programme, who
        // can still belong to a group.
        Query c(tr, QStringLiteral("SELECT N_STUDENTS.ISN, N_STUDENTS.KURSS, TRIM(COALESCE(N_STUDENTS.GRUPA, '')), "
                                   "N_STUDENTS.ISSTUDPROGR, N_STUDPROGR.GNOS FROM N_STUDENTS "
                                   "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR")
                        + where);
        c.exec();
        while (c.next()) {
            if (matcher && !matcher->matches(c.value(0).toInt(), status))
                continue;
            const QString k = keyOf(c.value(1).toInt(), c.value(2).toString(), c.value(3).toInt(), c.value(4).toString());
            // Only lines that already exist are counted; a key met here for the first time adds no
            // line.
            if (lines.contains(k))
                ++lines[k].students;
        }
        if (by == SumsBy::Programme) {
            // by name in the Latvian order the statement gave the students in
            QList<SumsLine> sorted = lines.values();
            // The map's own order goes by character code, which would put a name starting with Š
            // after one with Z.
            std::stable_sort(sorted.begin(), sorted.end(), [](const SumsLine& a, const SumsLine& b) {
                return QString::localeAwareCompare(a.name, b.name) < 0 || (a.name == b.name && a.key < b.key);
            });
            out.lines = sorted;
        } else {
            out.lines = lines.values();
        }
    }
    for (SumsLine& l : out.lines) {
        // Debts are netted within a line, and the totals add the lines' results. With one student
        // owing 60.00 and another overpaid by 30.00, student lines total 60.00 debt and 30.00
        // overpaid, while one group line holding both gives 30.00 debt and no overpayment.
        settle(l);
        add(out.totals, l);
        out.totals.debt += l.debt;
        out.totals.overpaid += l.overpaid;
        out.totals.students += l.students;
    }
    return out;
}

} // namespace kv::finance
