/*
 * Picks the invoice templates that apply, totals them, counts students already billed and turns
 * the list into invoices. CreateAutoInvoices works in two phases: it first groups the rows by
 * student and drops those whose total is refused, all in memory, then takes the numbers and writes
 * header, lines and log entry for each remaining student. The second phase runs inside a
 * savepoint, so a stopped run leaves no rows and no used numbers. The net price worked out when a
 * template is read is the one later used for both the total check and the invoice line.
 */
#include "finance/AutoInvoiceRun.h"

#include "core/LiveRows.h"
#include "core/MyProcKeys.h"
#include "core/OperationLog.h"
#include "finance/InvoiceNumbering.h"
#include "finance/Invoices.h"
#include "finance/Ledger.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/db/KeptStatements.h"
#include "platform/db/Query.h"

#include <QHash>

namespace kv::finance {

using kv::db::Query;

QList<TemplateRow> SelectTemplates(kv::db::Transaction& tr, const QDate& date, const QList<int>& months, int kind)
{
    QString sql = QStringLiteral(
        "SELECT A.ISN, A.ISSTUDENTS, S.UZVARDS, S.VARDS, P.GNOS AS PRECE, A.ISPRECE, A.SUMMA, "
        "COALESCE(P.NODOKLIS, 0) AS NODOKLIS "
        "FROM O_AUTOREKINI A JOIN N_PRECE P ON P.ISN = A.ISPRECE JOIN N_STUDENTS S ON S.ISN = A.ISSTUDENTS "
        "WHERE ") + kv::core::LiveSql(QStringLiteral("A"), kv::core::DeleteMark::DelFlag) + QStringLiteral(
        " AND (A.DAT_NO IS NULL OR A.DAT_NO < :D) AND (A.DAT_LIDZ IS NULL OR A.DAT_LIDZ > :D) AND ");
    sql += KindCondition(QStringLiteral("A"), kind);
    QStringList monthTerms;
    // A month outside 1 to 12 is skipped, and if no term remains the list is not narrowed by
    // month.
    for (const int m : months)
        if (m >= 1 && m <= 12) // the column name is made only from a month number
            monthTerms << QStringLiteral("A.MENESIS_%1 = 1").arg(m);
    // The brackets keep the OR terms together; without them a template matching a later month
    // would get past the live, date and kind conditions.
    if (!monthTerms.isEmpty())
        sql += QStringLiteral(" AND (") + monthTerms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    // The two keys at the end make the order repeatable for namesakes. Rows of two students with
    // the same name can still alternate, which is why CreateAutoInvoices groups by student key and
    // not by neighbouring rows.
    sql += QStringLiteral(" ORDER BY S.UZVARDS, S.VARDS, P.GNOS, A.ISSTUDENTS, A.ISN");
    QList<TemplateRow> rows;
    Query q(tr, sql);
    q.bind(QStringLiteral("D"), date);
    q.exec();
    while (q.next()) {
        TemplateRow r;
        r.isn = q.value(0).toInt();
        r.student = q.value(1).toInt();
        r.uzvards = q.value(2).toString();
        r.vards = q.value(3).toString();
        r.prece = q.value(4).toString();
        r.preceIsn = q.value(5).toInt();
        r.summa = DecimalOf(q, QStringLiteral("SUMMA"), kPriceScale);
        r.nodoklis = DecimalOf(q, QStringLiteral("NODOKLIS"), kPercentScale);
        // SUMMA includes VAT while invoice lines store a price without it, so the net is derived
        // here once: 121.00 at 21 % gives 100.00.
        r.bezPvn = NetPrice(r.summa, r.nodoklis);
        rows << r;
    }
    return rows;
}

Cents TemplatesTotal(const QList<TemplateRow>& rows)
{
    // summed exactly, rounded once
    Decimal total{0, kPriceScale};
    for (const TemplateRow& r : rows)
        total.units += kv::core::AtScale(r.summa, kPriceScale).units;
    return ToCents(total);
}

int StudentsAlreadyInvoiced(kv::db::Transaction& tr, const QList<TemplateRow>& rows, const QDate& date, int kind)
{
    if (rows.isEmpty())
        return 0;
    QList<int> keys;
    for (const TemplateRow& r : rows)
        keys << r.isn;
    const kv::core::KeySet templates(tr, keys);
    // The join yields a row for each matching pair of invoice line and template, so students are
    // counted as DISTINCT. The match is on student, fee item, exact date and kind, not on the
    // template's key, so an invoice entered another way counts as well.
    return Query::scalar(tr,
                         QStringLiteral("SELECT COUNT(DISTINCT H.ISSTUDENTS) FROM O_PAVOUT_HD H "
                                        "JOIN O_PAVOUT_DT D ON D.ISPAVOUTHD = H.ISN "
                                        "JOIN O_AUTOREKINI A ON A.ISSTUDENTS = H.ISSTUDENTS AND A.ISPRECE = D.ISPRECE "
                                        "WHERE H.DATUMS = :D AND ")
                             + templates.condition(QStringLiteral("A.ISN")) + QStringLiteral(" AND ")
                             + KindCondition(QStringLiteral("H"), kind),
                         {{QStringLiteral("D"), date}})
        .toInt();
}

AutoInvoices CreateAutoInvoices(kv::db::Transaction& tr, const QList<TemplateRow>& rows, const QDate& date,
                                const QString& series, const QString& fixedPart, int kind, int user,
                                kv::ui::Progress& progress)
{
    // the students in list order, each with the rows of its own templates
    QList<int> students;
    // Holds pointers into the caller's `rows`, which must therefore stay unchanged until the
    // function returns.
    QHash<int, QList<const TemplateRow*>> ofStudent;
    for (const TemplateRow& r : rows) {
        auto it = ofStudent.find(r.student);
        // A student's first row fixes the place of the invoice; later rows only add lines. Rows of
        // students 7, 9, 7 give two invoices, first 7 with two lines, then 9 with one.
        if (it == ofStudent.end()) {
            students << r.student;
            it = ofStudent.insert(r.student, {});
        }
        it->append(&r);
    }
    // the total each invoice will have, from the lines it will write
    AutoInvoices run;
    QList<int> invoiced;
    for (const int s : std::as_const(students)) {
        const QList<const TemplateRow*>& own = ofStudent[s];
        WholeLinesGross total;
        // Adds the same net price and VAT rate that the line insert binds below, so the total
        // judged here is that of the invoice as written.
        for (const TemplateRow* r : own)
            total.add(r->bezPvn, r->nodoklis);
        if (const QString no = TotalRefusal(total.cents()); !no.isEmpty())
            run.refused << own.first()->shFio() + QStringLiteral(": ") + no;
        else
            invoiced << s;
    }
    // Leaves before the counter is touched; the result still reads Done, with only the refusals
    // filled.
    if (invoiced.isEmpty())
        return run;
    // what the run writes, the counter's move included, goes back as one
    // when it stops (or fails) half-way, whatever the caller then does
    kv::db::Savepoint whole(tr);
    // the statements of an invoice are prepared once for the run (the log row's too)
    kv::db::KeptStatements kept(tr);
    // All numbers are taken in one go, one for each accepted student, and numbers[i] belongs to
    // invoiced[i]. Refused students are already out, so they cause no gap.
    const QStringList numbers =
        TakeNumbers(tr, series, int(invoiced.size()), [&](qint64 n) { return fixedPart + QString::number(n); });
    const QDateTime now = kv::clock::now();
    // A user key of 0 or below is stored as null rather than as a key.
    const QVariant who = user > 0 ? QVariant(user) : QVariant();
    Query header(tr, QStringLiteral("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, SERIJA, NUMURS, APMAKS_LIDZ, STUD_GRAMATV, "
                                    "APMAKS_SUM, ISUSER_NEW, IEVDAT_NEW) VALUES (:S, :D, :SER, :N, :L, :K, 0, :U, :T) "
                                    "RETURNING ISN"));
    // Quantity is fixed at 1 and discount at 0, so the line amounts to the template's price.
    Query line(tr, QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS, ATLAIDE, "
                                  "ISUSER_NEW, IEVDAT_NEW) VALUES (:H, :P, :C, 1, :V, 0, :U, :T)"));
    const int count = int(invoiced.size());
    run.end = kv::ui::RunEach(
        count, progress,
        [&](int i) { return kv::ui::CountedStep(ofStudent[invoiced[i]].first()->shFio(), i, count); },
        [&](int i) {
            const QList<const TemplateRow*>& own = ofStudent[invoiced[i]];
            const QString& number = numbers[i];
            header.bind(QStringLiteral("S"), invoiced[i])
                .bind(QStringLiteral("D"), date)
                .bind(QStringLiteral("SER"), series)
                .bind(QStringLiteral("N"), number)
                .bind(QStringLiteral("L"), DueDateFor(date))
                .bind(QStringLiteral("K"), NormalKind(kind))
                .bind(QStringLiteral("U"), who)
                .bind(QStringLiteral("T"), now);
            header.exec();
            if (!header.next())
                throw kv::db::DbError(QStringLiteral("Rēķina galvas ieraksts netika izveidots"));
            const int hd = header.value(0).toInt();
            // The key is read and the result closed before the lines are written, because the same
            // prepared statement runs again for the next student.
            header.close();
            for (const TemplateRow* r : own) {
                line.bind(QStringLiteral("H"), hd)
                    .bind(QStringLiteral("P"), r->preceIsn)
                    .bind(QStringLiteral("C"), Exact(r->bezPvn))
                    .bind(QStringLiteral("V"), Exact(r->nodoklis))
                    .bind(QStringLiteral("U"), who)
                    .bind(QStringLiteral("T"), now);
                line.exec();
            }
            // The log entry carries the invoice's date at midnight, not the time of the run.
            kv::core::WriteOperationLog(tr, QStringLiteral("J"), number, QStringLiteral("O_PAVOUT_HD"),
                                        QDateTime(date, QTime(0, 0)), hd, QStringLiteral("Autorēķins"));
            run.made << hd;
            return true;
        });
    if (run.end != kv::ui::RunEnd::Done) {
        // The keys collected so far point to rows the rollback removes, so they must not reach the
        // caller. The refusals stay in the result.
        run.made.clear();
        whole.rollback();
        return run;
    }
    // Reached only when every accepted student has an invoice; an exception thrown earlier skips
    // it.
    whole.commit();
    return run;
}

} // namespace kv::finance
