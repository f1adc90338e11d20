#pragma once

// The widgets of a program a test runs on a display of its own, as a screen
// reader finds them: by their role and name in the program's accessibility
// tree (AT-SPI, over D-Bus), each with its place on the screen. The test
// runs the bus (dbus-daemon, one of its own) and stands in for the
// desktop's accessibility services on it: the program asks it where the
// accessibility bus is and registers its tree with it, and that
// registration is the event the test waits for. A program started with
// environment() uses it. The test binary links Qt6::DBus. Header only.

#include "support/ProgramWait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kv::test {

// One object of the program's tree: the program's connection and the path.
struct A11yNode {
    QString service;
    QString path;
    bool isNull() const { return path.isEmpty(); }
    friend bool operator==(const A11yNode&, const A11yNode&) = default;
};

class A11yTree {
public:
    // Starts the bus in `folder` (a socket there), open to every user of
    // the machine without their names: the program may run as an ordinary
    // user that no account of the machine names (the bus would look for its
    // groups and refuse it).
    explicit A11yTree(const QString& folder)
        : m_registered(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        const QString config = QDir(folder).filePath(QStringLiteral("a11y-bus.conf"));
        QFile f(config);
        if (m_registered < 0 || !f.open(QIODevice::WriteOnly))
            return;
        f.write(QStringLiteral(
                    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig>\n"
                    "  <type>session</type>\n"
                    "  <listen>unix:path=%1</listen>\n"
                    "  <auth>ANONYMOUS</auth>\n"
                    "  <allow_anonymous/>\n"
                    "  <policy context=\"default\">\n"
                    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                    "    <allow eavesdrop=\"true\"/>\n"
                    "    <allow own=\"*\"/>\n"
                    "  </policy>\n"
                    "</busconfig>\n")
                    .arg(QDir(folder).filePath(QStringLiteral("a11y-bus")))
                    .toUtf8());
        f.close();
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                         QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QByteArray out;
        if (!WaitStarted(m_daemon) || !WaitForOutput(m_daemon, "\n", out))
            return;
        m_address = QString::fromLatin1(out.trimmed());
        m_name = QStringLiteral("kv-a11y-%1").arg(m_daemon.processId());
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_name));
        if (!m_bus->isConnected())
            return;
        // the services answer from a thread of their own: the test's own
        // thread waits for the program meanwhile
        m_services = std::make_unique<Services>(*this);
        m_open = m_bus->registerVirtualObject(QStringLiteral("/org/a11y"), m_services.get(),
                                              QDBusConnection::SubPath)
            && m_bus->registerService(QStringLiteral("org.a11y.Bus"))
            && m_bus->registerService(QStringLiteral("org.a11y.atspi.Registry"));
        m_thread.start();
        m_services->moveToThread(&m_thread);
    }
    ~A11yTree()
    {
        if (m_bus) {
            m_bus->unregisterObject(QStringLiteral("/org/a11y"), QDBusConnection::UnregisterTree);
            m_bus.reset();
            QDBusConnection::disconnectFromBus(m_name);
        }
        m_thread.quit();
        m_thread.wait();
        m_services.reset();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(kProgramWaitMs))
                m_daemon.kill();
        }
        if (m_registered >= 0)
            ::close(m_registered);
    }
    A11yTree(const A11yTree&) = delete;
    A11yTree& operator=(const A11yTree&) = delete;

    bool isOpen() const { return m_open; }

    // What a program is started with to use it (its environment): the bus
    // as its session's, its accessibility on from the start, as a screen
    // reader turns it on.
    QList<std::pair<QByteArray, QByteArray>> environment() const
    {
        return {{"DBUS_SESSION_BUS_ADDRESS", m_address.toLocal8Bit()}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
    }

    // Waits until the program `pid` has registered its tree: its root, or
    // none when the program ended first.
    A11yNode waitForProgram(qint64 pid)
    {
        const int ended = processEndFd(pid);
        const QDeadlineTimer bound(kProgramWaitMs);
        A11yNode root;
        while (root.isNull() && !bound.hasExpired()) {
            // a program already gone is asked about once
            pollfd fds[2] = {{m_registered, POLLIN, 0}, {ended, POLLIN, 0}};
            if (::poll(fds, ended >= 0 ? 2 : 1, ended >= 0 ? int(bound.remainingTime()) : 0) < 0)
                break;
            std::uint64_t count = 0;
            if (fds[0].revents & POLLIN)
                [[maybe_unused]] const ssize_t n = ::read(m_registered, &count, sizeof count);
            QList<A11yNode> roots;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                roots = m_roots;
            }
            for (const A11yNode& r : roots)
                if (processOf(r.service) == pid)
                    root = r;
            if (ended < 0 || (fds[1].revents & POLLIN))
                break;
        }
        if (ended >= 0)
            ::close(ended);
        return root;
    }

    // The program's window shown with a title beginning with `title`.
    A11yNode window(const A11yNode& program, const QString& title)
    {
        for (const A11yNode& w : children(program))
            if (name(w).startsWith(title) && showing(w))
                return w;
        return {};
    }

    QString name(const A11yNode& n)
    {
        const QDBusMessage r = ask(n, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                   {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        return r.arguments().isEmpty() ? QString() : r.arguments().at(0).value<QDBusVariant>().variant().toString();
    }
    QString role(const A11yNode& n)
    {
        const QDBusMessage r = ask(n, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
        return r.arguments().isEmpty() ? QString() : r.arguments().at(0).toString();
    }
    // Where it is on the screen.
    QRect extents(const A11yNode& n)
    {
        const QDBusMessage r = ask(n, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                                   {QVariant::fromValue(uint(0))});
        if (r.arguments().isEmpty())
            return {};
        const QDBusArgument a = r.arguments().at(0).value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        a.beginStructure();
        a >> x >> y >> w >> h;
        a.endStructure();
        return QRect(x, y, w, h);
    }
    // Whether it is shown on the screen now.
    bool showing(const A11yNode& n)
    {
        constexpr uint kShowing = 25; // ATSPI_STATE_SHOWING
        const QDBusMessage r = ask(n, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
        if (r.arguments().isEmpty())
            return false;
        const QDBusArgument a = r.arguments().at(0).value<QDBusArgument>();
        QList<uint> words;
        a.beginArray();
        while (!a.atEnd()) {
            uint w = 0;
            a >> w;
            words << w;
        }
        a.endArray();
        return !words.isEmpty() && (words[0] & (1u << kShowing));
    }
    // The text a field holds.
    QString text(const A11yNode& n)
    {
        const QDBusMessage r = ask(n, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
        return r.arguments().isEmpty() ? QString() : r.arguments().at(0).toString();
    }
    QList<A11yNode> children(const A11yNode& n)
    {
        QList<A11yNode> out;
        const QDBusMessage r = ask(n, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        if (r.arguments().isEmpty())
            return out;
        const QDBusArgument a = r.arguments().at(0).value<QDBusArgument>();
        a.beginArray();
        while (!a.atEnd())
            out << objectAt(a);
        a.endArray();
        return out;
    }

    // The first object under `from` (itself included) shown on the screen
    // with `role` and a name beginning with `name`. Menus are not looked
    // into (findInMenu() does), and a table only among its column headers.
    A11yNode find(const A11yNode& from, const QString& wantedRole, const QString& wantedName)
    {
        return search(from, wantedRole, wantedName, {});
    }
    // The item `wantedName` of the menu that `item` opens.
    A11yNode findInMenu(const A11yNode& item, const QString& wantedName)
    {
        const A11yNode found = search(item, QStringLiteral("menu item"), wantedName, item.path);
        return found == item ? A11yNode{} : found;
    }
    // The field of `role` beside the label `label` under `from`: on its
    // line, the nearest to its right, as a person finds a field by its label.
    A11yNode besideLabel(const A11yNode& from, const QString& label, const QString& wantedRole = QStringLiteral("text"))
    {
        const A11yNode l = find(from, QStringLiteral("label"), label);
        if (l.isNull())
            return {};
        const QRect at = extents(l);
        A11yNode best;
        int distance = 0;
        const std::function<void(const A11yNode&)> walk = [&](const A11yNode& n) {
            const QString r = role(n);
            if (r == wantedRole && showing(n)) {
                const QRect e = extents(n);
                const int d = e.left() - at.right();
                if (e.center().y() >= at.top() && e.center().y() <= at.bottom() && d >= 0 && (best.isNull() || d < distance)) {
                    best = n;
                    distance = d;
                }
            }
            if (r != QLatin1String("menu item") && r != QLatin1String("table"))
                for (const A11yNode& c : children(n))
                    walk(c);
        };
        walk(from);
        return best;
    }

private:
    // An object as the protocol names one: its connection and path, (so).
    static A11yNode objectAt(const QDBusArgument& a)
    {
        A11yNode n;
        QDBusObjectPath path;
        a.beginStructure();
        a >> n.service >> path;
        a.endStructure();
        n.path = path.path();
        return n;
    }

    // The bus's address for the program, and the registry its tree is
    // registered with: each registration noted, the test told through
    // `m_registered`. Anything else asked is refused at once, so the
    // program never waits for an answer.
    class Services : public QDBusVirtualObject {
    public:
        explicit Services(A11yTree& bus) : m_bus(bus) {}
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
        {
            if (m.type() != QDBusMessage::MethodCallMessage)
                return false;
            if (m.member() == QLatin1String("GetAddress")) {
                c.send(m.createReply(m_bus.m_address));
                return true;
            }
            if (m.member() == QLatin1String("Embed") && !m.arguments().isEmpty()) {
                const A11yNode root = objectAt(m.arguments().at(0).value<QDBusArgument>());
                QDBusArgument socket;
                socket.beginStructure();
                socket << c.baseService() << QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"));
                socket.endStructure();
                c.send(m.createReply(QVariant::fromValue(socket)));
                {
                    const std::lock_guard<std::mutex> lock(m_bus.m_mutex);
                    m_bus.m_roots << root;
                }
                const std::uint64_t one = 1;
                [[maybe_unused]] const ssize_t n = ::write(m_bus.m_registered, &one, sizeof one);
                return true;
            }
            c.send(m.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not here")));
            return true;
        }

    private:
        A11yTree& m_bus;
    };

    A11yNode search(const A11yNode& from, const QString& wantedRole, const QString& wantedName, const QString& menuOf)
    {
        const QString r = role(from);
        if (r == wantedRole && name(from).startsWith(wantedName) && showing(from))
            return from;
        if (r == QLatin1String("menu item") && from.path != menuOf)
            return {};
        QList<A11yNode> below = children(from);
        if (r == QLatin1String("table"))
            below = below.mid(0, 64); // the column headers come first
        for (const A11yNode& c : below) {
            const A11yNode found = search(c, wantedRole, wantedName, menuOf);
            if (!found.isNull())
                return found;
        }
        return {};
    }

    qint64 processOf(const QString& service)
    {
        const QDBusMessage r = m_bus->call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID")) << service,
            QDBus::Block, kProgramWaitMs);
        return r.arguments().isEmpty() ? -1 : r.arguments().at(0).toLongLong();
    }

    QDBusMessage ask(const A11yNode& n, const QString& interface, const QString& method, const QVariantList& args = {})
    {
        if (n.isNull() || !m_bus)
            return {};
        QDBusMessage m = QDBusMessage::createMethodCall(n.service, n.path, interface, method);
        m.setArguments(args);
        const QDBusMessage r = m_bus->call(m, QDBus::Block, kProgramWaitMs);
        return r.type() == QDBusMessage::ReplyMessage ? r : QDBusMessage();
    }

    QProcess m_daemon;
    QString m_address;
    QString m_name;
    std::unique_ptr<QDBusConnection> m_bus;
    QThread m_thread;
    std::unique_ptr<Services> m_services;
    bool m_open = false;
    int m_registered;
    std::mutex m_mutex;
    QList<A11yNode> m_roots;
};

} // namespace kv::test
