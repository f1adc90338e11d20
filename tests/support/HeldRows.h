#pragma once

// Two workstations at the same rows: the test holds rows in a transaction of
// a connection of its own (the other workstation) and gives them back only
// once the program, on another attachment of the same database, has come to
// them. A fixed pause instead lets a test pass without its race: on a loaded
// machine the rows are given back before the program gets there.
//
// What shows that the program has come is read from the database's
// monitoring tables, in a snapshot of its own for each look, through the
// connection that holds the rows.

#include "platform/db/Connection.h"

#include <QString>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <functional>
#include <map>

namespace kv::test {

class HeldRowsWatch {
public:
    // A transaction that waits for rows: a statement of another attachment,
    // its text beginning with `statementStart`, stays active at them.
    static HeldRowsWatch StatementWaiting(kv::db::Connection& holder, const QString& statementStart);
    // A transaction that does not wait is refused at such rows at once and
    // comes back later; what stays of its having come is counted in its
    // attachment's statistics. A lock or a change of a row held here first
    // reads past the version held here:
    static HeldRowsWatch ReadPast(kv::db::Connection& holder);
    // an insert of a key held here is refused, and its row undone:
    static HeldRowsWatch WriteUndone(kv::db::Connection& holder);

    // Waits until another attachment shows the sign (beyond what it showed
    // when the watch was made); `over` tells that the program has ended, so
    // that the sign cannot come any more. Bounded by kProgramWaitMs. The
    // failure says which of the two never happened.
    ::testing::AssertionResult wait(const std::function<bool()>& over);

private:
    HeldRowsWatch(kv::db::Connection& holder, QString sql, QVariantMap params, QString sign);
    std::map<qint64, qint64> look();

    kv::db::Connection* m_holder;
    QString m_sql;
    QVariantMap m_params;
    QString m_sign;
    std::map<qint64, qint64> m_before; // the count of each attachment at the start
};

// Runs `mine` (this workstation) here while a thread of its own waits for
// `watch` and then runs `release` (the other workstation giving its rows
// back). Fails when the race never came about or the rows could not be given
// back; `mine` is always waited for.
::testing::AssertionResult ReleaseWhenMet(HeldRowsWatch& watch, const std::function<void()>& release,
                                          const std::function<void()>& mine);

} // namespace kv::test
