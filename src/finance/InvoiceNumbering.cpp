#include "finance/InvoiceNumbering.h"

#include "platform/db/DbError.h"
#include "platform/db/LockRetry.h"
#include "platform/db/Query.h"

#include <QSet>
#include <QThread>
#include <limits>

namespace kv::finance {

using kv::db::Query;

namespace {

const QString kBusyText = QStringLiteral(
    "Šīs sērijas rēķina numuru šobrīd piešķir cita darbstacija, mēģiniet vēlreiz !!!");

// The counter row of a series, made when it is missing. A second
// workstation making it at the same moment is harmless: its insert wins or
// ours does (a lock conflict while theirs is not committed yet is waited out
// by the caller's retry), and the update that follows finds the row.
void ensureSeries(kv::db::Transaction& tr, const QString& series)
{
    if (Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM O_PAVOUT_SERIJA WHERE SERIJA=:S"),
                      {{QStringLiteral("S"), series}})
            .toInt()
        > 0)
        return;
    kv::db::Savepoint sp(tr);
    try {
        Query::execute(tr, QStringLiteral("INSERT INTO O_PAVOUT_SERIJA (SERIJA, TEKNR) VALUES (:S, 1)"),
                       {{QStringLiteral("S"), series}});
        sp.commit();
    } catch (const kv::db::DbError& e) {
        if (!e.isUniqueViolation())
            throw;
    }
}

} // namespace

QString FormatInvoiceNumber(qint64 counter, const QString& series)
{
    const QString digits = QString::number(counter);
    if (!series.isEmpty() && digits.size() < 6)
        return digits.rightJustified(6, QLatin1Char('0'));
    return digits;
}

std::optional<qint64> NumberTail(const QString& number)
{
    int start = number.size();
    while (start > 0 && number[start - 1].isDigit() && number[start - 1].unicode() < 128)
        --start;
    if (start == number.size())
        return std::nullopt;
    bool ok = false;
    const qint64 value = number.mid(start).toLongLong(&ok);
    if (!ok || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return value;
}

namespace {

// Moves the series' counter on by `count` in one statement and gives the
// value it had: the numbers first … first + count - 1 are this caller's.
// Another workstation taking a number of the same series holds the row for
// a moment: it is waited for, never failed on.
qint64 reserveNumbers(kv::db::Transaction& tr, const QString& series, qint64 count)
{
    const kv::db::LockRetryPolicy policy;
    for (int unseen = 0;;) {
        const std::optional<qint64> counter = kv::db::RetryOnLockConflict(tr, [&]() -> std::optional<qint64> {
            ensureSeries(tr, series);
            Query up(tr, QStringLiteral("UPDATE O_PAVOUT_SERIJA SET TEKNR = TEKNR + :N WHERE SERIJA=:S RETURNING OLD.TEKNR"));
            up.bind(QStringLiteral("S"), series).bind(QStringLiteral("N"), count);
            up.exec();
            if (up.rowsAffected() != 1 || !up.next())
                return std::nullopt;
            return up.value(0).toLongLong();
        }, policy);
        if (counter)
            return *counter;
        // the series row another workstation is making is not committed yet
        if (++unseen >= policy.attempts)
            throw kv::db::DbError(kBusyText);
        QThread::msleep(static_cast<unsigned long>(policy.pauseMs));
    }
}

} // namespace

QString TakeNumber(kv::db::Transaction& tr, const QString& series, const std::function<QString(qint64)>& format)
{
    for (;;) {
        const QString number = format(reserveNumbers(tr, series, 1));
        if (!InvoiceNumberTaken(tr, series, number))
            return number;
    }
}

QStringList TakeNumbers(kv::db::Transaction& tr, const QString& series, int count,
                        const std::function<QString(qint64)>& format)
{
    QStringList numbers;
    if (count <= 0)
        return numbers;
    // the series' numbers in use, read once rather than asked about one by one
    QSet<QString> used;
    Query q(tr, QStringLiteral("SELECT NUMURS FROM O_PAVOUT_HD WHERE SERIJA = :S"));
    q.bind(QStringLiteral("S"), series);
    q.exec();
    while (q.next())
        used.insert(q.value(0).toString());
    while (numbers.size() < count) {
        const qint64 want = count - numbers.size();
        const qint64 first = reserveNumbers(tr, series, want);
        for (qint64 n = first; n < first + want; ++n) {
            const QString number = format(n);
            if (!used.contains(number)) {
                numbers << number;
                used.insert(number);
            }
        }
    }
    return numbers;
}

QString TakeInvoiceNumber(kv::db::Transaction& tr, const QString& series)
{
    return TakeNumber(tr, series, [&](qint64 n) { return FormatInvoiceNumber(n, series); });
}

void MoveCounterPast(kv::db::Transaction& tr, const QString& series, const QString& number)
{
    const auto tail = NumberTail(number);
    if (!tail)
        return;
    // the row is written only when the counter really has to move: a number
    // the counter gave out never touches it, so saves of the series never
    // meet there; a typed number past it waits for a workstation taking one
    kv::db::RetryOnLockConflict(tr, [&] {
        ensureSeries(tr, series);
        Query::execute(tr, QStringLiteral("UPDATE O_PAVOUT_SERIJA SET TEKNR = :N WHERE SERIJA=:S AND TEKNR < :N"),
                       {{QStringLiteral("S"), series}, {QStringLiteral("N"), *tail + 1}});
    });
}

bool InvoiceNumberTaken(kv::db::Transaction& tr, const QString& series, const QString& number, int except)
{
    return Query::scalar(tr,
                         QStringLiteral("SELECT COUNT(*) FROM O_PAVOUT_HD WHERE SERIJA=:S AND NUMURS=:N AND ISN<>:I"),
                         {{QStringLiteral("S"), series}, {QStringLiteral("N"), number}, {QStringLiteral("I"), except}})
               .toInt()
        > 0;
}

QString DuplicateNumberMessage(const QString& series, const QString& number)
{
    if (series.isEmpty())
        return QStringLiteral("Rēķins ar numuru %1 jau ir !!!").arg(number);
    return QStringLiteral("Rēķins ar sēriju %1 un numuru %2 jau ir !!!").arg(series, number);
}

} // namespace kv::finance
