#pragma once

#include <QList>
#include <QStringList>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::affairs {

// One of the default order kinds with which a new database starts.
struct DefaultOrderKind {
    int isn;
    QString name;
    // The flags set to "T", by column name; every other flag is "F".
    QStringList flags;
};

// The 32 default kinds, keys 1 to 32.
const QList<DefaultOrderKind>& DefaultOrderKinds();

// The ten flag columns written by the seeding, in column order.
const QList<const char*>& SeededFlagColumns();

// When N_PAVELES is empty: inserts the default kinds with their fixed keys,
// links old order headers (ISPAVELE from PAVELES_VEIDS), in the caller's
// transaction. A table with rows is left alone. Database errors pass to the caller.
void SeedOrderKinds(kv::db::Transaction& tr);

} // namespace kv::affairs
