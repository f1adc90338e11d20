/*
 * Reads the chosen students' invoice and payment sums with one statement and turns them into the
 * lines of the debt report. For each row it derives the opening balance o and the closing balance
 * c in cents, splits them into debt and overpayment columns, and adds the amounts to the footer's
 * totals. A balance above 0 is a debt, one below 0 an overpayment. The text is gathered whole and
 * encoded to bytes only at the end.
 */
#include "finance/DebtCsv.h"

#include "core/Csv.h"
#include "core/MyProcKeys.h"
#include "core/MyProcStatus.h"
#include "finance/Balance.h"
#include "finance/Money.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"

#include <QStringList>
#include <memory>

using kv::db::Query;

namespace kv::finance {

namespace {

QString amountText(Cents c)
{
    // "0.00" with the workstation's decimal separator, never "-0.00"
    return FormatAmount(c);
}

// A field of this file: "|" separates its fields.
QString fieldText(const QString& value)
{
    return kv::core::CsvQuoted(value, u'|');
}

Cents positive(Cents c) { return c > 0 ? c : 0; }

} // namespace

QByteArray DebtReportCsv(kv::db::Transaction& tr, const QDate& from, const QDate& to, int kind,
                         const QList<int>& students, int status)
{
    const kv::core::KeySet chosen(tr, students); // none chosen: all
    const QString pay = QStringLiteral("(COALESCE(SUMMA, 0) + COALESCE(PARPALIKUMS, 0))");
    // Ends in the date expression, so a subselect below adds just its comparison. The condition
    // texts must bring their own blanks, since AND is joined to them directly.
    const QString invoices = QStringLiteral(" FROM O_PAVOUT_HD WHERE ISSTUDENTS = N_STUDENTS.ISN AND")
                             + BalanceInvoiceCondition(kind) + QStringLiteral("AND")
                             + StudentDocDate(QStringLiteral("O_PAVOUT_HD"));
    const QString payments = QStringLiteral(" FROM O_APMAKS_HD WHERE ISSTUDENTS = N_STUDENTS.ISN AND")
                             + BalancePaymentCondition(kind) + QStringLiteral("AND")
                             + StudentDocDate(QStringLiteral("O_APMAKS_HD"));
    // A document dated on :A belongs to the period, not to the opening balance: the opening sums
    // take dates above :D0 and below :A, the others :A to :B with both ends included.
    const QString sql = QStringLiteral(
        "SELECT N_STUDENTS.ISN, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.PERS_KODS, N_STUDENTS.KURSS, "
        "N_STUDENTS.GRUPA, "
        "(SELECT SUM(COALESCE(KOPSUMMA, 0))") + invoices + QStringLiteral("> :D0 AND")
        + StudentDocDate(QStringLiteral("O_PAVOUT_HD")) + QStringLiteral("< :A) AS INV0, "
        "(SELECT SUM(") + pay + u')' + payments + QStringLiteral("> :D0 AND")
        + StudentDocDate(QStringLiteral("O_APMAKS_HD")) + QStringLiteral("< :A) AS PAY0, "
        "(SELECT SUM(COALESCE(BEZPVNSUMMA, 0))") + invoices + QStringLiteral("BETWEEN :A AND :B) AS N, "
        "(SELECT SUM(COALESCE(PVNSUMMA, 0))") + invoices + QStringLiteral("BETWEEN :A AND :B) AS V, "
        "(SELECT SUM(COALESCE(KOPSUMMA, 0))") + invoices + QStringLiteral("BETWEEN :A AND :B) AS G, "
        "(SELECT SUM(") + pay + u')' + payments + QStringLiteral("BETWEEN :A AND :B AND COALESCE(SUMMA, 0) >= 0) AS P, "
        "(SELECT SUM(") + pay + u')' + payments + QStringLiteral("BETWEEN :A AND :B) AS ALLP, "
        "(SELECT SUM(") + pay + u')' + payments + QStringLiteral("BETWEEN :A AND :B AND ") + pay
        + QStringLiteral(" < 0) AS R "
        "FROM N_STUDENTS JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR WHERE 1=1")
        + (chosen.isEmpty() ? QString() : QStringLiteral(" AND ") + chosen.condition(QStringLiteral("N_STUDENTS.ISN")))
        + kv::core::StudentStatusSql(status)
        + QStringLiteral(" ORDER BY N_STUDENTS.UZVARDS COLLATE WIN1257_LV, N_STUDENTS.VARDS COLLATE WIN1257_LV, "
                         "N_STUDENTS.ISN");
    Query q(tr, sql);
    q.bind({{QStringLiteral("D0"), BalanceLowerBound()}, {QStringLiteral("A"), from}, {QStringLiteral("B"), to}});
    q.exec();
    std::unique_ptr<kv::core::StudentStatusMatcher> matcher;
    // For these two statuses each row is also tested in code; the others rely on the SQL condition
    // alone.
    if (status == kv::core::StatusActive || status == kv::core::StatusOnLeave)
        matcher = std::make_unique<kv::core::StudentStatusMatcher>();

    QString text = QStringLiteral(
        "Nr.|Vārds|Uzvārds|Personas kods|Kurss|Grupa|Parāds perioda sākumā|Pārmaksa perioda sākumā|Summa bez PVN|"
        "PVN|Summa kopā|Cik jāmaksā|Stud.maksa(kopā)|Atgrieztā stud. maksa (banka)|Parāds perioda beigās|"
        "Pārmaksa beigās perioda|Parāda dzēšana|Parāda palielinājums|Pārmaksas pieaugums|Pārmaksas samazinājums\r\n");
    // One total per amount column; the size must match the amounts list built in the loop.
    QList<Cents> totals(14, 0);
    int nr = 0;
    while (q.next()) {
        if (matcher && !matcher->matches(q.value(0).toInt(), status))
            continue;
        const Cents o = CentsOf(q, QStringLiteral("INV0")) - CentsOf(q, QStringLiteral("PAY0"));
        const Cents n = CentsOf(q, QStringLiteral("N")), v = CentsOf(q, QStringLiteral("V")),
                    g = CentsOf(q, QStringLiteral("G")), p = CentsOf(q, QStringLiteral("P"));
        const Cents r = -CentsOf(q, QStringLiteral("R")); // refunds, as a positive amount
        // the balance at the end: every payment of the period, a refund
        // (below 0) raising it; a refund whose placed part is not below 0
        // counts in both P and R, so C is not built from them
        const Cents c = o + g - CentsOf(q, QStringLiteral("ALLP"));
        Cents d17 = 0, d18 = 0, d19 = 0, d20 = 0;
        // Splits the change from o to c into four columns. From a debt of 50.00 (o = 5000) to an
        // overpayment of 20.00 (c = -2000), d17 is 5000 (debt cleared) and d19 is 2000
        // (overpayment grown). With both above 0, o = 10000 and c = 4000 give d17 = 6000 alone.
        if (c > 0 && o > 0) {
            d17 = positive(o - c);
            d18 = positive(c - o);
        } else if (c > 0) {
            d18 = c;
            d20 = -o;
        } else if (o > 0) {
            d17 = o;
            d19 = -c;
        } else {
            // Neither balance is a debt here: o = -1000 and c = -4000 give d19 = 3000, the growth
            // of the overpayment.
            d19 = positive(o - c);
            d20 = positive(c - o);
        }
        const QList<Cents> amounts = {positive(o), o < 0 ? -o : 0, n, v, g, positive(o + g), p, r,
                                      positive(c), c <= 0 ? -c : 0, d17, d18, d19, d20};
        // Counted before the test for an empty row, so a row left out below still uses up its
        // number.
        ++nr;
        // The total at index 4 adds net plus VAT rather than the row's own g, so it equals the two
        // totals before it taken together.
        for (int i = 0; i < amounts.size(); ++i)
            totals[i] += i == 4 ? n + v : amounts[i];
        if (n == 0 && v == 0 && g == 0 && p == 0 && r == 0 && o == 0)
            continue;
        QStringList fields{QString::number(nr), fieldText(q.value(1).toString()), fieldText(q.value(2).toString()),
                           fieldText(q.value(3).toString()), q.value(4).isValid() ? QString::number(q.value(4).toInt()) : QString(),
                           fieldText(q.value(5).toString())};
        for (Cents a : amounts)
            fields << amountText(a);
        text += fields.join(u'|') + QStringLiteral("|\r\n");
    }
    // Six empty fields stand for the number and the five student columns, which puts the totals
    // under their amounts.
    text += QStringLiteral("\r\n||||||");
    for (Cents t : totals)
        text += amountText(t) + u'|';
    text += QStringLiteral("\r\n");
    return kv::cp1257::encode(text);
}

} // namespace kv::finance
