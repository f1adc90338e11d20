#include "affairs/TO_paveleTable.h"

#include "affairs/OrderRules.h"
#include "core/LiveRows.h"
#include "core/OperationLog.h"
#include "core/OrderPlacement.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"

namespace kv::affairs {

using kv::db::Query;

QString TO_paveleTable::logNumber() const
{
    // the log keeps the first 10 characters
    return Number + u' ' + OrderDate.toString(QStringLiteral("dd.MM.yyyy"));
}

void TO_paveleTable::FindOrCreateHeader()
{
    HeaderIsn = 0;
    m_created = false;
    if (Number.trimmed().isEmpty()) {
        Status = OrderBuildNoNumber;
        return;
    }
    if (!OrderDate.isValid()) {
        Status = OrderBuildNoDate;
        return;
    }
    auto& session = kv::core::MainFormDati();
    auto& tr = *m_tr;
    // A deleted order, or one of another kind that happens to share date and
    // number, must not silently receive the students.
    const QVariant found = Query::scalar(tr,
        QStringLiteral("SELECT FIRST 1 ISN FROM O_PAVELE_HD WHERE DATUMS = :DATUMS AND NUMURS = :NUMURS "
                       "AND ISPAVELE = :ISPAVELE AND %1 ORDER BY ISN")
            .arg(kv::core::LiveSql()),
        {{QStringLiteral("DATUMS"), OrderDate},
         {QStringLiteral("NUMURS"), Number},
         {QStringLiteral("ISPAVELE"), KindIsn}});
    if (found.isValid()) {
        HeaderIsn = found.toInt();
        return;
    }
    const QDateTime today = kv::clock::today().startOfDay();
    HeaderIsn = Query::insertReturningIsn(tr,
        QStringLiteral("INSERT INTO O_PAVELE_HD (DATUMS, NUMURS, ISPAVELE, FORMULEJUMS, PAMATOJUMS, DZESTS, "
                       "ISUSER_NEW, ISUSER_EDIT, IEVDAT_NEW, IEVDAT_EDIT) VALUES (:DATUMS, :NUMURS, :ISPAVELE, "
                       ":FORMULEJUMS, :PAMATOJUMS, 0, :ISUSER, :ISUSER, :IEVDAT, :IEVDAT) RETURNING ISN"),
        {{QStringLiteral("DATUMS"), OrderDate},
         {QStringLiteral("NUMURS"), Number},
         {QStringLiteral("ISPAVELE"), KindIsn},
         {QStringLiteral("FORMULEJUMS"), Wording},
         {QStringLiteral("PAMATOJUMS"), Grounds},
         {QStringLiteral("ISUSER"), session.UserIsn},
         {QStringLiteral("IEVDAT"), today}});
    m_created = true;
    kv::core::WriteOperationLog(tr, QStringLiteral("J"), logNumber(), QStringLiteral("O_PAVELE_HD"), today, HeaderIsn);
}

int TO_paveleTable::AddStudent()
{
    if ((HeaderIsn == 0 || Status < 0) && Status != OrderBuildAlreadyOnOrder)
        return OrderBuildNoNumber;
    if (StudentIsn == 0) {
        Status = OrderBuildNoStudent;
        return Status;
    }
    auto& session = kv::core::MainFormDati();
    auto& tr = *m_tr;
    // The order is taken for this unit of work before the line goes on it,
    // as signing and deleting take it: a workstation signing the order now
    // refuses this (a lock conflict) or has finished, and a signed or
    // deleted order takes no student. Once taken it stays so, live and
    // unsigned, until the unit ends: the next student needs no second look.
    if (HeaderIsn != m_takenHeader) {
        const kv::db::RowSet header = Query::select(tr,
            QStringLiteral("SELECT DZESTS, DATUMS_PARAKSTS FROM O_PAVELE_HD WHERE ISN = :HD FOR UPDATE WITH LOCK"),
            {{QStringLiteral("HD"), HeaderIsn}});
        if (header.isEmpty() || !kv::core::IsLiveMark(header.value(0, QStringLiteral("DZESTS"))))
            return OrderBuildNoNumber;
        if (IsOrderSigned(header.value(0, QStringLiteral("DATUMS_PARAKSTS")))) {
            Status = OrderBuildSigned;
            return Status;
        }
        m_takenHeader = HeaderIsn;
    }
    // Found through the student's own lines (a handful) alone: "+ 0" keeps
    // the engine from also walking the header's index, whose entries grow
    // with every student the order holds (thousands on an admission order).
    const QVariant existing = Query::scalar(tr,
        QStringLiteral("SELECT FIRST 1 ISN FROM O_PAVELE_DT WHERE ISSTUDENTS = :ST AND ISPAVELE_HD + 0 = :HD"),
        {{QStringLiteral("HD"), HeaderIsn}, {QStringLiteral("ST"), StudentIsn}});
    if (existing.isValid()) {
        Status = OrderBuildAlreadyOnOrder;
        return Status;
    }
    const QDateTime today = kv::clock::today().startOfDay();
    const int line = Query::insertReturningIsn(tr,
        QStringLiteral("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS, ISSTUDPROGR, KURSS, GRUPA, DZESTS, "
                       "ISUSER_NEW, ISUSER_EDIT, IEVDAT_NEW, IEVDAT_EDIT) VALUES (:HD, :ST, :PR, :KURSS, :GRUPA, 0, "
                       ":ISUSER, :ISUSER, :IEVDAT, :IEVDAT) RETURNING ISN"),
        {{QStringLiteral("HD"), HeaderIsn},
         {QStringLiteral("ST"), StudentIsn},
         {QStringLiteral("PR"), ProgrammeIsn},
         {QStringLiteral("KURSS"), Course},
         {QStringLiteral("GRUPA"), Group},
         {QStringLiteral("ISUSER"), session.UserIsn},
         {QStringLiteral("IEVDAT"), today}});
    kv::core::WriteOperationLog(tr, QStringLiteral("J"), logNumber(), QStringLiteral("O_PAVELE_DT"), today, line);
    return OrderBuildDone;
}

QString OrderBuildStatusText(int status)
{
    switch (status) {
    case OrderBuildDone: return {};
    case OrderBuildNoNumber: return QStringLiteral("nav rīkojuma numura vai rīkojuma");
    case OrderBuildNoDate: return QStringLiteral("nav norādīts rīkojuma datums");
    case OrderBuildNoStudent: return QStringLiteral("nav norādīts students");
    case OrderBuildAlreadyOnOrder: return QStringLiteral("students jau ir šajā rīkojumā");
    case OrderBuildSigned: return QStringLiteral("rīkojums jau ir parakstīts");
    default: return QStringLiteral("nezināms stāvoklis %1").arg(status);
    }
}

namespace {

class BuilderPlacer final : public kv::core::OrderPlacer {
public:
    kv::core::OrderPlacement placeStudent(kv::db::Transaction& tr, const kv::core::OrderPlacementRequest& q) override
    {
        TO_paveleTable b(tr);
        b.StudentIsn = q.studentIsn;
        b.KindIsn = q.kindIsn;
        b.OrderDate = q.orderDate;
        b.Number = q.number;
        b.Wording = q.wording;
        b.Grounds = q.grounds;
        b.ProgrammeIsn = q.programmeIsn;
        b.Course = q.course;
        b.Group = q.group;
        int status = OrderBuildNoNumber;
        if (q.headerIsn > 0 && !b.Number.trimmed().isEmpty() && b.OrderDate.isValid()) {
            b.HeaderIsn = q.headerIsn;
            status = b.AddStudent(); // -1 when that header was deleted meanwhile
        }
        if (status == OrderBuildNoNumber) {
            b.FindOrCreateHeader();
            if (b.Status == OrderBuildNoNumber || b.Status == OrderBuildNoDate)
                return {kv::core::OrderPlacement::NotOrdered, OrderBuildStatusText(b.Status), 0};
            status = b.AddStudent();
        }
        if (status != OrderBuildDone)
            return {kv::core::OrderPlacement::Refused, OrderBuildStatusText(status), 0};
        return {kv::core::OrderPlacement::Placed, QString(), b.HeaderIsn};
    }
};

} // namespace

kv::core::OrderPlacer& OrderBuilderPlacer()
{
    static BuilderPlacer placer;
    return placer;
}

} // namespace kv::affairs
