/*
 * Turns a student's invoices and payments into dated rows with a running balance and late fees.
 * BuildStatement first reads the invoices with their allocations, then adds rows for payments and
 * parts that belong to none of those invoices. It sorts everything by date and makes one last pass
 * that works out what each row moves the balance by and sums the printed rows. The late fee is
 * figured per invoice while its rows are read, from payments up to the penalty date, which may
 * differ from those counted in the period.
 */
#include "finance/Statement.h"

#include "finance/Balance.h"
#include "finance/Ledger.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <cmath>

using kv::db::Query;

namespace kv::finance {

namespace {

// The conditional picks the member itself, so += adds to it in place. A payment without a type
// reads as 0 and counts as bank.
void addPaid(StatementLine& l, int payType, Cents amount)
{
    (payType == 0 ? l.bank : payType == 1 ? l.cash : l.other) += amount;
}

// An invalid date gives an empty text.
QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

LateFee LateFeeOf(const QDate& due, const QDate& lastPayment, Cents open, double ratePercent,
                  const QDate& penaltyDate)
{
    LateFee out;
    // no due date, or last paid by it: no fee
    if (!due.isValid() || (lastPayment.isValid() && lastPayment <= due))
        return {std::nullopt, 0};
    // Also reached when the invoice is overpaid, or when its total is 0 and nothing was paid. In
    // that last case lastPayment is invalid, daysTo gives 0 and the invoice counts as 0 days late.
    if (open <= 0) {
        // settled, late: days to the payment that settled it, no fee
        out.days = static_cast<int>(std::max<qint64>(0, due.daysTo(lastPayment)));
        return out;
    }
    // A penalty date before the due date would give negative days and a negative fee, so it is
    // held at 0.
    const int days = static_cast<int>(std::max<qint64>(0, due.daysTo(penaltyDate)));
    out.days = days;
    // The open cents are turned into a whole amount first: 10000 cents open at 0.1 percent for 10
    // days is 0.1 / 100 * 100.00 * 10 = 1.00.
    out.fee = ToCents(ratePercent / 100.0 * (static_cast<double>(open) / 100.0) * days);
    return out;
}

Statement BuildStatement(kv::db::Transaction& tr, int student, const QDate& from, const QDate& to, int kind,
                         const QDate& penaltyDate)
{
    Statement st;
    st.penaltyDate = penaltyDate;
    st.title = QStringLiteral("STUDENTA BILANCE %1-%2%3")
                   .arg(dateText(from), dateText(to),
                        NormalKind(kind) == AccountingDocs
                            ? QStringLiteral(" - Grāmatvedības rēķini + Studenta apmaksas")
                            : QStringLiteral(" - Studentu rēķini"));
    // The conditions are joined into the SQL below with no spaces added, so each has to bring its
    // own at both ends.
    const QString invKind = BalanceInvoiceCondition(kind);
    const QString payKind = BalancePaymentCondition(kind);
    const QVariantMap p{{QStringLiteral("S"), student},
                        {QStringLiteral("D0"), BalanceLowerBound()},
                        {QStringLiteral("D1"), to}};

    // Stays 0 when the student is not found; the statement is still built, with empty names and no
    // fee above 0.
    double rate = 0;
    {
        Query q(tr, QStringLiteral("SELECT VARDS, UZVARDS, PERS_KODS, STUDAPL_NR, COALESCE(SODPROC, 0) "
                                   "FROM N_STUDENTS WHERE ISN=:S"));
        q.bind(QStringLiteral("S"), student);
        q.exec();
        if (q.next()) {
            st.studentName = q.value(0).toString() + u' ' + q.value(1).toString();
            // The four texts go in with one arg call, so a percent sign inside a name is not taken
            // for a place marker.
            st.studentHeading = QStringLiteral("%1 %2 Pers.kods :%3 Apliecības Nr :%4")
                                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                         q.value(3).toString())
                                    .left(200);
            rate = q.value(4).toDouble();
        }
    }

