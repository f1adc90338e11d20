#include "core/MyProcKeys.h"

#include <QRegularExpression>
#include <QStringList>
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

QString KeyInCondition(const QString& column, const QList<int>& keys)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*(\\.[A-Za-z][A-Za-z0-9_$]*)?$"));
    if (!name.match(column).hasMatch())
        throw std::invalid_argument("KeyInCondition: not a column name");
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

QString JoinKeys(const QList<int>& keys)
{
    QStringList parts;
    parts.reserve(keys.size());
    for (const int k : keys)
        parts << QString::number(k);
    return parts.join(u',');
}

} // namespace kv::core
