#include "affairs/OrderStore.h"

#include "affairs/TO_paveleTable.h"
#include "affairs/OrderList.h"
#include "affairs/OrderRules.h"
#include "core/MyProcKeys.h"
#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"

#include <QThread>

namespace kv::affairs {

using kv::db::DbError;
using kv::db::Query;
using kv::db::RowSet;

QString TakeOrderNumber(kv::db::Connection& connection)
{
    // Another workstation taking a number holds the row for a moment only.
    constexpr int attempts = 20;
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
            unit.rollback();
            if (!e.isLockConflict() || attempt >= attempts)
                throw;
        }
        QThread::msleep(50);
    }
}

const QStringList& EditableOrderColumns()
{
    static const QStringList columns = {
        QStringLiteral("DATUMS"),         QStringLiteral("NUMURS"),         QStringLiteral("ISPAVELE"),
        QStringLiteral("FORMULEJUMS"),    QStringLiteral("PAMATOJUMS"),     QStringLiteral("DAT_NO"),
        QStringLiteral("DAT_LIDZ"),       QStringLiteral("KURSS_UZ"),       QStringLiteral("ISSTUDPROGR_UZ"),
        QStringLiteral("UZVARDS_NEW"),    QStringLiteral("GRUPA_UZ"),       QStringLiteral("ISSEMESTRIS_UZ"),
        QStringLiteral("MAC_GADS_UZ"),    QStringLiteral("DIPLOMD_TEMA"),   QStringLiteral("DIPLOMD_VADITAJS"),
        QStringLiteral("DIPLOMD_RECENZ"), QStringLiteral("EXMATRIKUL_VEIDS"), QStringLiteral("IMATRIK_DAT"),
    };
    return columns;
}

const QStringList& LockedWhenSigned()
{
    static const QStringList columns = {QStringLiteral("DATUMS"), QStringLiteral("NUMURS"), QStringLiteral("ISPAVELE")};
    return columns;
}

