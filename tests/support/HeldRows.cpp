/*
 * Tells when another attachment has come to rows held by a test, by comparing counts from the
 * monitoring tables with those taken when the watch was made. The three factories differ only in
 * their query and in the words for a failure. wait() repeats the look until a count has grown, the
 * program has ended or the time is up. ReleaseWhenMet() runs that wait on a second thread beside
 * the program's work and then gives the rows back.
 */
#include "support/HeldRows.h"

#include "platform/db/Query.h"
#include "support/ProgramWait.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <exception>
#include <thread>

namespace kv::test {

// The first look belongs to construction, so make the watch before the program starts: a sign
// already there counts as old.
HeldRowsWatch::HeldRowsWatch(kv::db::Connection& holder, QString sql, QVariantMap params, QString sign)
    : m_holder(&holder)
    , m_sql(std::move(sql))
    , m_params(std::move(params))
    , m_sign(std::move(sign))
{
    m_before = look();
}

HeldRowsWatch HeldRowsWatch::StatementWaiting(kv::db::Connection& holder, const QString& statementStart)
{
    // Counts active statements for each attachment. The holder's own is left out, or the watch
    // could see itself.
    return HeldRowsWatch(holder,
                         QStringLiteral("SELECT s.MON$ATTACHMENT_ID, COUNT(*) FROM MON$STATEMENTS s "
                                        "WHERE s.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND s.MON$STATE = 1 "
                                        "AND s.MON$SQL_TEXT STARTING WITH :START GROUP BY s.MON$ATTACHMENT_ID"),
                         {{QStringLiteral("START"), statementStart}},
                         QStringLiteral("a statement \"%1…\" waiting for the rows held here").arg(statementStart));
}

namespace {

// Counted for each attachment since it began; `column` comes from the two callers below.
QString StatisticsSql(const char* column)
{
    return QStringLiteral("SELECT a.MON$ATTACHMENT_ID, r.%1 "
                          "FROM MON$ATTACHMENTS a JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID "
                          "WHERE a.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND a.MON$SYSTEM_FLAG = 0")
        .arg(QLatin1String(column));
}

} // namespace

HeldRowsWatch HeldRowsWatch::ReadPast(kv::db::Connection& holder)
{
    return HeldRowsWatch(holder, StatisticsSql("MON$BACKVERSION_READS"), {},
                         QStringLiteral("a read past a row version held here"));
}

HeldRowsWatch HeldRowsWatch::WriteUndone(kv::db::Connection& holder)
{
    return HeldRowsWatch(holder, StatisticsSql("MON$RECORD_BACKOUTS"), {},
                         QStringLiteral("an insert refused by a key held here and undone"));
}

// Gives the count of each attachment by its id. An attachment for which the query has no row is
// absent from the map. A transaction kept open between looks would go on showing the old counts.
std::map<qint64, qint64> HeldRowsWatch::look()
{
    // each transaction sees a snapshot of its own, taken at its first look
    kv::db::Transaction tr(*m_holder, kv::db::Transaction::Access::ReadOnly);
    const kv::db::RowSet rows = kv::db::Query::select(tr, m_sql, m_params);
    tr.commit();
    std::map<qint64, qint64> counts;
    for (const QVariantList& row : rows.rows)
        counts[row.value(0).toLongLong()] = row.value(1).toLongLong();
    return counts;
}

::testing::AssertionResult HeldRowsWatch::wait(const std::function<bool()>& over)
{
    const QDeadlineTimer bound(kProgramWaitMs);
    for (;;) {
        // read before the look: a sign left by a program that has just ended is still seen
        const bool ended = over();
        for (const auto& [attachment, count] : look()) {
            const auto before = m_before.find(attachment);
            // An attachment that came after the watch was made starts from 0. With {7: 3} before,
            // {7: 3, 9: 1} meets the sign through 9, and {7: 3} alone does not.
            if (count > (before == m_before.end() ? 0 : before->second))
                return ::testing::AssertionSuccess();
        }
        if (ended)
            return ::testing::AssertionFailure()
                   << "the race never came about: the program ended without " << m_sign.toStdString();
        if (bound.hasExpired())
            return ::testing::AssertionFailure() << "the race never came about: no " << m_sign.toStdString() << " within "
                                                 << kProgramWaitMs / 1000 << " s";
        QThread::msleep(20);
    }
}

::testing::AssertionResult ReleaseWhenMet(HeldRowsWatch& watch, const std::function<void()>& release,
                                          const std::function<void()>& mine)
{
    // Tells the waiting thread that `mine` has ended, so it takes one last look and stops instead
    // of using up the whole time.
    std::atomic<bool> over = false;
    ::testing::AssertionResult met = ::testing::AssertionSuccess();
    std::string released;
    // This thread uses the holder's connection while `mine` runs, so `mine` must keep to another
    // one. `met` and `released` are read only after the join. Exceptions are caught inside, as one
    // leaving a thread ends the whole process.
    std::thread other([&] {
        try {
            met = watch.wait([&] { return over.load(); });
        } catch (const std::exception& e) {
            met = ::testing::AssertionFailure() << "looking for the race failed: " << e.what();
        }
        // The rows are given back even when the sign never came, as `mine` may still be waiting
        // for them and the join would wait for `mine`.
        try {
            release();
        } catch (const std::exception& e) {
            released = e.what();
        }
    });
    try {
        mine();
    } catch (...) {
        // The thread must be joined before the exception goes on: destroying a joinable
        // std::thread ends the process.
        over = true;
        other.join();
        throw;
    }
    over = true;
    other.join();
    // A race that never came about is reported first, ahead of a failed release.
    if (!met)
        return met;
    if (!released.empty())
        return ::testing::AssertionFailure() << "the other workstation could not commit or roll back: " << released;
    return ::testing::AssertionSuccess();
}

} // namespace kv::test
