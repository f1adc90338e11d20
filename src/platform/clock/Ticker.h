#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace kv::clock {

void setFixed(const QDateTime& moment); // Clock.h
void advance(std::chrono::milliseconds by); // below

// A timer that fires every `interval` of "now", for the clocks that count
// time (the minutes of a test or a material). On the real clock it is a
// timer of the event loop; while a test holds the clock fixed it fires only
// when the test moves the clock on (advance), once for each interval passed.
class Ticker : public QObject {
    Q_OBJECT
public:
    explicit Ticker(std::chrono::milliseconds interval, QObject* parent = nullptr);
    ~Ticker() override;

    std::chrono::milliseconds interval() const { return m_interval; }
    // Starts counting from now (again, when it runs already).
    void start();
    void stop();
    bool isActive() const { return m_active; }

Q_SIGNALS:
    void timeout();

private:
    friend void setFixed(const QDateTime& moment);
    friend void advance(std::chrono::milliseconds by);
    void follow(); // the clock was fixed or let go
    void fire();

    std::chrono::milliseconds m_interval;
    QTimer m_timer;
    QDateTime m_due; // the next moment it fires, on the fixed clock
    bool m_active = false;
};

// Moves the fixed clock on by `by`: every running Ticker fires once for each
// of its moments on the way, in the order of the moments, "now" reading
// that moment while it fires. Only on a fixed clock (a test's).
void advance(std::chrono::milliseconds by);

} // namespace kv::clock