namespace {

bool isDateColumn(const QString& c)
{
    return c == QLatin1String("DATUMS") || c == QLatin1String("DAT_NO") || c == QLatin1String("DAT_LIDZ")
        || c == QLatin1String("IMATRIK_DAT");
}

bool isKeyColumn(const QString& c)
{
    return c == QLatin1String("ISPAVELE") || c == QLatin1String("ISSTUDPROGR_UZ") || c == QLatin1String("ISSEMESTRIS_UZ");
}

bool isIntColumn(const QString& c)
{
    return isKeyColumn(c) || c == QLatin1String("KURSS_UZ") || c == QLatin1String("EXMATRIKUL_VEIDS");
}

bool isBlobColumn(const QString& c)
{
    return c == QLatin1String("FORMULEJUMS") || c == QLatin1String("PAMATOJUMS");
}

// The value as it is stored: empty text and no date are NULL, a key of 0
// (nothing chosen) is NULL.
QVariant normalised(const QString& column, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (isDateColumn(column)) {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    if (isIntColumn(column)) {
        if (v.toString().trimmed().isEmpty())
            return {};
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok || (isKeyColumn(column) && n <= 0))
            return {};
        return n;
    }
    const QString text = v.toString();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

bool sameValue(const QString& column, const QVariant& a, const QVariant& b)
{
    const QVariant x = normalised(column, a);
    const QVariant y = normalised(column, b);
    if (!x.isValid() || !y.isValid())
        return x.isValid() == y.isValid();
    return x.toString() == y.toString();
}

QString dateText(const QVariant& d)
{
    return d.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QVariantMap rowMap(const RowSet& rs, int row)
{
    QVariantMap m;
    for (int i = 0; i < rs.columns.size(); ++i)
        m.insert(rs.columns[i], rs.rows[row][i]);
    return m;
}

} // namespace

QVariantMap ReadOrderHeader(kv::db::Transaction& tr, int isn)
{
    QStringList flags;
    for (const QString& c : OrderKindFlagColumns())
        flags << QStringLiteral("N_PAVELES.") + c;
    const RowSet rs = Query::select(tr,
        QStringLiteral("SELECT O_PAVELE_HD.*, COALESCE(N_PAVELES.GNOS, '%1') AS PAVELE_NOS, "
                       "CASE WHEN N_PAVELES.ISN IS NULL THEN 1 ELSE 0 END AS KIND_MISSING, %2 "
                       "FROM O_PAVELE_HD LEFT JOIN N_PAVELES ON N_PAVELES.ISN = O_PAVELE_HD.ISPAVELE "
                       "WHERE O_PAVELE_HD.ISN = :ISN AND (O_PAVELE_HD.DZESTS IS NULL OR O_PAVELE_HD.DZESTS = 0)")
            .arg(MissingKindText(), flags.join(QStringLiteral(", "))),
        {{QStringLiteral("ISN"), isn}});
    return rs.isEmpty() ? QVariantMap() : rowMap(rs, 0);
}

QVariantMap LockOrderHeader(kv::db::Transaction& tr, int isn)
{
    // one table only: the engine locks the rows of a plain select
    const RowSet rs = Query::select(tr,
        QStringLiteral("SELECT ISN, DZESTS, DATUMS_PARAKSTS FROM O_PAVELE_HD WHERE ISN = :ISN FOR UPDATE WITH LOCK"),
        {{QStringLiteral("ISN"), isn}});
    return rs.isEmpty() ? QVariantMap() : rowMap(rs, 0);
}

namespace {
bool isLive(const QVariantMap& header)
{
    return !header.isEmpty() && header.value(QStringLiteral("DZESTS")).toInt() == 0;
}
} // namespace

int InsertOrderHeader(kv::db::Transaction& tr, const QVariantMap& values, int userIsn)
{
    QStringList columns, params;
    QVariantMap bound;
    for (const QString& c : EditableOrderColumns()) {
        columns << c;
        params << u':' + c;
        bound.insert(c, normalised(c, values.value(c)));
    }
    const QDateTime now = kv::clock::now();
    bound.insert(QStringLiteral("ISUSER"), userIsn);
    bound.insert(QStringLiteral("NOW"), now);
    const int isn = Query::insertReturningIsn(tr,
        QStringLiteral("INSERT INTO O_PAVELE_HD (%1, DZESTS, ISUSER_NEW, ISUSER_EDIT, IEVDAT_NEW, IEVDAT_EDIT) "
                       "VALUES (%2, 0, :ISUSER, :ISUSER, :NOW, :NOW) RETURNING ISN")
            .arg(columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
        bound);
    const QDate date = values.value(QStringLiteral("DATUMS")).toDate();
    kv::core::WriteOperationLog(tr, QStringLiteral("J"), values.value(QStringLiteral("NUMURS")).toString(),
                                QStringLiteral("O_PAVELE_HD"), date.startOfDay(), isn);
    return isn;
}

SaveOutcome UpdateOrderHeader(kv::db::Transaction& tr, int isn, const QVariantMap& original,
                              const QVariantMap& edited, int userIsn)
{
    QStringList sets, guards;
    QVariantMap bound;
    bool lockedChanged = false;
    for (const QString& c : EditableOrderColumns()) {
        if (sameValue(c, original.value(c), edited.value(c)))
            continue;
        sets << QStringLiteral("%1 = :N_%1").arg(c);
        bound.insert(QStringLiteral("N_") + c, normalised(c, edited.value(c)));
        if (!isBlobColumn(c)) {
            guards << QStringLiteral("%1 IS NOT DISTINCT FROM :O_%1").arg(c);
            bound.insert(QStringLiteral("O_") + c, normalised(c, original.value(c)));
        }
        lockedChanged = lockedChanged || LockedWhenSigned().contains(c);
    }
    if (sets.isEmpty())
        return SaveOutcome::NothingChanged;
    QString sql = QStringLiteral("UPDATE O_PAVELE_HD SET %1, ISUSER_EDIT = :ISUSER, IEVDAT_EDIT = :NOW "
                                 "WHERE ISN = :ISN AND (DZESTS IS NULL OR DZESTS = 0)")
                      .arg(sets.join(QStringLiteral(", ")));
    for (const QString& g : guards)
        sql += QStringLiteral(" AND ") + g;
    if (lockedChanged) {
        sql += QStringLiteral(" AND (DATUMS_PARAKSTS IS NULL OR DATUMS_PARAKSTS < :SIGNED_FROM)");
        bound.insert(QStringLiteral("SIGNED_FROM"), SignedOrderThreshold());
    }
    bound.insert(QStringLiteral("ISN"), isn);
    bound.insert(QStringLiteral("ISUSER"), userIsn);
    bound.insert(QStringLiteral("NOW"), kv::clock::now());
    if (Query::execute(tr, sql, bound) == 0) {
        const QVariant stored = Query::scalar(tr,
            QStringLiteral("SELECT DATUMS_PARAKSTS FROM O_PAVELE_HD WHERE ISN = :ISN"), {{QStringLiteral("ISN"), isn}});
        return lockedChanged && IsOrderSigned(stored) ? SaveOutcome::SignedMeanwhile : SaveOutcome::ChangedMeanwhile;
    }
    const QDate date = edited.value(QStringLiteral("DATUMS")).toDate();
    kv::core::WriteOperationLog(tr, QStringLiteral("L"), edited.value(QStringLiteral("NUMURS")).toString(),
                                QStringLiteral("O_PAVELE_HD"), date.startOfDay(), isn);
    return SaveOutcome::Saved;
}

bool DeleteOrderHeader(kv::db::Transaction& tr, int isn)
{
    if (!isLive(LockOrderHeader(tr, isn)))
        return false;
    const RowSet rs = Query::select(tr,
        QStringLiteral("SELECT DATUMS FROM O_PAVELE_HD WHERE ISN = :ISN AND (DZESTS IS NULL OR DZESTS = 0)"),
        {{QStringLiteral("ISN"), isn}});
    if (rs.isEmpty())
        return false;
    if (Query::execute(tr,
            QStringLiteral("UPDATE O_PAVELE_HD SET DZESTS = 1 WHERE ISN = :ISN AND (DZESTS IS NULL OR DZESTS = 0)"),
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

QString AddStudentsRefusal(kv::db::Transaction& tr, int headerIsn)
{
    const QVariantMap header = headerIsn > 0 ? ReadOrderHeader(tr, headerIsn) : QVariantMap();
    if (header.isEmpty())
        return headerIsn > 0 ? QStringLiteral("Rīkojums nav atrasts (tas ir dzēsts) !!!")
                             : QStringLiteral("Sākumā jāizveido rīkojuma galva !!!");
    if (IsOrderSigned(header.value(QStringLiteral("DATUMS_PARAKSTS"))))
        return SignedOrderStudentsRefusal();
    if (OrderKindFlags::fromValues(header).mainaUzvards
        && Query::scalar(tr,
               QStringLiteral("SELECT COUNT(*) FROM O_PAVELE_DT WHERE ISPAVELE_HD = :HD "
                              "AND (DZESTS IS NULL OR DZESTS = 0)"),
               {{QStringLiteral("HD"), headerIsn}})
                   .toInt()
               > 0)
        return QStringLiteral("Uzvārda maiņas rīkojumā drīkst būt tikai viens students !!!");
    return {};
}

AddStudentsResult AddStudentsToOrder(kv::db::Transaction& tr, int headerIsn, const QList<int>& students)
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
    const RowSet rs = Query::select(tr,
        QStringLiteral("SELECT ISN, ISSTUDPROGR, KURSS, GRUPA FROM N_STUDENTS WHERE %1 "
                       "ORDER BY UZVARDS COLLATE WIN1257_LV, VARDS COLLATE WIN1257_LV, ISN")
            .arg(kv::core::KeyInCondition(QStringLiteral("N_STUDENTS.ISN"), students)));

    // The builder writes in the caller's unit of work.
    TO_paveleTable builder(tr);
    builder.HeaderIsn = headerIsn;
    builder.Number = header.value(QStringLiteral("NUMURS")).toString();
    builder.OrderDate = header.value(QStringLiteral("DATUMS")).toDate();
    for (int r = 0; r < rs.size(); ++r) {
        if (oneStudent && result.added + result.revived > 0) {
            ++result.ignored;
            continue;
        }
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
                               "WHERE ISPAVELE_HD = :HD AND ISSTUDENTS = :ST AND DZESTS <> 0"),
                {{QStringLiteral("HD"), headerIsn},
                 {QStringLiteral("ST"), builder.StudentIsn},
                 {QStringLiteral("ISUSER"), kv::core::MainFormDati().UserIsn},
                 {QStringLiteral("NOW"), kv::clock::now()}});
            if (n > 0)
                ++result.revived;
        }
    }
    return result;
}

QString RemoveStudentsFromOrder(kv::db::Transaction& tr, int headerIsn, const QList<int>& lineKeys)
{
    LockOrderHeader(tr, headerIsn);
    const QVariantMap header = ReadOrderHeader(tr, headerIsn);
    if (header.isEmpty())
        return QStringLiteral("Rīkojums nav atrasts !!!");
    if (IsOrderSigned(header.value(QStringLiteral("DATUMS_PARAKSTS"))))
        return SignedOrderStudentsRefusal();
    const QVariant date = header.value(QStringLiteral("DATUMS"));
    for (int line : lineKeys) {
        const qint64 n = Query::execute(tr,
            QStringLiteral("UPDATE O_PAVELE_DT SET DZESTS = 1, ISUSER_EDIT = :ISUSER, IEVDAT_EDIT = :NOW "
                           "WHERE ISN = :ISN AND ISPAVELE_HD = :HD AND (DZESTS IS NULL OR DZESTS = 0)"),
            {{QStringLiteral("ISN"), line},
             {QStringLiteral("HD"), headerIsn},
             {QStringLiteral("ISUSER"), kv::core::MainFormDati().UserIsn},
             {QStringLiteral("NOW"), kv::clock::now()}});
        if (n > 0)
            kv::core::WriteOperationLog(tr, QStringLiteral("D"), dateText(date), QStringLiteral("O_PAVELE_DT"),
                                        date.toDate().startOfDay(), line);
    }
    return {};
}

} // namespace kv::affairs
