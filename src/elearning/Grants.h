#pragma once

// Access grants: adding and deleting them (with their log rows), and the
// minute charging of the two clocks. Every charge is one relative update of
// one grant row, so two workstations charging the same user both count.

#include "elearning/Records.h"

#include <QDate>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::elearning {

struct GrantRequest {
    int user = 0;
    int test = 0;     // below 1: none
    int material = 0; // below 1: none; a chosen test wins
    QDate from;
    QDate to;
    QString minutes;  // as typed
};

namespace tables {
const kv::core::TableDef& Grants(); // O_ACCESS_TESTMAT
} // namespace tables

// The checks of a new grant in their order; the field names the control
// ("TEST", "MINUTES", "USER", "DAT_NO").
Refusal CheckGrant(const GrantRequest& request);

// The grant an editor's record asks for: ISUSER, ISTESTS, ISMATERIALS,
// DAT_NO, DAT_LIDZ, and PERIODS holding the minutes as typed.
GrantRequest GrantRequestOf(const kv::core::Record& record);
// The grant editor's rules: CheckGrant's checks in their order (each sending
// the focus to its column), and the insert of AddGrant with its "J" log row.
// A grant is never changed: a wrong one is deleted and added again.
kv::ui::EditorSpec GrantEditorSpec();
// Inserts the grant and its "J" log row; returns its key. Check it first.
int AddGrant(kv::db::Transaction& tr, const GrantRequest& request);
// Deletes the grant and writes its "D" log row; false when it is gone.
bool DeleteGrant(kv::db::Transaction& tr, int grantKey);

// The grant list of a user, for the editor's grid (names looked up in one statement).
QString UserGrantsSql();

// One minute of reading a material: the user's current grant of that
// material with the most minutes used that still has time gets one more.
// Returns whether a grant was charged.
bool ChargeMaterialMinute(kv::db::Transaction& tr, int user, int material);

// One minute of a test attempt, charged to the attempt's own grant `grant`
// (its key kept with the attempt) while that grant is current and has time.
// An attempt without a grant yet (0: an unrestricted user's first minute)
// takes the user's current grant of the test with the most minutes used that
// still has time. Without time left the grant is marked spent (also one with
// no minutes at all) and timeLeft is false.
struct TestCharge {
    bool timeLeft = false;
    int periods = 0; // P of the grant charged
    int used = 0;    // U before this charge
    int grant = 0;   // that grant (or the one found spent)
    // "Atlikušais laiks : P-U min (U+1/P)"
    QString label() const;
};
TestCharge ChargeTestMinute(kv::db::Transaction& tr, int user, int test, int grant = 0);

// The start of an attempt takes one grant: the user's current, unused grant
// of the test with minutes gets its first minute in one conditional update,
// so of two starts on one grant (two windows, two workstations) only one
// wins. `taken` is false when no such grant is left; a current, unused grant
// without minutes is then spent (`spent`), so it opens the test no more.
// Another start holding the grant right now makes the update fail with a
// lock conflict.
struct GrantTake {
    bool taken = false;
    bool spent = false;
    TestCharge charge; // the taken grant's figures after its first minute
};
GrantTake TakeTestGrant(kv::db::Transaction& tr, int user, int test);

} // namespace kv::elearning
