/*
 * Reads, saves, deletes and fills orders for the register's windows. Apart from the taking of a
 * number, which commits by itself, the database work runs in the caller's transaction. Changes to
 * an existing order first lock its header and only then test whether it is live or signed, so the
 * answer still holds when the writes follow. Deleting sets the DZESTS mark rather than removing
 * rows, and a removed student can therefore return on the old line. The rules on signing and kinds
 * come from OrderRules.
 */
#include "affairs/OrderStore.h"

#include "affairs/AffairsTables.h"
#include "affairs/TO_paveleTable.h"
#include "affairs/OrderList.h"
#include "affairs/OrderRules.h"
#include "core/LiveRows.h"
#include "core/MyProcKeys.h"
#include "core/OperationLog.h"
#include "core/RecordStore.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/KeptStatements.h"

#include <QThread>
#include <algorithm>

namespace kv::affairs {

using kv::core::LiveSql;
using kv::db::DbError;
using kv::db::Query;
using kv::db::RowSet;

// The number is taken and committed in a unit of work of its own, so it stays used even if the
// order is never saved. The value before the increment is the one handed out: prefix "A-" and
// counter 41 give "A-41" and leave 42 in the row. With no row in N_ISI the result is an empty
// text.
QString TakeOrderNumber(kv::db::Connection& connection)
{
    // Another workstation taking a number holds the row for a moment only.
    constexpr int attempts = 20;
    // The loop ends by returning or throwing. Lock conflicts are retried up to the 20th attempt,
    // with 19 pauses of 50 ms between them, so the calling thread sleeps for at most 950 ms in
    // total.
    for (int attempt = 1;; ++attempt) {
        kv::db::UnitOfWork unit(connection);
        try {
            Query q(unit.transaction(), QStringLiteral(
                "UPDATE N_ISI SET PAVNR_COUNTER = COALESCE(PAVNR_COUNTER, 0) + 1 "
                "WHERE ISN = (SELECT MIN(ISN) FROM N_ISI) "
                "RETURNING OLD.PAVNR_PREFIX, OLD.PAVNR_COUNTER"));
            q.exec();
            QString number;
            if (q.rowsAffected() > 0) {
                const QVariant counter = q.value(1);
                number = q.value(0).toString() + (counter.isValid() ? QString::number(counter.toLongLong()) : QString());
            }
            unit.commit();
            return number;
        } catch (const DbError& e) {
            // The failed unit is rolled back before the pause, so nothing is held while waiting.
            // Errors other than a lock conflict are passed on at once.
            unit.rollback();
            if (!e.isLockConflict() || attempt >= attempts)
                throw;
        }
        QThread::msleep(50);
    }
}

// The check before saving compares just these columns once an order is signed; a change to another
// header column passes that check.
const QStringList& LockedWhenSigned()
{
    static const QStringList columns = {QStringLiteral("DATUMS"), QStringLiteral("NUMURS"), QStringLiteral("ISPAVELE")};
    return columns;
}

namespace {

// An invalid or NULL date gives an empty text.
QString dateText(const QVariant& d)
{
    return d.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// The result carries the header's columns and the kind's flags side by side, so it can go straight
// into OrderKindFlags::fromValues. It finds live orders only and takes no lock; a caller about to
// write needs LockOrderHeader first.
QVariantMap ReadOrderHeader(kv::db::Transaction& tr, int isn)
{
    QStringList flags;
    for (const QString& c : OrderKindFlagColumns())
        flags << QStringLiteral("N_PAVELES.") + c;
    const RowSet rs = Query::select(tr,
        QStringLiteral("SELECT O_PAVELE_HD.*, COALESCE(N_PAVELES.GNOS, '%1') AS PAVELE_NOS, "
                       "CASE WHEN N_PAVELES.ISN IS NULL THEN 1 ELSE 0 END AS KIND_MISSING, %2 "
                       "FROM O_PAVELE_HD LEFT JOIN N_PAVELES ON N_PAVELES.ISN = O_PAVELE_HD.ISPAVELE "
                       "WHERE O_PAVELE_HD.ISN = :ISN AND %3")
            .arg(MissingKindText(), flags.join(QStringLiteral(", ")), LiveSql(QStringLiteral("O_PAVELE_HD"))),
        {{QStringLiteral("ISN"), isn}});
    return kv::core::RowRecord(rs);
}

// Unlike ReadOrderHeader this also returns a deleted order, with its DZESTS mark, so the caller
// has to test the mark. The lock lasts until the transaction ends.
QVariantMap LockOrderHeader(kv::db::Transaction& tr, int isn)
{
    // one table only: the engine locks the rows of a plain select
    const RowSet rs = Query::select(tr,
        QStringLiteral("SELECT ISN, DZESTS, DATUMS_PARAKSTS FROM O_PAVELE_HD WHERE ISN = :ISN FOR UPDATE WITH LOCK"),
        {{QStringLiteral("ISN"), isn}});
    return kv::core::RowRecord(rs);
}

namespace {
// An empty map, meaning that no such header exists, counts as not live.
bool isLive(const QVariantMap& header)
{
    return !header.isEmpty() && kv::core::IsLiveMark(header.value(QStringLiteral("DZESTS")));
}
} // namespace

// Takes the eleventh kind by name, or the last one when there are fewer: 32 kinds give index 10, 4
// kinds give index 3. With no kinds the answer is 0.
int OrderKinds::proposed() const
{
    return keys.isEmpty() ? 0 : keys.value(std::min<qsizetype>(10, keys.size() - 1));
}

// The keys list keeps the order of the query, on which proposed relies; names and flags are looked
// up by key.
OrderKinds OrderKinds::read(kv::db::Transaction& tr)
{
    OrderKinds k;
    const RowSet rs = Query::select(tr, OrderKindsSql());
    for (int r = 0; r < rs.size(); ++r) {
        const int isn = rs.value(r, QStringLiteral("ISN")).toInt();
        k.keys << isn;
        k.names.insert(isn, rs.value(r, QStringLiteral("GNOS")).toString());
        k.flags.insert(isn, OrderKindFlags::fromValues(kv::core::RowRecord(rs, r)));
    }
    return k;
}

// The callbacks hold the kinds through a shared pointer, so the editor may outlive the caller's
// own reference. The kinds are those read when the spec was made, not the table's present state.
kv::ui::EditorSpec OrderHeaderSpec(std::shared_ptr<const OrderKinds> kinds, std::function<QString()> newNumber)
{
    kv::ui::EditorSpec s{&tables::O_PAVELE_HD()};
    s.startValues = [kinds, newNumber](kv::core::Record& r) {
        const QDate today = kv::clock::today();
        r[QStringLiteral("DATUMS")] = today;
        // Without a number source the field starts empty, and the NUMURS check then refuses the
        // save until one is typed.
        r[QStringLiteral("NUMURS")] = newNumber ? newNumber() : QString();
        r[QStringLiteral("DZESTS")] = 0;
        const int kind = kinds->proposed();
        if (kind != 0)
            r[QStringLiteral("ISPAVELE")] = kind;
        // Today stands in for the order date too, since DATUMS has just been set to it.
        const QVariantMap defaults = KindFieldDefaults(kinds->of(kind), today, today);
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
            r[it.key()] = it.value();
    };
    // one check per control a failure can point at; the first failing one in
    // the rules' own order is the one CheckOrderHeader names
    for (const char* column : {"NUMURS", "DATUMS", "UZVARDS_NEW", "ISSTUDPROGR_UZ", "KURSS_UZ", "GRUPA_UZ", "DIPLOMD_TEMA"}) {
        const QString c = QString::fromLatin1(column);
        const auto failure = [kinds](const kv::core::Record& r) {
            return CheckOrderHeader(r, kinds->of(r.value(QStringLiteral("ISPAVELE")).toInt()));
        };
        // CheckOrderHeader reports a single failure, so at most one of these checks fires for a
        // record. With number and date both missing, the one for NUMURS fires and the one for
        // DATUMS stays silent. The message callback reads the failure without testing it, so it
        // may run only for a record on which the check has fired.
        s.checks << kv::ui::FieldCheck{c, QString(),
                                       [failure, c](const kv::core::Record& r) {
                                           const auto f = failure(r);
                                           return f && f->column == c;
                                       },
                                       [failure](const kv::core::Record& r) { return failure(r)->message; }};
    }
    // Runs against the stored row, not the editor's copy, because another workstation may have
    // signed or deleted the order while it was open. An empty Refusal means that the save may go
    // on. A new record has key 0 and nothing to lock.
    s.verify = [](kv::db::Transaction& tr, const kv::core::Record& work, const kv::core::Record& loaded) {
        const int key = work.value(QStringLiteral("ISN")).toInt();
        if (key == 0)
            return kv::ui::Refusal{};
        const QVariantMap now = LockOrderHeader(tr, key);
        if (now.isEmpty() || !kv::core::IsLiveMark(now.value(QStringLiteral("DZESTS"))))
            return kv::ui::Refusal{DeletedOrderText(), {}};
        // Being signed does not block the save by itself: new wording in FORMULEJUMS passes, while
        // a changed NUMURS is refused. The comparison is with the values loaded into the editor.
        if (IsOrderSigned(now.value(QStringLiteral("DATUMS_PARAKSTS"))))
            for (const QString& c : LockedWhenSigned())
                if (!kv::ui::SameValue(work.value(c), loaded.value(c)))
                    return kv::ui::Refusal{SignedMeanwhileText(), {}};
        return kv::ui::Refusal{};
    };
    // The entry is marked "J" for a new order and "L" for a changed one, and carries the start of
    // the order's own day, not the time of the save.
    s.writeLog = [](kv::db::Transaction& tr, const kv::core::Record& r, int key, bool inserted) {
        kv::core::WriteOperationLog(tr, inserted ? QStringLiteral("J") : QStringLiteral("L"),
                                    r.value(QStringLiteral("NUMURS")).toString(), QStringLiteral("O_PAVELE_HD"),
                                    r.value(QStringLiteral("DATUMS")).toDate().startOfDay(), key);
    };
    return s;
}

// Returns false, with nothing written or logged, when the order does not exist or is already
// deleted. The student lines keep their own marks.
bool DeleteOrderHeader(kv::db::Transaction& tr, int isn)
{
    if (!isLive(LockOrderHeader(tr, isn)))
        return false;
    // LockOrderHeader does not return DATUMS, which the log entry needs, so it is read separately
    // under the lock.
    const RowSet rs = Query::select(tr,
        QStringLiteral("SELECT DATUMS FROM O_PAVELE_HD WHERE ISN = :ISN AND ") + LiveSql(),
        {{QStringLiteral("ISN"), isn}});
    if (rs.isEmpty())
        return false;
    if (Query::execute(tr,
            QStringLiteral("UPDATE O_PAVELE_HD SET DZESTS = 1 WHERE ISN = :ISN AND ") + LiveSql(),
            {{QStringLiteral("ISN"), isn}})
        == 0)
        return false;
    const QVariant date = rs.value(0, QStringLiteral("DATUMS"));
    kv::core::WriteOperationLog(tr, QStringLiteral("D"), dateText(date), QStringLiteral("O_PAVELE_HD"),
                                date.toDate().startOfDay(), isn);
    return true;
}

QString SignedOrderStudentsRefusal()
{
    return QStringLiteral("Rīkojums ir parakstīts, tā studentus mainīt vairs nedrīkst !!!");
}

// An empty text means that students may be added. A key of 0 or less stands for a header not yet
// saved and has its own message. No lock is taken here, so the answer can be relied on for writing
// only if the caller already holds it, as AddStudentsToOrder does.
QString AddStudentsRefusal(kv::db::Transaction& tr, int headerIsn)
{
    const QVariantMap header = headerIsn > 0 ? ReadOrderHeader(tr, headerIsn) : QVariantMap();
    if (header.isEmpty())
        return headerIsn > 0 ? QStringLiteral("Rīkojums nav atrasts (tas ir dzēsts) !!!")
                             : QStringLiteral("Sākumā jāizveido rīkojuma galva !!!");
    if (IsOrderSigned(header.value(QStringLiteral("DATUMS_PARAKSTS"))))
        return SignedOrderStudentsRefusal();
    // Only live lines count, so after the one student is removed another may be added. The surname
    // flag alone sets this limit here; topic and supervisor kinds meet their one-student test when
    // the order is signed.
    if (OrderKindFlags::fromValues(header).mainaUzvards
        && Query::scalar(tr,
               QStringLiteral("SELECT COUNT(*) FROM O_PAVELE_DT WHERE ISPAVELE_HD = :HD AND ") + LiveSql(),
               {{QStringLiteral("HD"), headerIsn}})
                   .toInt()
               > 0)
        return QStringLiteral("Uzvārda maiņas rīkojumā drīkst būt tikai viens students !!!");
    return {};
}

// Fills the order in one go: either the run reaches its end and the additions are kept, or a stop
// takes them back and the counts return to 0. A refusal is returned before anything is written.
AddStudentsResult AddStudentsToOrder(kv::db::Transaction& tr, int headerIsn, const QList<int>& students,
                                     kv::ui::Progress& progress)
{
    AddStudentsResult result;
    // under the lock: nobody signs, deletes or fills the order meanwhile
    if (headerIsn > 0)
        LockOrderHeader(tr, headerIsn);
    result.refusal = AddStudentsRefusal(tr, headerIsn);
    if (!result.refusal.isEmpty())
        return result;
    const QVariantMap header = ReadOrderHeader(tr, headerIsn);
    const bool oneStudent = OrderKindFlags::fromValues(header).mainaUzvards;
    if (students.isEmpty())
        return result;

    // the students' current programme, course and group go on the line
    const kv::core::KeySet chosen(tr, students);
    // Selecting from the student table gives one row per student even if a key was passed twice,
    // and skips keys that have no student. The name order also decides who gets the place on a
    // one-student order.
    const RowSet rs = Query::select(tr,
        QStringLiteral("SELECT ISN, ISSTUDPROGR, KURSS, GRUPA, UZVARDS, VARDS FROM N_STUDENTS WHERE %1 "
                       "ORDER BY UZVARDS COLLATE WIN1257_LV, VARDS COLLATE WIN1257_LV, ISN")
            .arg(chosen.condition(QStringLiteral("N_STUDENTS.ISN"))));

    // The additions are one: a stop half-way takes back the students added
    // before it, whatever the caller then does. The builder writes in the
    // caller's unit of work; a student's statements are prepared once for all.
    kv::db::Savepoint whole(tr);
    kv::db::KeptStatements kept(tr);
    TO_paveleTable builder(tr);
    builder.HeaderIsn = headerIsn;
    builder.Number = header.value(QStringLiteral("NUMURS")).toString();
    builder.OrderDate = header.value(QStringLiteral("DATUMS")).toDate();
    // Progress is measured against the students found, which can be fewer than the keys passed in.
    const int count = rs.size();
    result.end = kv::ui::RunEach(
        count, progress,
        [&](int r) {
            return kv::ui::CountedStep(rs.value(r, QStringLiteral("UZVARDS")).toString() + u' '
                                           + rs.value(r, QStringLiteral("VARDS")).toString(),
                                       r, count);
        },
        [&](int r) {
            // The place counts as taken once a student was added or revived. With three new
            // students chosen for a surname order, the first by name is added and the other two
            // are counted as ignored.
            if (oneStudent && result.added + result.revived > 0) {
                ++result.ignored;
                return true;
            }
            // The order's own values were set once before the run; these belong to the student and
            // must be replaced before every AddStudent call.
            builder.StudentIsn = rs.value(r, QStringLiteral("ISN")).toInt();
            builder.ProgrammeIsn = rs.value(r, QStringLiteral("ISSTUDPROGR")).toInt();
            builder.Course = rs.value(r, QStringLiteral("KURSS")).toInt();
            builder.Group = rs.value(r, QStringLiteral("GRUPA")).toString();
            const int status = builder.AddStudent();
            if (status == OrderBuildDone) {
                ++result.added;
            } else if (status == OrderBuildAlreadyOnOrder) {
                // a removed student comes back on the old line (its snapshot stays)
                const qint64 n = Query::execute(tr,
                    QStringLiteral("UPDATE O_PAVELE_DT SET DZESTS = 0, ISUSER_EDIT = :ISUSER, IEVDAT_EDIT = :NOW "
                                   "WHERE ISPAVELE_HD = :HD AND ISSTUDENTS = :ST AND NOT ") + LiveSql(),
                    {{QStringLiteral("HD"), headerIsn},
                     {QStringLiteral("ST"), builder.StudentIsn},
                     {QStringLiteral("ISUSER"), kv::core::MainFormDati().UserIsn},
                     {QStringLiteral("NOW"), kv::clock::now()}});
                // The UPDATE touches only lines marked as removed, so a student who is on the
                // order already gives 0 rows and appears in none of the counts.
                if (n > 0)
                    ++result.revived;
            }
            return true;
        });
    if (result.end != kv::ui::RunEnd::Done) {
        // The counts are cleared because the rollback to the savepoint undoes the rows they stood
        // for; result.end tells the caller that the run was stopped.
        result.added = result.revived = result.ignored = 0;
        whole.rollback();
        return result;
    }
    whole.commit();
    return result;
}

// The keys are those of the order's lines, not of the students. An empty text means that the
// removal was allowed, even if no line matched.
QString RemoveStudentsFromOrder(kv::db::Transaction& tr, int headerIsn, const QList<int>& lineKeys)
{
    // The lock comes before the read, so the signed test below cannot be overtaken by a signing
    // elsewhere. Its result is not needed: for a deleted order the read that follows comes back
    // empty.
    LockOrderHeader(tr, headerIsn);
    const QVariantMap header = ReadOrderHeader(tr, headerIsn);
    if (header.isEmpty())
        return QStringLiteral("Rīkojums nav atrasts !!!");
    if (IsOrderSigned(header.value(QStringLiteral("DATUMS_PARAKSTS"))))
        return SignedOrderStudentsRefusal();
    const QVariant date = header.value(QStringLiteral("DATUMS"));
    // Matching on the header as well keeps a key from another order from removing that order's
    // line.
    for (int line : lineKeys) {
        const qint64 n = Query::execute(tr,
            QStringLiteral("UPDATE O_PAVELE_DT SET DZESTS = 1, ISUSER_EDIT = :ISUSER, IEVDAT_EDIT = :NOW "
                           "WHERE ISN = :ISN AND ISPAVELE_HD = :HD AND ") + LiveSql(),
            {{QStringLiteral("ISN"), line},
             {QStringLiteral("HD"), headerIsn},
             {QStringLiteral("ISUSER"), kv::core::MainFormDati().UserIsn},
             {QStringLiteral("NOW"), kv::clock::now()}});
        // Logged only if a line really changed: a key given twice finds its line already removed
        // the second time and adds no second entry.
        if (n > 0)
            kv::core::WriteOperationLog(tr, QStringLiteral("D"), dateText(date), QStringLiteral("O_PAVELE_DT"),
                                        date.toDate().startOfDay(), line);
    }
    return {};
}

} // namespace kv::affairs
