/*
 * Lets parts of the program offer windows, printouts and steps under an id or in a list, and lets
 * others use them without knowing who supplied them. Registration has to come before use: an
 * unknown id gives a null window or false, not an error. A window is made at its first request and
 * then reused, while its configure function runs at every opening.
 */
#include "core/Registry.h"

#include "core/WindowPlacement.h"

#include <QWidget>

namespace kv::core {

namespace {

// The main window is a thin bar across the top of the screen: a window's
// first showing places it just below the bar. Later showings keep where the
// user left it.
void placeFirstShowing(QWidget* w, const QWidget* owner)
{
    static const char* const placed = "kvPlaced";
    // Without an owner the window is not marked as placed, so a later showing that has one can
    // still position it.
    if (!owner || !w->isWindow() || w->property(placed).toBool())
        return;
    w->setProperty(placed, true);
    PlaceWindow(w, owner, Placement::BelowOwner);
}

} // namespace

Registry& Registry::instance()
{
    static Registry r;
    return r;
}

void Registry::addWindow(const QString& id, WindowFactory factory, WindowConfigure configure)
{
    // Registering an id again replaces its entry, and the new entry starts without a window.
    m_windows.insert(id, WindowEntry{std::move(factory), std::move(configure), {}});
}

bool Registry::hasWindow(const QString& id) const
{
    return m_windows.contains(id);
}

QWidget* Registry::window(const QString& id, QWidget* owner)
{
    auto it = m_windows.find(id);
    if (it == m_windows.end())
        return nullptr;
    // The factory runs only while the entry holds no window, so the owner passed later does not
    // reach an existing one.
    if (!it->window)
        it->window = it->factory(owner);
    return it->window;
}

QWidget* Registry::openWindow(const QString& id, QWidget* owner, const QVariantMap& args)
{
    QWidget* w = window(id, owner);
    if (!w)
        return nullptr;
    // No test against end() is needed: window() returned a widget, so the entry exists.
    auto it = m_windows.find(id);
    if (it->configure)
        it->configure(w, args);
    // Tested before show(), so reopening a visible window only raises it and does not move it.
    if (!w->isVisible())
        placeFirstShowing(w, owner);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void Registry::addPrintout(const QString& id, PrintoutOpener opener)
{
    m_printouts.insert(id, std::move(opener));
}

bool Registry::hasPrintout(const QString& id) const
{
    // An unknown id yields an empty function, which converts to false, just as an empty registered
    // opener does.
    return static_cast<bool>(m_printouts.value(id));
}

bool Registry::openPrintout(const QString& id, const PrintoutRequest& request) const
{
    // Held as a copy, so it stays valid even if the opener changes the registrations while it
    // runs.
    const PrintoutOpener opener = m_printouts.value(id);
    if (!opener)
        return false;
    opener(request);
    return true;
}

void Registry::addStartupStep(int order, std::function<void(kv::db::Transaction&)> step)
{
    m_startup.emplace(order, std::move(step));
}

void Registry::runStartupSteps(kv::db::Transaction& tr) const
{
    for (const auto& [order, step] : m_startup)
        step(tr);
}

void Registry::addEndStep(std::function<void()> step)
{
    m_end.push_back(std::move(step));
}

void Registry::runEndSteps() const
{
    for (const auto& step : m_end)
        step();
}

void Registry::addCleanUpStep(std::function<void()> step)
{
    m_cleanUp.push_back(std::move(step));
}

void Registry::runCleanUpSteps() const
{
    for (const auto& step : m_cleanUp)
        step();
}

void Registry::clear()
{
    // Windows are deleted first, while the printouts, steps and services are still registered for
    // anything their destructors ask for.
    for (auto& e : m_windows)
        delete e.window.data();
    m_windows.clear();
    m_printouts.clear();
    m_startup.clear();
    m_end.clear();
    m_cleanUp.clear();
    m_services.clear();
}

} // namespace kv::core
