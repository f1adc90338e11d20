#include "finance/Ledger.h"

#include "platform/db/KeptStatements.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <memory>

using kv::db::KeptStatements;
using kv::db::Query;

namespace kv::finance {

QString KindCondition(const QString& table, int kind)
{
    if (NormalKind(kind) == AccountingDocs)
        return QStringLiteral(" %1.STUD_GRAMATV=1 ").arg(table);
    return QStringLiteral(" (%1.STUD_GRAMATV=0 OR %1.STUD_GRAMATV IS NULL) ").arg(table);
}

QString UnpaidOrderKey(UnpaidOrder order)
{
    switch (order) {
    case UnpaidOrder::ByNumber:
        return QStringLiteral("NUMURS");
    case UnpaidOrder::ByDate:
        return QStringLiteral("DATUMS");
    case UnpaidOrder::Default:
        break;
    }
    return {};
}

UnpaidOrder UnpaidOrderFromKey(const QString& key)
{
    const QString k = key.trimmed().toUpper();
    if (k == QStringLiteral("NUMURS") || k == QStringLiteral("O_PAVOUT_HD.NUMURS"))
        return UnpaidOrder::ByNumber;
    if (k == QStringLiteral("DATUMS") || k == QStringLiteral("O_PAVOUT_HD.DATUMS"))
        return UnpaidOrder::ByDate;
    return UnpaidOrder::Default;
}

QString UnpaidListSql(int kind, UnpaidOrder order)
{
    QString sql = QStringLiteral(
        "SELECT O_PAVOUT_HD.ISN, O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.NUMURS, O_PAVOUT_HD.APMAKS_LIDZ, "
        "O_PAVOUT_HD.APMAKS_SUM, O_PAVOUT_HD.ISSTUDENTS, O_PAVOUT_HD.KOPSUMMA, "
        "COALESCE(O_PAVOUT_HD.KOPSUMMA,0)-COALESCE(O_PAVOUT_HD.APMAKS_SUM,0) AS PARADSUM "
        "FROM O_PAVOUT_HD JOIN N_STUDENTS ON N_STUDENTS.ISN=O_PAVOUT_HD.ISSTUDENTS "
        "WHERE O_PAVOUT_HD.ISSTUDENTS=:ISSTUDENTS "
        "AND (COALESCE(O_PAVOUT_HD.KOPSUMMA,0)-O_PAVOUT_HD.APMAKS_SUM>=0.005 OR O_PAVOUT_HD.APMAKS_SUM IS NULL) AND");
    sql += KindCondition(QStringLiteral("O_PAVOUT_HD"), kind);
    // the key breaks ties, so two runs place money in the same order
    switch (order) {
    case UnpaidOrder::ByNumber:
        sql += QStringLiteral("ORDER BY O_PAVOUT_HD.NUMURS, O_PAVOUT_HD.ISN");
        break;
    case UnpaidOrder::ByDate:
        sql += QStringLiteral("ORDER BY O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.ISN");
        break;
    case UnpaidOrder::Default:
        sql += QStringLiteral("ORDER BY O_PAVOUT_HD.ISSTUDENTS, O_PAVOUT_HD.DATUMS, O_PAVOUT_HD.ISN");
        break;
    }
    return sql;
}

QList<OpenInvoice> AtlasitParadus(kv::db::Transaction& tr, int student, int kind, UnpaidOrder order)
{
    // kept prepared while an import keeps its statements
    std::unique_ptr<Query> own;
    Query& q = KeptStatements::statementFor(tr, UnpaidListSql(kind, order), own);
    q.bind(QStringLiteral("ISSTUDENTS"), student);
    q.exec();
    QList<OpenInvoice> list;
    while (q.next()) {
        OpenInvoice inv;
        inv.isn = q.value(QStringLiteral("ISN")).toInt();
        inv.student = q.value(QStringLiteral("ISSTUDENTS")).toInt();
        inv.datums = q.value(QStringLiteral("DATUMS")).toDate();
        inv.numurs = q.value(QStringLiteral("NUMURS")).toString();
        inv.apmaksLidz = q.value(QStringLiteral("APMAKS_LIDZ")).toDate();
        inv.kopsumma = CentsOf(q, QStringLiteral("KOPSUMMA"));
        inv.apmaksSum = CentsOf(q, QStringLiteral("APMAKS_SUM"));
        list << inv;
    }
    return list;
}

PaymentStamp ReadPaymentStamp(kv::db::Transaction& tr, int payment)
{
    PaymentStamp s;
    std::unique_ptr<Query> own;
    Query& q = KeptStatements::statementFor(tr, QStringLiteral("SELECT ISN, ISSTUDENTS, STUD_GRAMATV, NUMURS, APMAKSVEIDS, DATUMS "
                                                              "FROM O_APMAKS_HD WHERE ISN=:ISN"), own);
    q.bind(QStringLiteral("ISN"), payment);
    q.exec();
    if (!q.next())
        return s;
    s.payment = q.value(QStringLiteral("ISN")).toInt();
    s.student = q.value(QStringLiteral("ISSTUDENTS")).toInt();
    s.kind = NormalKind(q.value(QStringLiteral("STUD_GRAMATV")).toInt());
    s.numurs = q.value(QStringLiteral("NUMURS")).toString();
    s.apmaksveids = q.value(QStringLiteral("APMAKSVEIDS")).toInt();
    s.datums = q.value(QStringLiteral("DATUMS")).toDate();
    return s;
}

Cents ApplyToInvoice(kv::db::Transaction& tr, int invoice, const PaymentStamp& stamp, Cents amount)
{
    if (amount == 0 || stamp.payment <= 0 || invoice <= 0)
        return 0;
    // One statement reads what is open (or, for a refund, paid) now and moves
    // the paid amount by what fits, so a payment another workstation
    // committed meanwhile is neither lost nor paid over, and a refund never
    // takes an invoice's paid amount below 0.
    const QString move = amount > 0
        ? QStringLiteral("MINVALUE(:X, COALESCE(KOPSUMMA,0) - COALESCE(APMAKS_SUM,0))")
        : QStringLiteral("MAXVALUE(:X, -COALESCE(APMAKS_SUM,0))");
    std::unique_ptr<Query> ownUp, ownLink;
    Query& up = KeptStatements::statementFor(tr, QStringLiteral(
        "UPDATE O_PAVOUT_HD SET "
        "APMAKS_SUM = COALESCE(APMAKS_SUM,0) + %1, "
        "APMAKS_NR = :NR, APMAKSVEIDS = :VEIDS, APMAKS_DAT = :DAT "
        "WHERE ISN = :ISN AND COALESCE(KOPSUMMA,0) - COALESCE(APMAKS_SUM,0) >= 0.01 %2 AND").arg(
                     move, amount > 0 ? QString() : QStringLiteral("AND COALESCE(APMAKS_SUM,0) > 0"))
                 + KindCondition(QStringLiteral("O_PAVOUT_HD"), stamp.kind)
                 + QStringLiteral("RETURNING NEW.APMAKS_SUM - COALESCE(OLD.APMAKS_SUM,0) AS APPLIED, DATUMS, NUMURS"), ownUp);
    up.bind(QStringLiteral("X"), Money(amount));
    up.bind(QStringLiteral("NR"), stamp.numurs.left(20));
    up.bind(QStringLiteral("VEIDS"), stamp.apmaksveids);
    up.bind(QStringLiteral("DAT"), stamp.datums.isValid() ? QVariant(stamp.datums) : QVariant());
    up.bind(QStringLiteral("ISN"), invoice);
    up.exec();
    if (up.rowsAffected() != 1 || !up.next())
        return 0;
    const Cents applied = CentsOf(up, QStringLiteral("APPLIED"));
    const QVariant datums = up.value(QStringLiteral("DATUMS"));
    const QVariant numurs = up.value(QStringLiteral("NUMURS"));
    Query& link = KeptStatements::statementFor(tr, QStringLiteral("INSERT INTO O_APMAKS_DT (DATUMS, ISAPMAKSHD, ISPAVOUTHD, NUMURS, SUMMA) "
                                                                 "VALUES (:DATUMS, :ISAPMAKSHD, :ISPAVOUTHD, :NUMURS, :SUMMA)"), ownLink);
    link.bind(QStringLiteral("DATUMS"), datums);
    link.bind(QStringLiteral("ISAPMAKSHD"), stamp.payment);
    link.bind(QStringLiteral("ISPAVOUTHD"), invoice);
    link.bind(QStringLiteral("NUMURS"), numurs);
    link.bind(QStringLiteral("SUMMA"), Money(applied));
    link.exec();
    return applied;
}

Cents ApplyToInvoice(kv::db::Transaction& tr, int invoice, int payment, Cents amount)
{
    return ApplyToInvoice(tr, invoice, ReadPaymentStamp(tr, payment), amount);
}

bool PlacingDone(Cents amount, Cents placed)
{
    return amount > 0 ? placed >= amount : placed != 0;
}

Cents ApplyInTurn(kv::db::Transaction& tr, const QList<int>& invoices, const PaymentStamp& stamp, Cents amount)
{
    Cents placed = 0;
    for (int invoice : invoices) {
        if (PlacingDone(amount, placed))
            break;
        placed += ApplyToInvoice(tr, invoice, stamp, amount - placed);
    }
    return placed;
}

Cents AllocateFifo(kv::db::Transaction& tr, int student, const PaymentStamp& stamp, Cents amount, int kind,
                   UnpaidOrder order)
{
    if (amount == 0 || stamp.payment <= 0)
        return 0;
    PaymentStamp s = stamp;
    s.kind = NormalKind(kind);
    // (a refund passes invoices with nothing paid: ApplyToInvoice's rule)
    QList<int> open;
    for (const OpenInvoice& inv : AtlasitParadus(tr, student, kind, order))
        if (inv.open() >= kAllocateFrom)
            open << inv.isn;
    return ApplyInTurn(tr, open, s, amount);
}

Cents AllocateFifo(kv::db::Transaction& tr, int student, int payment, Cents amount, int kind, UnpaidOrder order)
{
    return AllocateFifo(tr, student, ReadPaymentStamp(tr, payment), amount, kind, order);
}

namespace {

// Takes `amount` off the links of the invoice that lie on one side of 0
// (money placed, or refunds when `refunds`), newest link first, and gives it
// back to their payments as unplaced money; a link brought to 0 goes. Each
// link and payment moves by a relative update in one statement. Returns what
// was taken (less than `amount` when the links hold less); `gone` becomes the
// latest key of a link that went.
Cents unplaceFromInvoice(kv::db::Transaction& tr, int invoice, Cents amount, bool refunds, int& gone)
{
    struct Link {
        int isn;
        int payment;
        Cents held;
    };
    QList<Link> links;
    {
        Query q(tr, QStringLiteral("SELECT ISN, ISAPMAKSHD, SUMMA FROM O_APMAKS_DT WHERE ISPAVOUTHD=:I AND SUMMA %1 0 "
                                   "ORDER BY ISN DESC").arg(refunds ? QStringLiteral("<") : QStringLiteral(">")));
        q.bind(QStringLiteral("I"), invoice);
        q.exec();
        while (q.next())
            links << Link{q.value(0).toInt(), q.value(1).toInt(), CentsOf(q, QStringLiteral("SUMMA"))};
    }
    Cents taken = 0;
    for (const Link& l : links) {
        if (taken >= amount)
            break;
        const Cents t = std::min(amount - taken, refunds ? -l.held : l.held);
        const Cents change = refunds ? t : -t; // what the link and its payment's placed part move by
        Query::execute(tr, QStringLiteral("UPDATE O_APMAKS_DT SET SUMMA = SUMMA + CAST(:X AS NUMERIC(18,2)) WHERE ISN=:L"),
                       {{QStringLiteral("X"), Money(change)}, {QStringLiteral("L"), l.isn}});
        if (Query::execute(tr, QStringLiteral("DELETE FROM O_APMAKS_DT WHERE ISN=:L AND SUMMA = 0"),
                           {{QStringLiteral("L"), l.isn}})
            > 0)
            gone = std::max(gone, l.isn);
        MovePlaced(tr, l.payment, change);
        taken += t;
    }
    return taken;
}

// The invoice's payment stamp after links went, the latest of them `gone`:
// while a later link is left the stamp stays; otherwise it becomes the
// number, type and date of the payment whose link on it is the latest left,
// or no number and no date when none is left (the type then stays, as the
// invoice's own).
void restampInvoice(kv::db::Transaction& tr, int invoice, int gone)
{
    const kv::db::RowSet last = Query::select(
        tr,
        QStringLiteral("SELECT FIRST 1 P.NUMURS, P.APMAKSVEIDS, P.DATUMS, D.ISN FROM O_APMAKS_DT D "
                       "JOIN O_APMAKS_HD P ON P.ISN = D.ISAPMAKSHD WHERE D.ISPAVOUTHD=:I ORDER BY D.ISN DESC"),
        {{QStringLiteral("I"), invoice}});
    if (!last.rows.isEmpty() && last.rows[0][3].toInt() > gone)
        return;
    if (last.rows.isEmpty()) {
        Query::execute(tr, QStringLiteral("UPDATE O_PAVOUT_HD SET APMAKS_NR = '', APMAKS_DAT = NULL WHERE ISN=:I"),
                       {{QStringLiteral("I"), invoice}});
        return;
    }
    Query::execute(tr,
                   QStringLiteral("UPDATE O_PAVOUT_HD SET APMAKS_NR = :NR, APMAKSVEIDS = :VEIDS, APMAKS_DAT = :DAT "
                                  "WHERE ISN=:I"),
                   {{QStringLiteral("NR"), last.rows[0][0].toString().left(20)},
                    {QStringLiteral("VEIDS"), last.rows[0][1]},
                    {QStringLiteral("DAT"), last.rows[0][2]},
                    {QStringLiteral("I"), invoice}});
}

// A link of `x` is gone from the invoice: its paid amount falls by exactly
// that. Where that takes it over its total (a refund gone) the payments
// placed on it last give back the excess, and where it takes it below 0 (a
// payment gone under a refund) the refunds placed on it last do; either way
// what no longer fits stays with its payment, unplaced. Only what this
// removal pushed out is moved; a paid amount below 0 that no link explains
// (written by hand) becomes 0.
void takeOffInvoice(kv::db::Transaction& tr, int invoice, int link, Cents x)
{
    Query up(tr, QStringLiteral("UPDATE O_PAVOUT_HD SET APMAKS_SUM = COALESCE(APMAKS_SUM,0) - CAST(:X AS NUMERIC(18,2)) "
                                "WHERE ISN = :ISN RETURNING APMAKS_SUM, KOPSUMMA"));
    up.bind(QStringLiteral("X"), Money(x));
    up.bind(QStringLiteral("ISN"), invoice);
    up.exec();
    if (!up.next())
        return;
    const Cents paid = CentsOf(up, QStringLiteral("APMAKS_SUM"));
    const Cents ceiling = std::max<Cents>(CentsOf(up, QStringLiteral("KOPSUMMA")), 0);
    up.close();
    Cents back = 0; // what the re-fitting moves the paid amount by
    int gone = link;
    if (x < 0 && paid > ceiling)
        back = -unplaceFromInvoice(tr, invoice, std::min(paid - ceiling, -x), false, gone);
    else if (x > 0 && paid < 0)
        back = unplaceFromInvoice(tr, invoice, std::min(-paid, x), true, gone);
    if (back != 0 || paid + back < 0)
        Query::execute(tr,
                       QStringLiteral("UPDATE O_PAVOUT_HD SET APMAKS_SUM = MAXVALUE(APMAKS_SUM + CAST(:X AS NUMERIC(18,2)), 0) "
                                      "WHERE ISN = :ISN"),
                       {{QStringLiteral("X"), Money(back)}, {QStringLiteral("ISN"), invoice}});
    restampInvoice(tr, invoice, gone);
}

} // namespace

Cents ReverseAllocations(kv::db::Transaction& tr, int payment)
{
    const kv::db::RowSet links = Query::select(
        tr, QStringLiteral("SELECT ISN FROM O_APMAKS_DT WHERE ISAPMAKSHD=:P ORDER BY ISN"),
        {{QStringLiteral("P"), payment}});
    Cents total = 0;
    for (const QVariantList& row : links.rows) {
        // the link's amount exactly, and the link gone in the same step
        Query del(tr, QStringLiteral("DELETE FROM O_APMAKS_DT WHERE ISN=:ISN RETURNING SUMMA, ISPAVOUTHD"));
        del.bind(QStringLiteral("ISN"), row[0].toInt());
        del.exec();
        if (!del.next())
            continue;
        const Cents x = CentsOf(del, QStringLiteral("SUMMA"));
        const int invoice = del.value(QStringLiteral("ISPAVOUTHD")).toInt();
        del.close();
        total += x;
        takeOffInvoice(tr, invoice, row[0].toInt(), x);
    }
    return total;
}

void MovePlaced(kv::db::Transaction& tr, int payment, Cents placed)
{
    if (placed == 0)
        return;
    // Money placed must still be unplaced on the payment: another
    // workstation that spent it meanwhile makes this road fail whole. The
    // unplaced part of a payment never goes below 0, nor that of a refund
    // (a payment below 0 in all) above 0.
    const qint64 n = Query::execute(
        tr,
        QStringLiteral("UPDATE O_APMAKS_HD SET SUMMA = COALESCE(SUMMA,0) + CAST(:X AS NUMERIC(18,2)), "
                       "PARPALIKUMS = COALESCE(PARPALIKUMS,0) - CAST(:X AS NUMERIC(18,2)) WHERE ISN = :ISN AND "
                       "((COALESCE(SUMMA,0) + COALESCE(PARPALIKUMS,0) >= 0 "
                       "  AND COALESCE(PARPALIKUMS,0) >= CAST(:X AS NUMERIC(18,2))) OR "
                       " (COALESCE(SUMMA,0) + COALESCE(PARPALIKUMS,0) < 0 "
                       "  AND COALESCE(PARPALIKUMS,0) <= CAST(:X AS NUMERIC(18,2))))"),
        {{QStringLiteral("X"), Money(placed)}, {QStringLiteral("ISN"), payment}});
    if (n != 1)
        throw kv::db::DbError(QStringLiteral("Apmaksas nesadalītā summa pa to laiku ir mainīta (cita darba vieta) !!!"));
}

} // namespace kv::finance
