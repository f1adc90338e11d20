#include "core/WindowRegistry.h"

#include <QScreen>
#include <algorithm>

namespace kv::core {

namespace {

// The main window is a thin bar across the top of the screen. A new window
// left to the toolkit is centred on it, which puts its title bar above the
// screen and its tool bar under the bar; so the first showing places it just
// below the owner instead. Later showings keep where the user left it.
void placeFirstShowing(QWidget* w, const QWidget* owner)
{
    static const char* const placed = "kvPlaced";
    if (!owner || !w->isWindow() || w->property(placed).toBool())
        return;
    w->setProperty(placed, true);
    const QScreen* screen = owner->screen();
    if (!screen)
        return;
    // the size the first showing would give it
    if (!w->testAttribute(Qt::WA_Resized))
        w->adjustSize();
    const QRect avail = screen->availableGeometry();
    const QRect bar = owner->frameGeometry();
    // the frame is not known before the first showing: allow for a title bar
    const int frameHeight = w->height() + 32;
    const int x = avail.left() + std::max(0, (avail.width() - w->width()) / 2);
    const int y = std::max(avail.top(), std::min(bar.bottom() + 1, avail.bottom() - frameHeight));
    w->move(x, y);
}

} // namespace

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
    if (!w->isVisible())
        placeFirstShowing(w, owner);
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
