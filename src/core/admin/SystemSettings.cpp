/*
 * Loads the settings row of N_ISI and writes back only the columns that were edited. One table of
 * column names and kinds drives the SELECT, the comparison and the UPDATE, so a column added there
 * takes part in all three. Values pass through normalized on loading, comparing and storing, which
 * keeps one form per kind. A secret is opened on load and sealed again on writing, so the rows in
 * memory hold it as plain text. save runs writeChanges in a transaction of its own; a caller that
 * already has one, such as EurConversion::run, uses writeChanges directly.
 */
#include "core/admin/SystemSettings.h"

#include "core/Amounts.h"
#include "core/Session.h"
#include "platform/db/Connection.h"
#include "platform/settings/ProtectedText.h"
#include "platform/db/Query.h"

#include <QDate>
#include <cmath>

namespace kv::core {

using kv::db::Query;

const QList<SettingColumn>& SettingColumns()
{
    // Built on the first call and then kept, so the returned reference stays valid.
    static const QList<SettingColumn> columns = [] {
        using K = SettingKind;
        QList<SettingColumn> c = {
            {"ORGNOS", K::Text, 200},
            {"REG_NR_IZGLIT", K::Text, 30},
            {"REG_NR", K::Text, 30},
            {"ORGADR", K::Text, 250},
            {"AKREDIT_NR", K::Text, 30},
            {"AKREDIT_DAT", K::Date},
            {"DIREKT_FIO", K::Text, 100},
            {"DIREKT_TEL", K::Text, 50},
            {"DIREKTAMATS", K::Text, 100},
            {"METODIKE_FIO", K::Text, 100},
            {"METODIKE_AMATS", K::Text, 100},
            {"PAVNR_PREFIX", K::Text, 20},
            {"PAVNR_COUNTER", K::Integer},
            {"PAVELETOPOFFSET", K::Integer},
            {"HOST_OUT", K::Text, 60},
            {"USER_NAME_MAIL", K::Text, 60},
            {"USER_MAIL", K::Text, 100},
            {"HOST_IN", K::Text, 60},
            {"USER_NAME_MAIL_IN", K::Text, 60},
            {"USER_PASW_IN", K::Secret, 60},
            {"BANKNOS", K::Text, 100},
            {"BANKKODS", K::Text, 30},
            {"BANKKONTS", K::Text, 30},
        };
        // Adds LAIKS1_NO, LAIKS1_LIDZ and so on up to 20, which is 40 columns; with the 23 above
        // and the 7 flags below the table has 70.
        for (int i = 1; i <= 20; ++i) {
            c.append({QStringLiteral("LAIKS%1_NO").arg(i), K::Decimal});
            c.append({QStringLiteral("LAIKS%1_LIDZ").arg(i), K::Decimal});
        }
        for (int i = 1; i <= 7; ++i)
            c.append({QStringLiteral("WORKDAY_%1").arg(i), K::Flag});
        return c;
    }();
    return columns;
}

namespace {

// The value as it is stored and compared: one representation per kind.
QVariant normalized(SettingKind kind, const QVariant& v)
{
    // An invalid QVariant stands for "no value": empty or unparsable numbers and invalid dates end
    // up as that. Text never does, since a null becomes an empty string and so equals one.
    switch (kind) {
    case SettingKind::Text:
    case SettingKind::Secret:
        return v.toString();
    case SettingKind::Integer: {
        // The null check matters because a typed null would convert to 0 with ok set, turning an
        // empty column into a number.
        if (!v.isValid() || v.isNull() || v.toString().trimmed().isEmpty())
            return {};
        bool ok = false;
        const int i = v.toInt(&ok);
        return ok ? QVariant(i) : QVariant();
    }
    case SettingKind::Decimal: {
        if (!v.isValid() || v.isNull() || v.toString().trimmed().isEmpty())
            return {};
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case SettingKind::Date: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    // Whatever is not exactly "T" counts as "F", a null included, so a flag always has a value.
    case SettingKind::Flag:
        return v.toString() == QLatin1String("T") ? QStringLiteral("T") : QStringLiteral("F");
    }
    return v;
}

kv::db::Transaction& tr() { return MainFormDati().STUDENTS_DB_TRAN; }

} // namespace

bool SameSettingValue(SettingKind kind, const QVariant& a, const QVariant& b)
{
    QVariant x = normalized(kind, a);
    QVariant y = normalized(kind, b);
    if (kind == SettingKind::Decimal) {
        // an empty lesson time shows, and reads back, as 0.00
        if (!x.isValid())
            x = 0.0;
        if (!y.isValid())
            y = 0.0;
    }
    // A value on one side only is a change: an Integer going from empty to 0 is written, while a
    // Decimal doing so is not, as both sides were made 0.0 above.
    if (x.isValid() != y.isValid())
        return false;
    if (!x.isValid())
        return true;
    if (kind == SettingKind::Decimal)
        return UnitsOf(x.toDouble(), 2) == UnitsOf(y.toDouble(), 2);
    return x == y;
}

SystemSettingsRow SystemSettingsStore::load()
{
    QStringList names;
    for (const SettingColumn& c : SettingColumns())
        names << c.name;
    // With several rows in the table, the one with the lowest ISN is taken.
    const kv::db::RowSet rs = Query::select(
        tr(), QStringLiteral("SELECT FIRST 1 ISN, EUR_FLAG, %1 FROM N_ISI ORDER BY ISN").arg(names.join(QStringLiteral(", "))));
    SystemSettingsRow row;
    // Fills in every column first, so an empty table still gives a complete row, with flags at
    // "F".
    for (const SettingColumn& c : SettingColumns())
        row.values.insert(c.name, normalized(c.kind, {}));
    if (rs.isEmpty())
        return row;
    row.isn = rs.value(0, QStringLiteral("ISN")).toInt();
    row.eurFlag = rs.value(0, QStringLiteral("EUR_FLAG")).toInt();
    for (const SettingColumn& c : SettingColumns()) {
        QVariant v = rs.value(0, c.name);
        if (c.kind == SettingKind::Secret) {
            const kv::settings::OpenedText opened = kv::settings::UnprotectText(v.toString());
            // The table has one Secret column; a second one would overwrite the result of the
            // first here.
            row.secretUnreadable = !opened.readable;
            v = opened.text;
        }
        row.values.insert(c.name, normalized(c.kind, v));
    }
    return row;
}

QStringList SystemSettingsStore::writeChanges(kv::db::Transaction& tr, const SystemSettingsRow& shown, const SystemSettingsRow& edited)
{
    QStringList changed;
    QStringList assignments;
    QVariantMap params;
    for (const SettingColumn& c : SettingColumns()) {
        const QVariant now = edited.value(c.name);
        // Compares with the row as it was shown, not with the database, so columns the user left
        // alone are not written over another workstation's changes.
        if (SameSettingValue(c.kind, shown.value(c.name), now))
            continue;
        QVariant stored = normalized(c.kind, now);
        if (c.kind == SettingKind::Secret) {
            const std::optional<QString> sealed = kv::settings::ProtectText(stored.toString());
            // The loop only collects, so this throw comes before any statement has run; as a
            // DbError it is caught where database failures are.
            if (!sealed)
                throw kv::db::DbError(QStringLiteral("Paroles aizsardzības atslēgu nevar ne nolasīt, ne izveidot."));
            stored = *sealed;
        }
        changed << c.name;
        // Each column name goes into the SQL text and also names its parameter. Names come from
        // SettingColumns alone; the values are bound.
        assignments << c.name + QStringLiteral("=:") + c.name;
        params.insert(c.name, stored);
    }
    // Leaves before an UPDATE with an empty SET list, and before a row is inserted for nothing.
    if (changed.isEmpty())
        return changed;
    int isn = shown.isn;
    if (isn == 0) {
        // no settings row yet: the row every workstation shares has key 10
        isn = 10;
        // Row 10 may have been added since the load found none, so it is inserted only when
        // absent.
        if (Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM N_ISI WHERE ISN=10")).toInt() == 0)
            Query::execute(tr, QStringLiteral("INSERT INTO N_ISI (ISN) VALUES (10)"));
    }
    params.insert(QStringLiteral("ISN_"), isn);
    Query::execute(tr, QStringLiteral("UPDATE N_ISI SET %1 WHERE ISN=:ISN_").arg(assignments.join(QStringLiteral(", "))), params);
    return changed;
}

QStringList SystemSettingsStore::save(const SystemSettingsRow& shown, const SystemSettingsRow& edited)
{
    kv::db::UnitOfWork work(MainFormDati().STUDENTS_DB);
    const QStringList changed = writeChanges(work.transaction(), shown, edited);
    // Reached only when writeChanges did not throw; without the commit the unit of work rolls
    // back.
    work.commit();
    return changed;
}

} // namespace kv::core
