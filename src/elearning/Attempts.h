#pragma once

// Taking a test: the list of tests the user may take, starting an attempt
// (one answer row per live question, -1 until answered), storing answers,
// and drawing a new test's questions from its topic's pool.

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace kv::db {
class Transaction;
}

namespace kv::elearning {

// One question of a running attempt, as the taking window holds it: the
// correct option is not read until the attempt has ended.
struct AttemptQuestion {
    int resultKey = 0; // O_TEST_RESULT.ISN
    QString question;
    QStringList options;
};

struct Attempt {
    QDateTime stamp; // O_TEST_RESULT.DATUMS of every row
    QList<AttemptQuestion> questions;
};

// Writes the attempt's answer rows (live questions of a live test, in the
// order of their keys) and reads them back. A deleted or missing test gives
// an attempt without questions and writes nothing.
Attempt StartAttempt(kv::db::Transaction& tr, int user, int test, const QDateTime& stamp);
// Starting an attempt as the taking window does: a user whose access is
// restricted (`takeGrant`) first takes a grant of the test (TakeTestGrant);
// only when one was taken are the answer rows written. Without a grant
// nothing is written (a grant without minutes is spent). Works in the
// caller's transaction; a lock conflict (another start holding the grant)
// reaches the caller.
enum class StartOutcome { Started, NoGrant, NoMinutes };
struct StartedAttempt {
    StartOutcome outcome = StartOutcome::NoGrant;
    Attempt attempt;
    bool charged = false; // the start charged the first minute
    int grant = 0;        // of the grant it took, which the attempt's clock charges
    int periods = 0;      // and that grant's figures
    int used = 0;
};
StartedAttempt BeginAttempt(kv::db::Transaction& tr, int user, int test, const QDateTime& stamp, bool takeGrant);

// Stores an answer (0: confirmed without a choice, k: option k) of the
// user's own row. False when the row is not the user's.
bool StoreAnswer(kv::db::Transaction& tr, int user, int resultKey, int answer);

// The question count as typed in the composition dialog: a whole number,
// blanks around it allowed; anything else is 0.
int ParseQuestionCount(const QString& typed);

enum class Composition {
    Done,
    NoTest,         // "Sākumā jāizveido testu tēma !!!"
    HasQuestions,   // "Jums jau ir savadīti jautājumi, automātiski aizpildīt nevar !!!"
    NothingAsked,   // a count of 0 or less: nothing, no message
    PoolTooSmall,   // "Dotajā tēmā nav ievadīti pietiekoši daudz jautājumu, …"
};
QString CompositionMessage(Composition result);

// Whether the test can be filled at all, checked before the count is asked:
// Done when it can, NoTest for a test not saved (or deleted), HasQuestions
// for one that already has a live question.
Composition CompositionRefusal(kv::db::Transaction& tr, int test);

// Fills an empty test with `count` different questions drawn from the
// distinct questions (text, options, correct number) of the live tests of
// its topic. `draw(n)` gives a whole number from 0 to n-1. All questions and
// their log rows are written in the caller's transaction, or none.
Composition ComposeTest(kv::db::Transaction& tr, int test, int count, const std::function<int(int)>& draw,
                        int* added = nullptr);

} // namespace kv::elearning