    // invoices, and all their allocations up to the later of the period's end
    // and the penalty date in one statement
    QList<StatementLine> lines;
    {
        // A copy, since the payment queries further down use p and have no :D2. With the period
        // ending 31.01 and a penalty date of 15.02, a payment of 10.02 is read here for the late
        // fee, though it is outside the period.
        QVariantMap pp = p;
        pp.insert(QStringLiteral("D2"), std::max(to, penaltyDate));
        // The payment's kind and dates are tested in the join, not in WHERE, so an invoice without
        // a matching payment still gives a row, with an empty payment date. Sorting by invoice
        // date and key keeps one invoice's rows together, which the loop below relies on.
        Query q(tr, QStringLiteral(
            "SELECT O_PAVOUT_HD.ISN, O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.NUMURS, O_PAVOUT_HD.APMAKS_LIDZ, "
            "COALESCE(O_PAVOUT_HD.KOPSUMMA, 0) AS KOPSUMMA, "
            "O_APMAKS_DT.SUMMA AS DALA, O_APMAKS_HD.DATUMS AS APMDAT, O_APMAKS_HD.APMAKSVEIDS, O_APMAKS_HD.NUMURS AS APMNR "
            "FROM O_PAVOUT_HD "
            "LEFT JOIN O_APMAKS_DT ON O_APMAKS_DT.ISPAVOUTHD = O_PAVOUT_HD.ISN "
            "LEFT JOIN O_APMAKS_HD ON O_APMAKS_HD.ISN = O_APMAKS_DT.ISAPMAKSHD "
            "  AND O_APMAKS_HD.DATUMS > :D0 AND O_APMAKS_HD.DATUMS <= :D2 AND") + payKind + QStringLiteral(
            "WHERE O_PAVOUT_HD.ISSTUDENTS = :S AND") + StudentDocDate(QStringLiteral("O_PAVOUT_HD"))
            + QStringLiteral("> :D0 AND") + StudentDocDate(QStringLiteral("O_PAVOUT_HD")) + QStringLiteral("<= :D1 AND")
            + invKind + QStringLiteral("ORDER BY O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.ISN, O_APMAKS_HD.DATUMS, O_APMAKS_DT.ISN"));
        q.bind(pp);
        q.exec();
        Cents allocatedToPenalty = 0;
        QDate lastToPenalty;
        // Closes an invoice once its allocations are all read. The two running values belong to
        // the invoice being read, so this must run before they are reset for the next one.
        auto finish = [&](StatementLine& l) {
            const Cents open = *l.invoiceTotal - allocatedToPenalty;
            const LateFee f = LateFeeOf(l.due, lastToPenalty, open, rate, penaltyDate);
            l.daysLate = f.days;
            l.lateFee = f.fee;
        };
        while (q.next()) {
            const int isn = q.value(0).toInt();
            // A new key starts a new line; further rows with the same key are more allocations of
            // that invoice.
            if (lines.isEmpty() || lines.last().key != isn) {
                if (!lines.isEmpty())
                    finish(lines.last());
                StatementLine l;
                l.kind = StatementLine::Invoice;
                l.key = isn;
                l.date = l.invoiceDate = q.value(1).toDate();
                l.invoiceNumber = q.value(2).toString();
                l.due = q.value(3).toDate();
                l.invoiceTotal = CentsOf(q, QStringLiteral("KOPSUMMA"));
                lines << l;
                allocatedToPenalty = 0;
                lastToPenalty = QDate();
            }
            const QDate payDate = q.value(6).toDate();
            if (!payDate.isValid())
                continue; // no allocation, or one of another kind or date
            StatementLine& l = lines.last();
            const Cents part = CentsOf(q, QStringLiteral("DALA"));
            // The two date tests are independent: one payment can count for the late fee, for the
            // period's columns, for both or for neither.
            if (payDate <= penaltyDate) {
                allocatedToPenalty += part;
                // An invalid QDate orders before any valid one, so the first payment replaces the
                // empty start value.
                lastToPenalty = std::max(lastToPenalty, payDate);
            }
            if (payDate >= from && payDate <= to) {
                addPaid(l, q.value(7).toInt(), part);
                // "%8.2f" with the workstation's separator
                l.breakdown += FormatAmount(part).rightJustified(8) + u'-' + dateText(payDate) + u' ';
                l.payDate = payDate; // the latest: allocations come by payment date
                l.payNumber = q.value(8).toString();
            }
        }
        // No later key comes to close the last invoice, so it is closed here.
        if (!lines.isEmpty())
            finish(lines.last());
    }

