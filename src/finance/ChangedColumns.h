#pragma once

// The SET list and the guard of an UPDATE that writes only the columns the
// user changed, and only while each of them still holds what the window
// read (a second workstation may have saved the row meanwhile). Column
// names come from the caller's fixed lists, never from input.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kv::finance {

class ChangedColumns {
public:
    // Binds the new value as :N_<column> and the old one as :O_<column>;
    // `readAs` is how the window read the column (e.g. "COALESCE(CENA,0)"
    // where an empty column shows as 0), compared with the old value.
    void change(const char* column, const QVariant& oldValue, const QVariant& newValue, bool changed,
                const char* readAs = nullptr)
    {
        if (!changed)
            return;
        const QString c = QString::fromLatin1(column);
        m_sets << QStringLiteral("%1 = :N_%1").arg(c);
        m_guards << QStringLiteral("%1 IS NOT DISTINCT FROM :O_%2").arg(readAs ? QString::fromLatin1(readAs) : c, c);
        m_params.insert(QStringLiteral("N_") + c, newValue);
        m_params.insert(QStringLiteral("O_") + c, oldValue);
    }
    // A column written without a guard (a text blob cannot be compared in a
    // statement).
    void write(const char* column, const QVariant& newValue)
    {
        const QString c = QString::fromLatin1(column);
        m_sets << QStringLiteral("%1 = :N_%1").arg(c);
        m_params.insert(QStringLiteral("N_") + c, newValue);
    }
    bool isEmpty() const { return m_sets.isEmpty(); }
    // "UPDATE <table> SET … WHERE <key> AND <guards>"; `key` names the row
    // with the caller's own parameters, given to params().
    QString statement(const char* table, const QString& key) const
    {
        QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                          .arg(QString::fromLatin1(table), m_sets.join(QStringLiteral(", ")), key);
        for (const QString& g : m_guards)
            sql += QStringLiteral(" AND ") + g;
        return sql;
    }
    QVariantMap params(QVariantMap keyParams) const
    {
        keyParams.insert(m_params);
        return keyParams;
    }

private:
    QStringList m_sets;
    QStringList m_guards;
    QVariantMap m_params;
};

} // namespace kv::finance
