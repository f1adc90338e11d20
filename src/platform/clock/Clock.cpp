/*
 * Supplies the current time, either real or pinned to a set moment, and tickers that follow it.
 * While the time is pinned the Qt timers are stopped, and advance() fires the tickers in order of
 * their due times.
 */
#include "platform/clock/Clock.h"
#include "platform/clock/Ticker.h"

#include <algorithm>
#include <vector>

namespace kv::clock {

namespace {

QDateTime& fixed()
{
    static QDateTime f;
    return f;
}

std::vector<Ticker*>& tickers()
{
    static std::vector<Ticker*> all;
    return all;
}

} // namespace

QDateTime now()
{
    return fixed().isValid() ? fixed() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixed(const QDateTime& moment)
{
    fixed() = moment;
    for (Ticker* t : tickers())
        t->follow();
}

void reset()
{
    setFixed(QDateTime());
}

Ticker::Ticker(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
    , m_interval(std::max(interval, std::chrono::milliseconds(1)))
{
    m_timer.setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, &Ticker::fire);
    tickers().push_back(this);
}

Ticker::~Ticker()
{
    auto& all = tickers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Ticker::start()
{
    m_active = true;
    follow();
}

void Ticker::stop()
{
    m_active = false;
    m_timer.stop();
}

void Ticker::follow()
{
    if (!m_active)
        return;
    if (fixed().isValid()) {
        m_timer.stop();
        m_due = fixed().addMSecs(m_interval.count());
    } else {
        m_timer.start();
    }
}

void Ticker::fire()
{
    // Moved on before the signal, so a slot that calls start() keeps the due time it sets.
    m_due = m_due.addMSecs(m_interval.count());
    Q_EMIT timeout();
}

void advance(std::chrono::milliseconds by)
{
    if (!fixed().isValid())
        return;
    const QDateTime target = fixed().addMSecs(by.count());
    for (;;) {
        // the running ticker due first (a ticker made or stopped by another's
        // firing is seen at once)
        Ticker* next = nullptr;
        for (Ticker* t : tickers())
            if (t->m_active && t->m_due <= target && (!next || t->m_due < next->m_due))
                next = t;
        if (!next)
            break;
        // The clock stands at the due time while the slots run. With a 10 s interval, advancing 25
        // s fires at 10 and 20 and ends at 25.
        fixed() = next->m_due;
        next->fire();
    }
    fixed() = target;
}

} // namespace kv::clock
