#include "platform/settings/WindowSettings.h"

namespace kv::settings {

WindowSettings::WindowSettings(Store (*open)())
    : m_open(open)
{
    const Store s = m_open();
    m_refused = !s;
    for (const QString& key : s->allKeys())
        m_read.insert(key, s->value(key));
}

QVariant WindowSettings::value(const QString& key, const QVariant& fallback) const
{
    return m_read.value(key, fallback);
}

void WindowSettings::applied(const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto read = m_read.constFind(it.key());
        if (read != m_read.cend())
            m_given.insert(it.key(), *read);
        else if (m_refused)
            m_given.insert(it.key(), it.value()); // what the window shows in the file's place
        else
            m_unheld.insert(it.key(), it.value()); // the file has none yet
    }
}

bool WindowSettings::save(const QVariantMap& values)
{
    QVariantMap changed, asShown;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto given = m_given.constFind(it.key());
        const auto shown = m_unheld.constFind(it.key());
        if (given != m_given.cend()) {
            if (asWritten(*given) != asWritten(it.value()))
                changed.insert(it.key(), it.value());
        } else if (shown != m_unheld.cend() && asWritten(*shown) == asWritten(it.value())) {
            asShown.insert(it.key(), it.value());
        } else {
            changed.insert(it.key(), it.value());
        }
    }
    if (changed.isEmpty() && asShown.isEmpty())
        return true;
    Store s = m_open();
    if (!s)
        return false;
    // A value the file held none of and the window left as it showed it goes
    // in only while the file still holds none: another window on the same
    // settings may have written one meanwhile.
    for (auto it = asShown.cbegin(); it != asShown.cend(); ++it)
        if (!s->contains(it.key()))
            changed.insert(it.key(), it.value());
    if (changed.isEmpty())
        return true;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        s->setValue(it.key(), it.value());
    if (!s.sync())
        return false;
    m_given.insert(changed);
    return true;
}

} // namespace kv::settings
