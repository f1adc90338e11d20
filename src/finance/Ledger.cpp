#include "finance/Ledger.h"

#include "platform/db/KeptStatements.h"
#include "platform/db/Query.h"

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

Cents ApplyInTurn(kv::db::Transaction& tr, const QList<int>& invoices, const PaymentStamp& stamp, Cents amount)
{
    Cents placed = 0;
    for (int invoice : invoices) {
        if (amount > 0 ? placed >= amount : placed != 0)
            break; // placed, or a refund taken by its first invoice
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
    QList<int> open;
    for (const OpenInvoice& inv : AtlasitParadus(tr, student, kind, order))
        if (inv.open() >= kAllocateFrom && (amount > 0 || inv.apmaksSum > 0))
            open << inv.isn;
    return ApplyInTurn(tr, open, s, amount);
}

Cents AllocateFifo(kv::db::Transaction& tr, int student, int payment, Cents amount, int kind, UnpaidOrder order)
{
    return AllocateFifo(tr, student, ReadPaymentStamp(tr, payment), amount, kind, order);
}

Cents ReverseAllocations(kv::db::Transaction& tr, int payment)
{
    const kv::db::RowSet links = Query::select(
        tr, QStringLiteral("SELECT ISN, ISPAVOUTHD FROM O_APMAKS_DT WHERE ISAPMAKSHD=:P ORDER BY ISN"),
        {{QStringLiteral("P"), payment}});
    Cents total = 0;
    for (const QVariantList& row : links.rows) {
        const int linkIsn = row[0].toInt();
        // the link's amount exactly, and the link gone in the same step
        Query del(tr, QStringLiteral("DELETE FROM O_APMAKS_DT WHERE ISN=:ISN RETURNING SUMMA"));
        del.bind(QStringLiteral("ISN"), linkIsn);
        del.exec();
        if (!del.next())
            continue;
        const Cents x = CentsOf(del, QStringLiteral("SUMMA"));
        total += x;
        // a payment's link comes off the paid amount (never below 0); a
        // refund's negative link gives its money back exactly
        Query up(tr, QStringLiteral(
            "UPDATE O_PAVOUT_HD SET APMAKS_SUM = MAXVALUE(COALESCE(APMAKS_SUM,0) - :X, 0), "
            "APMAKS_NR = CASE WHEN COALESCE(APMAKS_SUM,0) - :X < 0.005 THEN '' ELSE APMAKS_NR END, "
            "APMAKS_DAT = CASE WHEN COALESCE(APMAKS_SUM,0) - :X < 0.005 THEN NULL ELSE APMAKS_DAT END "
            "WHERE ISN = :ISN AND (APMAKS_SUM > 0 OR :REFUND = 1)"));
        up.bind(QStringLiteral("X"), Money(x));
        up.bind(QStringLiteral("REFUND"), x < 0 ? 1 : 0);
        up.bind(QStringLiteral("ISN"), row[1].toInt());
        up.exec();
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
