#include "core/WindowRegistry.h"

namespace kv::core {

WindowRegistry& WindowRegistry::instance()
{
    static WindowRegistry r;
    return r;
}

void WindowRegistry::add(const QString& id, Factory factory, Configure configure)
{
    m_entries.insert(id, Entry{std::move(factory), std::move(configure), {}});
}

bool WindowRegistry::has(const QString& id) const
{
    return m_entries.contains(id);
}

QWidget* WindowRegistry::instanceFor(const QString& id, QWidget* owner)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return nullptr;
    if (!it->window)
        it->window = it->factory(owner);
    return it->window;
}

QWidget* WindowRegistry::open(const QString& id, QWidget* owner, const QVariantMap& args)
{
    QWidget* w = instanceFor(id, owner);
    if (!w)
        return nullptr;
    auto it = m_entries.find(id);
    if (it->configure)
        it->configure(w, args);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void WindowRegistry::clear()
{
    for (auto& e : m_entries)
        delete e.window.data();
    m_entries.clear();
}

} // namespace kv::core
