/*
 * Lists, deletes and copies the templates of a student's automatic invoices, kept in O_AUTOREKINI.
 * Rows are marked as deleted rather than removed, and all three operations pass over marked rows
 * through kLive. The two writes run in the caller's transaction and do not commit it.
 */
#include "masterdata/students/AutoInvoices.h"

#include "core/LiveRows.h"
#include "core/MyProcKeys.h"
#include "core/Session.h"
#include "platform/db/Query.h"

namespace kv::masterdata {

using kv::db::Query;

namespace {
// CopyAutoInvoices reads and inserts by this one list, so position i means the same column in
// both. ISSTUDENTS is left out because each copy gets its own.
const QStringList& templateColumns()
{
    static const QStringList c = [] {
        QStringList l{QStringLiteral("ISPRECE"), QStringLiteral("DAT_NO"), QStringLiteral("DAT_LIDZ")};
        for (int m = 1; m <= 12; ++m)
            l << QStringLiteral("MENESIS_%1").arg(m);
        l << QStringLiteral("SUMMA") << QStringLiteral("STUD_GRAMATV");
        return l;
    }();
    return c;
}

const QString kLive = kv::core::LiveSql(QStringLiteral("O_AUTOREKINI"), kv::core::DeleteMark::DelFlag);
} // namespace

// Adds a column for each month: SUMMA_3 holds SUMMA when MENESIS_3 is 1 and is NULL otherwise. A
// template whose ISPRECE has no match in N_PRECE is not listed.
QString AutoInvoiceListSql()
{
    QString months;
    for (int m = 1; m <= 12; ++m)
        months += QStringLiteral(", CASE WHEN O_AUTOREKINI.MENESIS_%1=1 THEN O_AUTOREKINI.SUMMA END AS SUMMA_%1").arg(m);
    return QStringLiteral("SELECT O_AUTOREKINI.ISN, O_AUTOREKINI.ISPRECE, O_AUTOREKINI.DAT_NO, O_AUTOREKINI.DAT_LIDZ, "
                          "O_AUTOREKINI.SUMMA, N_PRECE.GNOS AS PRECE, O_AUTOREKINI.STUD_GRAMATV, "
                          "CASE WHEN O_AUTOREKINI.STUD_GRAMATV=1 THEN 'X' ELSE '' END AS GRAMATV")
        + months
        + QStringLiteral(" FROM O_AUTOREKINI, N_PRECE WHERE O_AUTOREKINI.ISPRECE = N_PRECE.ISN AND ") + kLive
        + QStringLiteral(" AND O_AUTOREKINI.ISSTUDENTS=:ISSTUDENTS ORDER BY O_AUTOREKINI.ISN");
}

// A row already marked no longer meets kLive, so deleting it a second time changes nothing and
// returns false.
bool DeleteAutoInvoice(kv::db::Transaction& tr, int isn)
{
    return Query::execute(tr, QStringLiteral("UPDATE O_AUTOREKINI SET DEL_FLAG=1 WHERE ISN=:ISN AND ") + kLive,
                          {{QStringLiteral("ISN"), isn}})
        > 0;
}

int CopyAutoInvoices(kv::db::Transaction& tr, int fromStudent, const QList<int>& targetStudents)
{
    if (targetStudents.isEmpty())
        return 0;
    const kv::db::RowSet templates = Query::select(tr,
        QStringLiteral("SELECT %1 FROM O_AUTOREKINI WHERE %2 AND O_AUTOREKINI.ISSTUDENTS=:ISSTUDENTS ORDER BY ISN")
            .arg(templateColumns().join(QStringLiteral(", ")), kLive),
        {{QStringLiteral("ISSTUDENTS"), fromStudent}});
    if (templates.isEmpty())
        return 0;
    // only students that exist receive copies; the keys reach SQL as integers
    const kv::core::KeySet targets(tr, targetStudents);
    // The given keys only filter this select, so a student passed twice is still found once.
    const kv::db::RowSet students = Query::select(tr,
        QStringLiteral("SELECT ISN FROM N_STUDENTS WHERE %1 ORDER BY ISN")
            .arg(targets.condition(QStringLiteral("N_STUDENTS.ISN"))));
    QStringList params;
    for (const QString& c : templateColumns())
        params << u':' + c;
    const QString insert = QStringLiteral("INSERT INTO O_AUTOREKINI (ISSTUDENTS, %1) VALUES (:ISSTUDENTS, %2)")
                               .arg(templateColumns().join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    int written = 0;
    // One statement serves all copies, with its values bound afresh for each. Three templates and
    // two existing students give 6 new rows, added to whatever the targets already have.
    Query q(tr, insert);
    for (const QVariantList& student : students.rows) {
        for (const QVariantList& t : templates.rows) {
            q.clearBindings();
            q.bind(QStringLiteral("ISSTUDENTS"), student.value(0));
            for (int i = 0; i < templateColumns().size(); ++i)
                q.bind(templateColumns()[i], t.value(i));
            q.exec();
            ++written;
        }
    }
    return written;
}

} // namespace kv::masterdata
