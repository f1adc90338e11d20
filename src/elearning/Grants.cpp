/*
 * Checks, adds, lists, deletes and charges the rows of O_ACCESS_TESTMAT, each of which lets one
 * user open a test or a material between two days for a number of minutes. A new grant goes from
 * an editor record through GrantRequestOf to CheckGrant and then AddGrant, wired together by
 * GrantEditorSpec. The charging functions count used minutes in IZMANTOTS against PERIODS, and a
 * NULL there counts as zero used. They put their conditions into the UPDATE itself and learn from
 * RETURNING whether a row matched, so no earlier read has to be trusted. Each function works in
 * the transaction it is handed and leaves the commit to its caller.
 */
#include "elearning/Grants.h"

#include "core/OperationLog.h"
#include "platform/db/Query.h"

using kv::db::Query;

namespace kv::elearning {

namespace {

// Serves the table description and the log rows; the SQL texts below spell the table name out
// themselves, so a rename has to touch both.
const QString kGrantTable = QStringLiteral("O_ACCESS_TESTMAT");

// A NULL key becomes an empty text rather than "0", which lets AddGrant join two keys of which at
// most one is set.
QString keyText(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? QString::number(v.toInt()) : QString();
}

// A grant that is current today (the server's date, as the access rule
// reads it) and still has time.
const char* kCurrentWithTime = "DAT_NO <= CURRENT_DATE AND DAT_LIDZ >= CURRENT_DATE "
                               "AND (PERIODS > IZMANTOTS OR IZMANTOTS IS NULL)";

} // namespace

namespace tables {

// Built once, at the first call, and kept for the life of the program; GrantEditorSpec stores its
// address, so it must not become a temporary.
const kv::core::TableDef& Grants()
{
    static const kv::core::TableDef t = kv::core::DescribeTable(kGrantTable,
        {{QStringLiteral("ISUSER")}, {QStringLiteral("ISMATERIALS")}, {QStringLiteral("ISTESTS")},
         {QStringLiteral("DAT_NO")}, {QStringLiteral("DAT_LIDZ")}, {QStringLiteral("PERIODS")},
         {QStringLiteral("IZMANTOTS")}},
        false);
    return t;
}

} // namespace tables

// The first failing rule wins and later ones are not looked at. GrantEditorSpec matches on the
// returned field name, so a new name here also needs a pair there, or its refusal would stop no
// save.
Refusal CheckGrant(const GrantRequest& r)
{
    if (r.test < 1 && r.material < 1)
        return {QStringLiteral("Jāizvēlas tests vai materiāls !!!"), QStringLiteral("TEST")};
    const QString minutes = r.minutes.trimmed();
    if (minutes.isEmpty())
        return {QStringLiteral("Nav ievadīts piekļuves laiks !!!"), QStringLiteral("MINUTES")};
    // toInt fails on text such as "abc" or "1.5" and on numbers too large for an int; "0" and "-5"
    // convert but fall to the second test.
    bool ok = false;
    const int value = minutes.toInt(&ok);
    if (!ok || value < 1)
        return {QStringLiteral("Piekļuves laikam jābūt veselam minūšu skaitam, lielākam par 0 !!!"),
                QStringLiteral("MINUTES")};
    if (r.user < 1)
        return {QStringLiteral("Nav izvēlēts lietotājs !!!"), QStringLiteral("USER")};
    // Equal days pass, giving a grant of a single day. A missing date is refused with the same
    // message.
    if (!r.from.isValid() || !r.to.isValid() || r.from > r.to)
        return {QStringLiteral("Sākuma datums nevar būt liekāks par beigu datumu !!!"), QStringLiteral("DAT_NO")};
    // An empty refusal matches none of the field names, which is how the editor's checks see that
    // all is well.
    return {};
}

GrantRequest GrantRequestOf(const kv::core::Record& r)
{
    // The values are placed by position, in the order of GrantRequest's members. Test and material
    // are both int, so swapping them would still compile. A NULL key turns into 0, which means
    // none.
    return {r.value(QStringLiteral("ISUSER")).toInt(), r.value(QStringLiteral("ISTESTS")).toInt(),
            r.value(QStringLiteral("ISMATERIALS")).toInt(), r.value(QStringLiteral("DAT_NO")).toDate(),
            r.value(QStringLiteral("DAT_LIDZ")).toDate(), r.value(QStringLiteral("PERIODS")).toString()};
}

kv::ui::EditorSpec GrantEditorSpec()
{
    kv::ui::EditorSpec s{&tables::Grants()};
    // CheckGrant gives the first refusal; each check stands for one of its fields
    const QList<QPair<QString, QString>> fields = {{QStringLiteral("TEST"), QStringLiteral("ISTESTS")},
                                                   {QStringLiteral("MINUTES"), QStringLiteral("PERIODS")},
                                                   {QStringLiteral("USER"), QStringLiteral("ISUSER")},
                                                   {QStringLiteral("DAT_NO"), QStringLiteral("DAT_NO")}};
    for (const auto& pair : fields) {
        const QString field = pair.first; // a lambda may not capture a structured binding in C++20 with clang 14
        // The first function says whether this check refuses, the second gives its text. Both run
        // CheckGrant again on the record, and since it returns one field, at most one of the four
        // checks refuses at a time.
        s.checks.append({pair.second, {},
                         [field](const kv::core::Record& r) { return CheckGrant(GrantRequestOf(r)).field == field; },
                         [](const kv::core::Record& r) { return CheckGrant(GrantRequestOf(r)).message; }});
    }
    s.insert = [](kv::db::Transaction& tr, kv::core::Record& r) { return AddGrant(tr, GrantRequestOf(r)); };
    s.log = false; // AddGrant writes the grant's own log row
    return s;
}

int AddGrant(kv::db::Transaction& tr, const GrantRequest& r)
{
    const QVariant test = r.test >= 1 ? QVariant(r.test) : QVariant();
    // A chosen test wins: test 5 with material 9 stores ISTESTS 5 and ISMATERIALS NULL. Unchosen
    // keys are stored as NULL, not 0.
    const QVariant material = r.test >= 1 || r.material < 1 ? QVariant() : QVariant(r.material);
    const int key = Query::insertReturningIsn(tr,
        QStringLiteral("INSERT INTO O_ACCESS_TESTMAT (ISUSER, ISTESTS, ISMATERIALS, DAT_NO, DAT_LIDZ, PERIODS) "
                       "VALUES (:U, :T, :M, :F, :L, :P) RETURNING ISN"),
        {{QStringLiteral("U"), r.user}, {QStringLiteral("T"), test}, {QStringLiteral("M"), material},
         {QStringLiteral("F"), r.from}, {QStringLiteral("L"), r.to},
         {QStringLiteral("P"), r.minutes.trimmed().toInt()}});
    // One of the two key texts is empty, so the log gets the single key that was stored. The log
    // date is the grant's first day at midnight, not the time of the entry.
    kv::core::WriteOperationLog(tr, QStringLiteral("J"), keyText(material) + keyText(test), kGrantTable,
                                QDateTime(r.from, QTime(0, 0)), key);
    return key;
}

bool DeleteGrant(kv::db::Transaction& tr, int grantKey)
{
    if (grantKey < 1)
        return false;
    // The deleted row hands back the values its log row needs, as they can't be read afterwards.
    const kv::db::RowSet rs = Query::select(tr,
        QStringLiteral("DELETE FROM O_ACCESS_TESTMAT WHERE ISN = :K RETURNING ISMATERIALS, DAT_NO"),
        {{QStringLiteral("K"), grantKey}});
    // No row, or a row without a DAT_NO, counts as nothing deleted, and then no log row is
    // written.
    if (rs.isEmpty() || !rs.rows.first().value(1).isValid())
        return false;
    kv::core::WriteOperationLog(tr, QStringLiteral("D"), keyText(rs.rows.first().value(0)), kGrantTable,
                                QDateTime(rs.rows.first().value(1).toDate(), QTime(0, 0)), grantKey);
    return true;
}

QString UserGrantsSql()
{
    // Outer joins, because a grant normally names only a test or only a material and an inner join
    // would drop it. The final ISN keeps the order stable between equal rows. The caller binds
    // :ISUSER.
    return QStringLiteral(
        "SELECT g.ISN, g.ISUSER, g.ISTESTS, g.ISMATERIALS, g.DAT_NO, g.DAT_LIDZ, g.PERIODS, g.IZMANTOTS, "
        "CAST(SUBSTRING(t.GNOS FROM 1 FOR 100) AS VARCHAR(100)) AS SHTESTS, "
        "CAST(SUBSTRING(m.GNOS FROM 1 FOR 100) AS VARCHAR(100)) AS SHMATERIALS "
        "FROM O_ACCESS_TESTMAT g LEFT JOIN O_TEST_HD t ON t.ISN = g.ISTESTS "
        "LEFT JOIN O_MATERIALS m ON m.ISN = g.ISMATERIALS "
        "WHERE g.ISUSER = :ISUSER ORDER BY g.DAT_NO DESC, g.DAT_LIDZ DESC, g.IZMANTOTS, g.ISN");
}

bool ChargeMaterialMinute(kv::db::Transaction& tr, int user, int material)
{
    if (user < 1 || material < 1)
        return false;
    // The inner SELECT picks the grant, and the same condition is tested again on the row being
    // updated. A begun grant is used up first: of two with 20 and 0 minutes used, the first goes
    // to 21. One arg call fills both %1 places.
    const kv::db::RowSet rs = Query::select(tr,
        QStringLiteral("UPDATE O_ACCESS_TESTMAT SET IZMANTOTS = COALESCE(IZMANTOTS, 0) + 1 "
                       "WHERE ISN = (SELECT FIRST 1 ISN FROM O_ACCESS_TESTMAT WHERE ISUSER = :U AND ISMATERIALS = :M "
                       "AND %1 ORDER BY COALESCE(IZMANTOTS, 0) DESC, ISN) AND %1 RETURNING ISN")
            .arg(QLatin1String(kCurrentWithTime)),
        {{QStringLiteral("U"), user}, {QStringLiteral("M"), material}});
    return !rs.isEmpty() && rs.rows.first().value(0).isValid();
}

QString TestCharge::label() const
{
    // With 60 minutes granted and 5 used before this charge it shows 55 min (6/60): the minute
    // just charged still counts as remaining.
    return QStringLiteral("Atlikušais laiks : %1 min (%2/%3)").arg(periods - used).arg(used + 1).arg(periods);
}

// Finds a grant if none is given, tries to charge it, and marks it spent if the charge matches no
// row.
TestCharge ChargeTestMinute(kv::db::Transaction& tr, int user, int test, int grant)
{
    TestCharge out;
    const QVariantMap p = {{QStringLiteral("U"), user}, {QStringLiteral("T"), test}};
    if (grant < 1) {
        const kv::db::RowSet rs = Query::select(tr,
            // with time left, or still opening the test (no minute used of none granted)
            QStringLiteral("SELECT FIRST 1 ISN FROM O_ACCESS_TESTMAT WHERE ISUSER = :U AND ISTESTS = :T "
                           "AND DAT_NO <= CURRENT_DATE AND DAT_LIDZ >= CURRENT_DATE "
                           "AND (PERIODS > IZMANTOTS OR IZMANTOTS IS NULL OR IZMANTOTS = 0) "
                           "ORDER BY COALESCE(IZMANTOTS, 0) DESC, ISN"),
            p);
        // Nothing to charge or spend: the result keeps grant 0 and timeLeft false.
        if (rs.isEmpty())
            return out;
        grant = rs.rows.first().value(0).toInt();
    }
    // Set before the charge, so the caller gets the key even when the grant turns out to be spent.
    out.grant = grant;
    QVariantMap k = p;
    k.insert(QStringLiteral("K"), grant);
    // relative, and only while the grant is current and has time: another
    // workstation may have charged it meanwhile
    const kv::db::RowSet charged = Query::select(tr,
        QStringLiteral("UPDATE O_ACCESS_TESTMAT SET IZMANTOTS = COALESCE(IZMANTOTS, 0) + 1 "
                       "WHERE ISN = :K AND ISUSER = :U AND ISTESTS = :T AND DAT_NO <= CURRENT_DATE "
                       "AND DAT_LIDZ >= CURRENT_DATE AND PERIODS > COALESCE(IZMANTOTS, 0) RETURNING PERIODS, IZMANTOTS"),
        k);
    if (!charged.isEmpty() && charged.rows.first().value(1).isValid()) {
        out.periods = charged.rows.first().value(0).toInt();
        // RETURNING gives the value after the update, so one is taken off: a last minute of 60
        // returns 60 and yields used 59.
        out.used = charged.rows.first().value(1).toInt() - 1;
        out.timeLeft = true;
        return out;
    }
    // no minute left (or none granted at all): the grant is spent, so that
    // it opens the test no more
    Query::execute(tr,
        QStringLiteral("UPDATE O_ACCESS_TESTMAT SET IZMANTOTS = MAXVALUE(COALESCE(PERIODS, 0), 1) "
                       "WHERE ISN = :K AND ISUSER = :U AND ISTESTS = :T "
                       "AND DAT_NO <= CURRENT_DATE AND DAT_LIDZ >= CURRENT_DATE"),
        k);
    // Spending sets IZMANTOTS to 60 for 60 minutes and to 1 for none, so the search above no
    // longer finds the grant. Periods and used stay 0 in this result.
    return out;
}

GrantTake TakeTestGrant(kv::db::Transaction& tr, int user, int test)
{
    GrantTake out;
    const QVariantMap p = {{QStringLiteral("U"), user}, {QStringLiteral("T"), test}};
    // unused and current, checked again on the row itself: a grant another
    // start took meanwhile no longer matches, one it holds is a lock conflict
    const kv::db::RowSet taken = Query::select(tr,
        QStringLiteral("UPDATE O_ACCESS_TESTMAT SET IZMANTOTS = COALESCE(IZMANTOTS, 0) + 1 "
                       "WHERE ISN = (SELECT FIRST 1 ISN FROM O_ACCESS_TESTMAT WHERE ISUSER = :U AND ISTESTS = :T "
                       "AND DAT_NO <= CURRENT_DATE AND DAT_LIDZ >= CURRENT_DATE AND COALESCE(IZMANTOTS, 0) = 0 "
                       "AND PERIODS > 0 ORDER BY ISN) "
                       "AND COALESCE(IZMANTOTS, 0) = 0 AND PERIODS > 0 RETURNING PERIODS, IZMANTOTS, ISN"),
        p);
    if (!taken.isEmpty() && taken.rows.first().value(1).isValid()) {
        out.taken = true;
        out.charge.timeLeft = true;
        out.charge.periods = taken.rows.first().value(0).toInt();
        // Only unused grants match, so the update returns 1 and used becomes 0.
        out.charge.used = taken.rows.first().value(1).toInt() - 1;
        out.charge.grant = taken.rows.first().value(2).toInt();
        return out;
    }
    // a grant without minutes opens the test once: that start spends it
    out.spent = Query::execute(tr,
                    QStringLiteral("UPDATE O_ACCESS_TESTMAT SET IZMANTOTS = MAXVALUE(COALESCE(PERIODS, 0), 1) "
                                   "WHERE ISUSER = :U AND ISTESTS = :T AND DAT_NO <= CURRENT_DATE "
                                   "AND DAT_LIDZ >= CURRENT_DATE AND COALESCE(IZMANTOTS, 0) = 0 "
                                   "AND (PERIODS IS NULL OR PERIODS <= 0)"),
                    p)
        > 0;
    return out;
}

} // namespace kv::elearning