    // Adds one line per row of a query that returns key, date, number, payment type and an amount
    // named SUMMA, in that order. Such a line has no invoice date or total, which the last pass
    // relies on.
    auto paymentRows = [&](StatementLine::Kind rowKind, const QString& sql) {
        Query q(tr, sql);
        q.bind(p);
        q.exec();
        while (q.next()) {
            StatementLine l;
            l.kind = rowKind;
            l.key = q.value(0).toInt();
            l.date = l.payDate = q.value(1).toDate();
            l.payNumber = q.value(2).toString();
            addPaid(l, q.value(3).toInt(), CentsOf(q, QStringLiteral("SUMMA")));
            lines << l;
        }
    };
    const QString payDate = StudentDocDate(QStringLiteral("O_APMAKS_HD"));
    const QString payWhere = QStringLiteral(" O_APMAKS_HD.ISSTUDENTS = :S AND") + payDate + QStringLiteral("> :D0 AND")
                             + payDate + QStringLiteral("<= :D1 AND") + payKind;
    // Payments with an amount but no allocation rows at all.
    paymentRows(StatementLine::UnsplitPayment,
                QStringLiteral("SELECT ISN, DATUMS, NUMURS, APMAKSVEIDS, SUMMA FROM O_APMAKS_HD WHERE") + payWhere
                    + QStringLiteral("AND COALESCE(SUMMA, 0) <> 0 AND NOT EXISTS "
                                     "(SELECT 1 FROM O_APMAKS_DT WHERE O_APMAKS_DT.ISAPMAKSHD = O_APMAKS_HD.ISN) "
                                     "ORDER BY DATUMS, ISN"));
    // Allocations to an invoice the first query doesn't list, such as one dated after the period's
    // end or of another kind. Those to listed invoices are already in the invoice's own row.
    paymentRows(StatementLine::Allocation,
                QStringLiteral("SELECT O_APMAKS_DT.ISN, O_APMAKS_HD.DATUMS, O_APMAKS_HD.NUMURS, O_APMAKS_HD.APMAKSVEIDS, "
                               "O_APMAKS_DT.SUMMA FROM O_APMAKS_DT "
                               "JOIN O_APMAKS_HD ON O_APMAKS_HD.ISN = O_APMAKS_DT.ISAPMAKSHD WHERE") + payWhere
                    + QStringLiteral("AND NOT EXISTS (SELECT 1 FROM O_PAVOUT_HD WHERE O_PAVOUT_HD.ISN = O_APMAKS_DT.ISPAVOUTHD "
                                     "AND O_PAVOUT_HD.ISSTUDENTS = :S AND O_PAVOUT_HD.DATUMS > :D0 "
                                     "AND O_PAVOUT_HD.DATUMS <= :D1 AND") + invKind
                    + QStringLiteral(") ORDER BY O_APMAKS_HD.DATUMS, O_APMAKS_DT.ISN"));
    // The part of a payment left unplaced gets its own row, so one payment can show both here and
    // among the allocations.
    paymentRows(StatementLine::Unplaced,
                QStringLiteral("SELECT ISN, DATUMS, NUMURS, APMAKSVEIDS, PARPALIKUMS AS SUMMA FROM O_APMAKS_HD WHERE")
                    + payWhere + QStringLiteral("AND COALESCE(PARPALIKUMS, 0) <> 0 ORDER BY DATUMS, ISN"));

    // by date, invoices before payments of the same day (a stable order)
    std::stable_sort(lines.begin(), lines.end(),
                     [](const StatementLine& a, const StatementLine& b) { return a.date < b.date; });

    // The running balance starts from 0, not from the opening balance; the opening is added only
    // to the closing one.
    st.opening = StudentBalance(tr, student, kind, from.addDays(-1));
    Cents running = 0;
    for (StatementLine& l : lines) {
        const Cents paid = l.bank + l.cash + l.other;
        const bool inPeriod = l.invoiceDate.isValid() && l.invoiceDate >= from && l.invoiceDate <= to;
        // The total is read only for an invoice dated in the period, because payment rows have
        // none. An invoice of 100.00 with 30.00 paid leaves 70.00 when dated in the period, and
        // -30.00 when dated earlier.
        l.periodTotal = inPeriod ? *l.invoiceTotal : 0;
        // an earlier invoice's total is in the opening balance already
        l.remaining = (inPeriod ? *l.invoiceTotal : 0) - paid;
        if (l.kind != StatementLine::Invoice) {
            l.daysLate.reset();
            l.lateFee = 0;
        }
        // An earlier invoice is printed only if a payment in the period set its payDate. Rows that
        // fail the test stay in the list with printed false, but add nothing to the sums, as the
        // opening balance covers them.
        l.printed = (l.invoiceDate.isValid() && l.invoiceDate >= from) || (l.payDate.isValid() && l.payDate >= from);
        if (!l.printed)
            continue;
        running += l.remaining;
        l.runningBalance = running;
        st.periodInvoices += l.periodTotal;
        st.bank += l.bank;
        st.cash += l.cash;
        st.other += l.other;
        st.remaining += l.remaining;
        st.lateFees += l.lateFee.value_or(0);
    }
    st.lines = lines;
    // With 100.00 at the opening and one row of -30.00, the closing balance is 70.00.
    st.closing = st.opening + st.remaining;
    return st;
}

} // namespace kv::finance
