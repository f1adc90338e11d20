#include "core/MyProcKeys.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace kv::core {

std::optional<QList<int>> ParseKeyList(const QString& text)
{
    QList<int> keys;
    if (text.trimmed().isEmpty())
        return keys;
    for (const QString& item : text.split(u',')) {
        bool ok = false;
        const int key = item.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        keys << key;
    }
    return keys;
}

QList<QList<int>> SplitKeys(const QList<int>& keys, int perRun)
{
    QList<QList<int>> runs;
    const int size = perRun < 1 ? MaxKeysPerIn : perRun;
    for (qsizetype at = 0; at < keys.size(); at += size)
        runs << keys.mid(at, size);
    return runs;
}

namespace {

void requireColumnName(const QString& column)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*(\\.[A-Za-z][A-Za-z0-9_$]*)?$"));
    if (!name.match(column).hasMatch())
        throw std::invalid_argument("KeyInCondition: not a column name");
}

// "TABLE.COLUMN" of two plain names from the calling code; anything else throws.
QString keyedColumn(const QString& table, const QString& column)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(table).hasMatch() || !plain.match(column).hasMatch())
        throw std::invalid_argument("KeySet: not a table or column name");
    return table + u'.' + column;
}

// Keys travel to the key table as bytes of fixed-width decimal fields, many
// in one parameter (bytes: the connection's UTF-8 would allow a quarter of
// the length): one statement writes a few thousand of them on the server's
// side instead of one round trip per key.
constexpr int kKeyWidth = 11; // "-2147483648"
constexpr int kKeysPerFill = 2900;

// Set numbers only need to differ within one transaction; the table is the
// transaction's own.
int nextSetNumber()
{
    static std::atomic<int> last{0};
    int n = ++last;
    while (n <= 0) { // after wrapping round
        int expected = n;
        last.compare_exchange_strong(expected, 1);
        n = ++last;
    }
    return n;
}

} // namespace

QString KeyInCondition(const QString& column, const QList<int>& keys)
{
    requireColumnName(column);
    if (keys.isEmpty())
        return QStringLiteral("(1=0)");
    QStringList parts;
    for (const QList<int>& run : SplitKeys(keys)) {
        QStringList items;
        items.reserve(run.size());
        for (const int key : run)
            items << QString::number(key);
        parts << column + QStringLiteral(" IN (") + items.join(u',') + u')';
    }
    return u'(' + parts.join(QStringLiteral(" OR ")) + u')';
}

KeySet::KeySet(kv::db::Transaction& tr, const QList<int>& keys) : m_tr(tr), m_keys(keys), m_set(nextSetNumber())
{
    std::sort(m_keys.begin(), m_keys.end());
    m_keys.erase(std::unique(m_keys.begin(), m_keys.end()), m_keys.end());
    if (m_keys.size() <= MaxKeysPerIn)
        return;
    // Inside the block its variables are ": K", with a blank: ":K" would
    // be taken for a parameter of the statement.
    kv::db::Query fill(tr, QStringLiteral(
        "EXECUTE BLOCK (K INTEGER = :K, L VARCHAR(%1) CHARACTER SET OCTETS = :L) AS\n"
        "DECLARE I INTEGER = 1;\n"
        "BEGIN\n"
        "  WHILE (I < CHAR_LENGTH(L)) DO\n"
        "  BEGIN\n"
        "    INSERT INTO KV_ATSLEGAS (KOPA, ATSLEGA) VALUES (: K, CAST(TRIM(SUBSTRING(: L FROM : I FOR %2)) AS INTEGER));\n"
        "    I = I + %2;\n"
        "  END\n"
        "END").arg(kKeysPerFill * kKeyWidth).arg(kKeyWidth));
    m_inTable = true;
    try {
        for (qsizetype at = 0; at < m_keys.size(); at += kKeysPerFill) {
            QByteArray text;
            text.reserve(kKeysPerFill * kKeyWidth);
            for (qsizetype i = at; i < std::min(at + kKeysPerFill, m_keys.size()); ++i)
                text += QByteArray::number(m_keys[i]).rightJustified(kKeyWidth, ' ');
            fill.bind(QStringLiteral("K"), m_set).bind(QStringLiteral("L"), text);
            fill.exec();
        }
    } catch (const kv::db::DbError&) {
        drop(); // what was written before the failure
        throw;
    }
}

KeySet::~KeySet()
{
    drop();
}

void KeySet::drop() noexcept
{
    // the rows go with the transaction anyway; one that lives on (the
    // session's reading transaction) is not left holding them
    if (!m_inTable || !m_tr.isActive())
        return;
    try {
        kv::db::Query::execute(m_tr, QStringLiteral("DELETE FROM KV_ATSLEGAS WHERE KOPA = :K"), {{QStringLiteral("K"), m_set}});
    } catch (const kv::db::DbError& e) {
        qWarning() << "KeySet: the key table's rows stay until the transaction ends:" << e.serverText();
    } catch (const std::exception& e) {
        qWarning() << "KeySet: the key table's rows stay until the transaction ends:" << e.what();
    }
}

QString KeySet::condition(const QString& column) const
{
    if (!m_inTable)
        return KeyInCondition(column, m_keys);
    requireColumnName(column);
    return QStringLiteral("(EXISTS (SELECT 1 FROM KV_ATSLEGAS WHERE KV_ATSLEGAS.KOPA = %1 AND KV_ATSLEGAS.ATSLEGA = %2))")
        .arg(m_set)
        .arg(column);
}

QString KeySet::join(const QString& column) const
{
    // A literal list needs no table: it rides on the one row of RDB$DATABASE,
    // and the server reads the column's index for it as in a condition.
    if (!m_inTable)
        return QStringLiteral("JOIN RDB$DATABASE KS%1 ON %2").arg(m_set).arg(KeyInCondition(column, m_keys));
    requireColumnName(column);
    return QStringLiteral("JOIN KV_ATSLEGAS KS%1 ON KS%1.KOPA = %1 AND KS%1.ATSLEGA = %2").arg(m_set).arg(column);
}

// UPDATE … WHERE EXISTS (…) would read the whole table and look each row up
// in the key table; a merge reads the key table first and finds each row
// along the column's index. With no keys it reads nothing, where
// "WHERE (1=0)" would still read the whole table.
QString KeySet::merge(const QString& table, const QString& column, const QString& action) const
{
    return QStringLiteral("MERGE INTO %1 USING (SELECT ATSLEGA FROM KV_ATSLEGAS WHERE KOPA = %2) KS%2 ON %3 = KS%2.ATSLEGA "
                          "WHEN MATCHED THEN ")
               .arg(table)
               .arg(m_set)
               .arg(keyedColumn(table, column))
        + action;
}

QString KeySet::update(const QString& table, const QString& column, const QString& set) const
{
    if (!m_inTable && !m_keys.isEmpty())
        return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + set + QStringLiteral(" WHERE ")
            + KeyInCondition(keyedColumn(table, column), m_keys);
    return merge(table, column, QStringLiteral("UPDATE SET ") + set);
}

QString KeySet::deleteFrom(const QString& table, const QString& column) const
{
    if (!m_inTable && !m_keys.isEmpty())
        return QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ")
            + KeyInCondition(keyedColumn(table, column), m_keys);
    return merge(table, column, QStringLiteral("DELETE"));
}

QString JoinKeys(const QList<int>& keys)
{
    QStringList parts;
    parts.reserve(keys.size());
    for (const int k : keys)
        parts << QString::number(k);
    return parts.join(u',');
}

} // namespace kv::core
