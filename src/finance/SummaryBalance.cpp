/*
 * Builds one line per student with the opening balance, the period's invoices and payments, and
 * the closing balance. The server adds up the documents in one query; the loop then drops students
 * by status or debt and adds the remaining ones to the totals. A student without any document of
 * the chosen kind up to the period's end gets no line.
 */
#include "finance/SummaryBalance.h"

#include "core/MyProcKeys.h"
#include "core/MyProcStatus.h"
#include "finance/Balance.h"
#include "finance/Ledger.h"
#include "platform/db/Query.h"

#include <QStringList>
#include <memory>

using kv::db::Query;

namespace kv::finance {

SummaryBalance BuildSummaryBalance(kv::db::Transaction& tr, const QDate& from, const QDate& to, int kind,
                                   const QList<int>& students, int status, bool debtorsOnly)
{
    SummaryBalance out;
    out.heading = QStringLiteral("Studentu bilance - summārā forma %1 - %2%3")
                      .arg(from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy")),
                           NormalKind(kind) == AccountingDocs
                               ? QStringLiteral(" - Grāmatvedības rēķini/Studentu apmaksas")
                               : QStringLiteral(" - Studentu rēķini/apmaksas"));
    // no students chosen: all of them
    const kv::core::KeySet chosen(tr, students);
    // Stays empty when all students are wanted. The query's WHERE 1=1 lets this text and the
    // status condition each be added as a further AND.
    const QString only = chosen.isEmpty() ? QString() : QStringLiteral(" AND ") + chosen.condition(QStringLiteral("N_STUDENTS.ISN"));
    // The documents are summed per student first (a narrow integer key), and
    // only the one row per student is joined to the student and programme
    // and sorted: grouping the documents by the student's wide columns made
    // the server sort every document row by name and programme text (about
    // six times the raw select of the rows). Empty amounts count as 0, a
    // payment is its placed and unplaced parts.
    const QString sql = QStringLiteral(
        "SELECT N_STUDENTS.ISN, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.PERS_KODS, "
        "N_STUDPROGR.GNOS AS STUDPROGR, N_STUDENTS.ISSTUDPROGR, N_STUDENTS.KURSS, N_STUDENTS.GRUPA, "
        "D.SAK, D.NETO, D.PVN, D.REK, D.APM, D.CITS "
        "FROM (SELECT X.S, SUM(X.SAK) AS SAK, SUM(X.NETO) AS NETO, SUM(X.PVN) AS PVN, SUM(X.REK) AS REK, "
        "  SUM(X.APM) AS APM, SUM(X.CITS) AS CITS FROM ("
        " SELECT O_PAVOUT_HD.ISSTUDENTS AS S, "
        "  IIF(O_PAVOUT_HD.DATUMS < :D1, COALESCE(KOPSUMMA, 0), 0) AS SAK, "
        "  IIF(O_PAVOUT_HD.DATUMS >= :D1, COALESCE(BEZPVNSUMMA, 0), 0) AS NETO, "
        "  IIF(O_PAVOUT_HD.DATUMS >= :D1, COALESCE(PVNSUMMA, 0), 0) AS PVN, "
        "  IIF(O_PAVOUT_HD.DATUMS >= :D1, COALESCE(KOPSUMMA, 0), 0) AS REK, "
        "  CAST(0 AS NUMERIC(18,2)) AS APM, CAST(0 AS NUMERIC(18,2)) AS CITS "
        " FROM O_PAVOUT_HD WHERE O_PAVOUT_HD.DATUMS > :D0 AND O_PAVOUT_HD.DATUMS <= :D2 AND")
        + BalanceInvoiceCondition(kind) + QStringLiteral(
        " UNION ALL "
        " SELECT O_APMAKS_HD.ISSTUDENTS, "
        "  IIF(O_APMAKS_HD.DATUMS < :D1, -(COALESCE(SUMMA, 0) + COALESCE(PARPALIKUMS, 0)), 0), 0, 0, 0, "
        "  IIF(O_APMAKS_HD.DATUMS >= :D1 AND COALESCE(APMAKSVEIDS, 0) <= 1, COALESCE(SUMMA, 0) + COALESCE(PARPALIKUMS, 0), 0), "
        "  IIF(O_APMAKS_HD.DATUMS >= :D1 AND COALESCE(APMAKSVEIDS, 0) > 1, COALESCE(SUMMA, 0) + COALESCE(PARPALIKUMS, 0), 0) "
        " FROM O_APMAKS_HD WHERE O_APMAKS_HD.DATUMS > :D0 AND O_APMAKS_HD.DATUMS <= :D2 AND")
        + BalancePaymentCondition(kind) + QStringLiteral(
        ") X GROUP BY X.S) D "
        "JOIN N_STUDENTS ON N_STUDENTS.ISN = D.S "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE 1=1") + only + kv::core::StudentStatusSql(status) + QStringLiteral(
        " ORDER BY N_STUDPROGR.GNOS COLLATE WIN1257_LV, N_STUDENTS.ISSTUDPROGR, N_STUDENTS.KURSS, N_STUDENTS.GRUPA, "
        "N_STUDENTS.UZVARDS COLLATE WIN1257_LV, N_STUDENTS.VARDS COLLATE WIN1257_LV, N_STUDENTS.PERS_KODS, N_STUDENTS.ISN");
    // Invoices and payments are stacked by column position, so both halves must keep the same
    // column order. A document dated before :D1 goes into SAK alone, an invoice as plus and a
    // payment as minus; from :D1 on it goes into the period's columns. Payment types 0, 1 and
    // empty count in APM, higher ones in CITS. The programme is a LEFT JOIN, so a student without
    // one is still listed.
    Query q(tr, sql);
    // D0 itself is left out, while both the first and the last day of the period are counted.
    q.bind({{QStringLiteral("D0"), BalanceLowerBound()}, {QStringLiteral("D1"), from}, {QStringLiteral("D2"), to}});
    q.exec();
    // statuses decided by the orders need the matcher (read once for all)
    std::unique_ptr<kv::core::StudentStatusMatcher> matcher;
    while (q.next()) {
        SummaryLine l;
        l.student = q.value(0).toInt();
        if (status == kv::core::StatusActive || status == kv::core::StatusOnLeave) {
            // Created at the first row that needs it, so an empty result or another status never
            // builds one.
            if (!matcher)
                matcher = std::make_unique<kv::core::StudentStatusMatcher>();
            // Skipped before anything is added, so the totals cover the listed students only.
            if (!matcher->matches(l.student, status))
                continue;
        }
        l.name = q.value(1).toString() + u' ' + q.value(2).toString() + u' ' + q.value(3).toString();
        l.programme = q.value(4).toString();
        l.course = q.value(6).toInt();
        l.group = q.value(7).toString();
        l.opening = CentsOf(q, QStringLiteral("SAK"));
        l.net = CentsOf(q, QStringLiteral("NETO"));
        l.vat = CentsOf(q, QStringLiteral("PVN"));
        l.invoiced = CentsOf(q, QStringLiteral("REK"));
        l.paid = CentsOf(q, QStringLiteral("APM"));
        l.paidOther = CentsOf(q, QStringLiteral("CITS"));
        // Opening 150.00, invoiced 121.00 and paid 80.00 give a closing balance of 191.00. Net and
        // VAT are left out, since the invoiced sum comes from the invoices' own totals.
        l.closing = l.opening + l.invoiced - l.paid - l.paidOther;
        // A balance of exactly 0 is no debt, and neither is a credit below it. The test uses the
        // closing balance, so a student who owed at the start but has paid since is left out.
        if (debtorsOnly && l.closing <= 0)
            continue;
        // The totals are a line of the same type with only the amounts filled in. They are added
        // after both filters, so they match the lines returned.
        SummaryLine& t = out.totals;
        t.opening += l.opening;
        t.net += l.net;
        t.vat += l.vat;
        t.invoiced += l.invoiced;
        t.paid += l.paid;
        t.paidOther += l.paidOther;
        t.closing += l.closing;
        out.lines << l;
    }
    return out;
}

} // namespace kv::finance
