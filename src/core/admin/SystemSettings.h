#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// The columns of the settings row N_ISI that the settings window edits.
enum class SettingKind {
    Text,    // QString; empty and null are the same
    Secret,  // QString in clear here, sealed in the table
    Integer, // int or null
    Decimal, // double or null; compared to two decimals, as shown
    Date,    // QDate or null
    Flag,    // "T" or "F"; null reads as "F"
};

struct SettingColumn {
    QString name;
    SettingKind kind;
    int length = 0; // characters a text may hold
};

const QList<SettingColumn>& SettingColumns();

struct SystemSettingsRow {
    int isn = 0;             // 0: the table has no settings row yet
    int eurFlag = 0;         // EUR_FLAG as read; never written from here
    bool secretUnreadable = false; // USER_PASW_IN sealed with another workstation's key
    QVariantMap values;      // column name -> value, every column of SettingColumns()

    QVariant value(const QString& column) const { return values.value(column); }
};

// Whether two values of a column are the same as the window shows them.
bool SameSettingValue(SettingKind kind, const QVariant& a, const QVariant& b);

class SystemSettingsStore {
public:
    // The first row of N_ISI, read afresh.
    static SystemSettingsRow load();

    // Writes, in the caller's transaction, only the columns whose value differs
    // between the row as it was shown and as it was edited, so that values
    // other workstations changed meanwhile (the order-number counter) are not
    // overwritten by a stale window. Returns the columns written. Does not
    // commit; a database error passes on.
    static QStringList writeChanges(kv::db::Transaction& tr, const SystemSettingsRow& shown, const SystemSettingsRow& edited);

    // writeChanges and commit; on an error what was written is rolled back and
    // the error passes on.
    static QStringList save(const SystemSettingsRow& shown, const SystemSettingsRow& edited);
};

} // namespace kv::core
