#pragma once

// Transactions never wait for a row another workstation is writing (no
// wait): such a write is refused at once with a lock conflict. Where the
// other workstation holds the row only for a moment (a series counter, an
// invoice's paid amount), the step is undone to a savepoint of its own and
// run again after a short pause, so both saves succeed one after the other;
// only a row held for longer than the policy allows passes the conflict on.
//
//   const QString number = kv::db::RetryOnLockConflict(tr, [&] { return nextNumber(tr); });
//
// A step that makes a row with a fixed key only when it finds none (the
// placeholder rows, the first administrator, the settings row) meets the
// other workstation's row as a unique-key violation, whether that row is
// committed yet or not: with `orMadeMeanwhile` the step is run again too,
// and once the other has committed it finds the row and makes none.

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QThread>
#include <type_traits>

namespace kv::db {

struct LockRetryPolicy {
    int attempts = 100;
    int pauseMs = 30; // about three seconds in all
    bool orMadeMeanwhile = false; // a unique-key violation is waited out as well
};

template <typename Step>
auto RetryOnLockConflict(Transaction& tr, Step&& step, LockRetryPolicy policy = {}) -> decltype(step())
{
    for (int attempt = 1;; ++attempt) {
        {
            Savepoint sp(tr);
            try {
                if constexpr (std::is_void_v<decltype(step())>) {
                    step();
                    sp.commit();
                    return;
                } else {
                    auto result = step();
                    sp.commit();
                    return result;
                }
            } catch (const DbError& e) {
                const bool another = e.isLockConflict() || (policy.orMadeMeanwhile && e.isUniqueViolation());
                if (!another || attempt >= policy.attempts)
                    throw;
            }
        } // the step's work is undone here, before the pause
        QThread::msleep(static_cast<unsigned long>(policy.pauseMs));
    }
}

} // namespace kv::db
