/*
 * Runs test attempts and composes new tests. An attempt is a group of O_TEST_RESULT rows, one for
 * each question, held together by user and time stamp. BeginAttempt takes a grant when asked to,
 * then StartAttempt writes the rows and reads back their keys, which StoreAnswer later needs to
 * record each answer. ComposeTest copies questions drawn from other tests of the same topic into
 * an empty one. Everything works in the caller's transaction and nothing here commits it, so the
 * caller decides whether the changes stay.
 */
#include "elearning/Attempts.h"

#include "core/LiveRows.h"
#include "core/MyProcAccess.h"
#include "elearning/Grants.h"
#include "elearning/Records.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QSet>
#include <tuple>

using kv::core::LiveSql;
using kv::db::Query;

namespace kv::elearning {

Attempt StartAttempt(kv::db::Transaction& tr, int user, int test, const QDateTime& stamp)
{
    Attempt a;
    a.stamp = stamp;
    const QVariantMap p = {{QStringLiteral("T"), test}, {QStringLiteral("U"), user}, {QStringLiteral("D"), stamp}};
    Query::execute(tr,
        QStringLiteral("INSERT INTO O_TEST_RESULT (ISTESTS_DT, ISUSER, DATUMS, ATBILDE) "
                       "SELECT d.ISN, :U, :D, -1 FROM O_TEST_DT d JOIN O_TEST_HD h ON h.ISN = d.ISTESTS_HD "
                       "WHERE d.ISTESTS_HD = :T AND %1 AND %2")
            .arg(LiveSql(QStringLiteral("d")), LiveSql(QStringLiteral("h"))),
        p);
    // The insert returns no keys, so the new rows are found again by user, stamp and test. Each
    // start therefore needs its own stamp: a repeated one would bring back the rows of both
    // attempts.
    const kv::db::RowSet rs = Query::select(tr,
        QStringLiteral("SELECT r.ISN, d.JAUTAJUMS, d.ATBILDES FROM O_TEST_RESULT r JOIN O_TEST_DT d ON d.ISN = r.ISTESTS_DT "
                       "WHERE r.ISUSER = :U AND r.DATUMS = :D AND d.ISTESTS_HD = :T ORDER BY d.ISN"),
        p);
    for (const QVariantList& row : rs.rows)
        a.questions.append({row.value(0).toInt(), row.value(1).toString(), SplitOptions(row.value(2).toString())});
    return a;
}

StartedAttempt BeginAttempt(kv::db::Transaction& tr, int user, int test, const QDateTime& stamp, bool takeGrant)
{
    StartedAttempt out;
    // The grant comes before the rows, so a refusal returns with no answer rows written. Without
    // takeGrant, `charged` stays false and the grant figures stay 0.
    if (takeGrant) {
        const GrantTake take = TakeTestGrant(tr, user, test);
        if (!take.taken) {
            out.outcome = take.spent ? StartOutcome::NoMinutes : StartOutcome::NoGrant;
            return out;
        }
        out.charged = true;
        out.grant = take.charge.grant;
        out.periods = take.charge.periods;
        out.used = take.charge.used;
    }
    out.attempt = StartAttempt(tr, user, test, stamp);
    // Started is also the outcome for a test without live questions; the caller sees that from the
    // empty question list.
    out.outcome = StartOutcome::Started;
    return out;
}

bool StoreAnswer(kv::db::Transaction& tr, int user, int resultKey, int answer)
{
    // The user in the condition keeps one user from changing another's row; the count of changed
    // rows then is 0. Answering the same row again replaces the earlier answer.
    return Query::execute(tr, QStringLiteral("UPDATE O_TEST_RESULT SET ATBILDE = :A WHERE ISN = :K AND ISUSER = :U"),
                          {{QStringLiteral("A"), answer}, {QStringLiteral("K"), resultKey}, {QStringLiteral("U"), user}})
        > 0;
}

int ParseQuestionCount(const QString& typed)
{
    bool ok = false;
    const int n = typed.trimmed().toInt(&ok);
    // "4.5" and a number too large for an int give 0. "-3" passes as -3, which ComposeTest answers
    // with NothingAsked.
    return ok ? n : 0;
}

QString CompositionMessage(Composition result)
{
    switch (result) {
    case Composition::NoTest:
        return QStringLiteral("Sākumā jāizveido testu tēma !!!");
    case Composition::HasQuestions:
        return QStringLiteral("Jums jau ir savadīti jautājumi, automātiski aizpildīt nevar !!!");
    case Composition::PoolTooSmall:
        return QStringLiteral("Dotajā tēmā nav ievadīti pietiekoši daudz jautājumu, no kuriem veidot automātisko testu !!!");
    case Composition::Done:
    case Composition::NothingAsked:
        break;
    }
    return {};
}

Composition CompositionRefusal(kv::db::Transaction& tr, int test)
{
    if (test < 1)
        return Composition::NoTest;
    const QVariant topic = Query::scalar(tr,
        QStringLiteral("SELECT ISTEMA FROM O_TEST_HD WHERE ISN = :T AND ") + LiveSql(),
        {{QStringLiteral("T"), test}});
    if (!topic.isValid())
        return Composition::NoTest;
    // Only live questions count, so a test whose questions were all deleted can be composed again.
    if (Query::scalar(tr,
            QStringLiteral("SELECT COUNT(*) FROM O_TEST_DT WHERE ISTESTS_HD = :T AND ") + LiveSql(),
            {{QStringLiteral("T"), test}})
            .toInt()
        > 0)
        return Composition::HasQuestions;
    // Done means only that nothing stands in the way; no question has been written yet.
    return Composition::Done;
}

Composition ComposeTest(kv::db::Transaction& tr, int test, int count, const std::function<int(int)>& draw, int* added)
{
    if (added)
        *added = 0;
    // Checked again although a dialog may have asked before, because the test can change while the
    // user types the count.
    if (const Composition refused = CompositionRefusal(tr, test); refused != Composition::Done)
        return refused;
    const QVariant topic = Query::scalar(tr, QStringLiteral("SELECT ISTEMA FROM O_TEST_HD WHERE ISN = :T"),
                                         {{QStringLiteral("T"), test}});
    if (count <= 0)
        return Composition::NothingAsked;

    // The pool: distinct (question, options, correct number) of the topic's
    // live questions of live tests, each entry with its own options.
    const kv::db::RowSet rs = Query::select(tr,
        QStringLiteral("SELECT d.JAUTAJUMS, d.ATBILDES, d.PAREIZAATBILDE FROM O_TEST_DT d "
                       "JOIN O_TEST_HD h ON h.ISN = d.ISTESTS_HD "
                       "WHERE h.ISTEMA = :TEMA AND h.ISN <> :T AND %1 AND %2 ORDER BY d.ISN")
            .arg(LiveSql(QStringLiteral("d")), LiveSql(QStringLiteral("h"))),
        {{QStringLiteral("TEMA"), topic}, {QStringLiteral("T"), test}});
    QList<QVariantList> pool;
    QSet<QString> seen;
    for (const QVariantList& row : rs.rows) {
        // The zero character keeps the fields apart: without it, question "ab" with options "c"
        // and question "a" with options "bc" would share one id and one of them would be lost.
        const QString id = row.value(0).toString() + QChar(0) + row.value(1).toString() + QChar(0)
            + (row.value(2).isValid() ? row.value(2).toString() : QStringLiteral("-"));
        if (!seen.contains(id)) {
            seen.insert(id);
            pool.append(row);
        }
    }
    // Compared with the distinct entries: ten rows with three repeats leave seven, so a count of 8
    // is refused. This also ensures that `left` below never runs empty.
    if (count > pool.size())
        return Composition::PoolTooSmall;

    // Groups the inserts: a save that throws leaves before commit, so a test is not left partly
    // filled.
    kv::db::Savepoint all(tr);
    QList<int> left;
    for (int i = 0; i < pool.size(); ++i)
        left << i;
    for (int n = 0; n < count; ++n) {
        const int at = draw(static_cast<int>(left.size()));
        // The draw is a position in `left`, not in the pool, and takeAt removes it, so no entry
        // comes twice. With four entries, drawing 1 twice takes entry 1, then entry 2, as 0, 2 and
        // 3 were left. qBound pulls a draw outside the range to the nearest end.
        const QVariantList& entry = pool.at(left.takeAt(qBound(0, at, static_cast<int>(left.size()) - 1)));
        SaveElearningRow(tr, tables::Questions(), 0,
                         {{QStringLiteral("ISTESTS_HD"), test},
                          {QStringLiteral("JAUTAJUMS"), entry.value(0)},
                          {QStringLiteral("ATBILDES"), entry.value(1)},
                          {QStringLiteral("PAREIZAATBILDE"), entry.value(2)}});
    }
    all.commit();
    // Set after the commit only, so every refusal leaves the 0 from the start.
    if (added)
        *added = count;
    return Composition::Done;
}

} // namespace kv::elearning
