#pragma once

// A display of the test's own (Xvfb, on a free display number) that a
// program the test starts on the toolkit's X11 platform (QT_QPA_PLATFORM=xcb,
// DISPLAY) draws its windows on, and the test's hands on it: its windows
// found by their titles, a person's pointer and keys given to them through
// the server's XTEST extension (libX11 and libXtst, the toolkit's own, are
// opened at run time), and the waits for what the program does in answer,
// each on the server's own event (a window made, shown, hidden or renamed;
// the program's answer to a ping, sent once it has taken everything given to
// it before). Ending the server takes the display away from the program, as
// a logout that ends the X server does. A window manager (openbox, with its
// own defaults) may be started on it, and then the windows' order is the one
// it keeps, as it tells it to pagers and task bars. Header only.

#include "support/ProgramWait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QString>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

namespace kv::test {

class XDisplay {
public:
    XDisplay()
    {
        // the server tells the display number it found free on its output
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                 QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray out;
        if (!WaitStarted(m_server) || !WaitForOutput(m_server, "\n", out))
            return;
        m_name = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        m_x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        m_xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!m_x11 || !m_xtst)
            return;
        open = fn<Display* (*)(const char*)>(m_x11, "XOpenDisplay");
        closeDisplay = fn<int (*)(Display*)>(m_x11, "XCloseDisplay");
        sync = fn<int (*)(Display*, Bool)>(m_x11, "XSync");
        queryTree = fn<Status (*)(Display*, Window, Window*, Window*, Window**, unsigned*)>(m_x11, "XQueryTree");
        attributes = fn<Status (*)(Display*, Window, XWindowAttributes*)>(m_x11, "XGetWindowAttributes");
        internAtom = fn<Atom (*)(Display*, const char*, Bool)>(m_x11, "XInternAtom");
        property = fn<int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                              unsigned char**)>(m_x11, "XGetWindowProperty");
        xfree = fn<int (*)(void*)>(m_x11, "XFree");
        keycode = fn<KeyCode (*)(Display*, KeySym)>(m_x11, "XKeysymToKeycode");
        fakeKey = fn<int (*)(Display*, unsigned, Bool, unsigned long)>(m_xtst, "XTestFakeKeyEvent");
        fakeButton = fn<int (*)(Display*, unsigned, Bool, unsigned long)>(m_xtst, "XTestFakeButtonEvent");
        fakeMotion = fn<int (*)(Display*, int, int, int, unsigned long)>(m_xtst, "XTestFakeMotionEvent");
        setErrorHandler = fn<XErrorHandler (*)(XErrorHandler)>(m_x11, "XSetErrorHandler");
        selectInput = fn<int (*)(Display*, Window, long)>(m_x11, "XSelectInput");
        pending = fn<int (*)(Display*)>(m_x11, "XPending");
        nextEvent = fn<int (*)(Display*, XEvent*)>(m_x11, "XNextEvent");
        sendEvent = fn<Status (*)(Display*, Window, Bool, long, XEvent*)>(m_x11, "XSendEvent");
        connectionNumber = fn<int (*)(Display*)>(m_x11, "XConnectionNumber");
        if (open && closeDisplay && sync && queryTree && attributes && internAtom && property && xfree && keycode && fakeKey
            && fakeButton && fakeMotion && setErrorHandler && selectInput && pending && nextEvent && sendEvent
            && connectionNumber) {
            // A window of the program may go between the server's list of
            // windows and the question about one of them (a window closed,
            // the program ended): the library's own handler would end the
            // test's process for it, where the question only fails.
            m_before = setErrorHandler(&windowGone);
            m_display = open(m_name.toLatin1().constData());
        }
        // every top-level window made, shown, hidden or moved is an event
        // here (without a window manager), and so is a program's answer to a
        // ping (the toolkit sends it to the root for its structure's events),
        // and a window manager's new order of the windows
        if (m_display)
            selectInput(m_display, DefaultRootWindow(m_display),
                        SubstructureNotifyMask | StructureNotifyMask | PropertyChangeMask);
    }
    ~XDisplay() { end(); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // What DISPLAY is for a program on it (":5").
    QString name() const { return m_name; }

    // The environment of a program the test starts on the display, on the
    // toolkit's X11 platform.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // the X keyboard library reads its key names with strndup() past
        // their end when they fill their buffer: the strict string checks of
        // a sanitized build would stop the program in that library, not in ours
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
        return env;
    }

    // Starts openbox on the display with nothing of the machine's user (its
    // own defaults and theme; its settings' folders in `folder`), and waits
    // until it manages the windows: false when it did not come.
    bool startWindowManager(const QString& folder)
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (!m_display || openbox.isEmpty())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        env.insert(QStringLiteral("HOME"), folder);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(folder).filePath(QStringLiteral(".cache")));
        env.remove(QStringLiteral("XDG_CONFIG_DIRS"));
        m_manager.setProcessEnvironment(env);
        m_manager.start(openbox, {});
        if (!WaitStarted(m_manager))
            return false;
        // it names the window it checks with on the root once it manages
        return waitFor([&] { return !windows(DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK").isEmpty(); },
                       &m_manager);
    }

    // The managed windows from the bottom up, as the window manager keeps
    // them (_NET_CLIENT_LIST_STACKING).
    QList<Window> stacking() { return windows(DefaultRootWindow(m_display), "_NET_CLIENT_LIST_STACKING"); }

    // Waits until `holds` holds, asked again at each change the server tells
    // of (a window made, shown, renamed or restacked); false when it never
    // did (or `program`, when given, ended first).
    template <typename Holds>
    bool waitUntil(Holds holds, QProcess* program = nullptr)
    {
        return waitFor(holds, program);
    }

    // A managed window's title (_NET_WM_NAME).
    QString titleOf(Window w) { return m_display ? title(w) : QString(); }

    // Whether the program made `w` of the kind `type` ("_NET_WM_WINDOW_TYPE_SPLASH").
    bool isOfType(Window w, const char* type)
    {
        return m_display && windows(w, "_NET_WM_WINDOW_TYPE", XA_ATOM).contains(internAtom(m_display, type, False));
    }

    // Asks the window manager to activate `w` as a person does in a task bar
    // (raised, given the focus).
    bool activate(Window w) { return askManager(w, "_NET_ACTIVE_WINDOW", {2, CurrentTime}); }

    // The window that has the focus, as the window manager tells it.
    Window active()
    {
        const QList<Window> w = windows(DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW");
        return w.isEmpty() ? 0 : w.first();
    }

    // Asks the window manager to close `w` as the title bar's close button
    // does: it asks the program to close it (WM_DELETE_WINDOW).
    bool closeByManager(Window w) { return askManager(w, "_NET_CLOSE_WINDOW", {CurrentTime, 2}); }

    // Ends the server, as the end of a desktop session does.
    void end()
    {
        if (m_manager.state() != QProcess::NotRunning) {
            m_manager.terminate();
            if (!m_manager.waitForFinished(kProgramWaitMs))
                m_manager.kill();
        }
        if (m_display) {
            closeDisplay(m_display);
            m_display = nullptr;
            setErrorHandler(m_before);
        }
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(kProgramWaitMs))
                m_server.kill();
        }
    }

    // Where the shown window whose title begins with `title` is on the
    // screen; waits until one is shown. Empty when none came (or `program`,
    // when given, ended first).
    QRect waitForWindow(const QString& title, QProcess* program = nullptr)
    {
        QRect at;
        waitFor([&] { return !(at = shown(title).second).isEmpty(); }, program);
        return at;
    }

    // Waits until no window whose title begins with `title` is shown.
    bool waitHidden(const QString& title, QProcess* program = nullptr)
    {
        return waitFor([&] { return !isShown(title); }, program);
    }

    // Whether a window whose title begins with `title` is shown now.
    bool isShown(const QString& title) { return !shown(title).second.isEmpty(); }

    // The windows shown now (a menu's among them).
    QList<Window> shownWindows()
    {
        QList<Window> out;
        eachShown([&](Window w, const QRect&) {
            out << w;
            return false;
        });
        return out;
    }

    // Waits until a window not among `before` is shown (a menu opened).
    bool waitForAnotherWindow(const QList<Window>& before, QProcess* program = nullptr)
    {
        return waitFor([&] {
            bool another = false;
            eachShown([&](Window w, const QRect&) { return another = !before.contains(w); });
            return another;
        }, program);
    }

    // Waits until the program that shows the window `title` has taken
    // everything given to it before (its events are taken in order, and the
    // answer to a window manager's ping among them): false when it did not
    // answer (the window gone, or `program` ended).
    bool taken(const QString& title, QProcess* program = nullptr) { return taken(shown(title).first, program); }
    // The same for the program's window `w` (one a window manager manages).
    bool taken(Window w, QProcess* program = nullptr)
    {
        if (!w || !m_display)
            return false;
        const long ping = ++m_pinged;
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = internAtom(m_display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(internAtom(m_display, "_NET_WM_PING", False));
        e.xclient.data.l[1] = ping;
        e.xclient.data.l[2] = long(w);
        if (!sendEvent(m_display, w, False, NoEventMask, &e))
            return false;
        return waitFor([&] { return m_answered >= ping; }, program);
    }

    void click(QPoint at)
    {
        moveTo(at);
        button(true);
        button(false);
    }

    // Presses the left button at `from`, moves to `to` and lets go there.
    void drag(QPoint from, QPoint to)
    {
        moveTo(from);
        button(true);
        for (int step = 1; step <= 10; ++step)
            moveTo(from + (to - from) * step / 10);
        button(false);
    }

    // A key by its X11 key symbol (XK_Return and the like), with the key
    // `held` (XK_Shift_L, XK_Alt_L) held down when one is given.
    void press(KeySym key, KeySym held = NoSymbol)
    {
        if (held != NoSymbol)
            fakeKey(m_display, keycode(m_display, held), True, 0);
        fakeKey(m_display, keycode(m_display, key), True, 0);
        fakeKey(m_display, keycode(m_display, key), False, 0);
        if (held != NoSymbol)
            fakeKey(m_display, keycode(m_display, held), False, 0);
        settle();
    }

    // Latin letters and digits, as typed.
    void type(const QString& text)
    {
        for (const QChar c : text)
            press(KeySym(c.toLower().unicode()), c.isUpper() ? KeySym(XK_Shift_L) : KeySym(NoSymbol));
    }

private:
    static int windowGone(Display*, XErrorEvent*) { return 0; }

    template <typename F>
    static F fn(void* library, const char* name)
    {
        return reinterpret_cast<F>(::dlsym(library, name));
    }

    // the server has taken it (and given it to the program) once this returns
    void settle() { sync(m_display, False); }

    // Until `done` holds: each time the server tells of a change, `done` is
    // asked again. False when it never held (or `program` ended first).
    template <typename Done>
    bool waitFor(Done done, QProcess* program)
    {
        if (!m_display)
            return false;
        const int ended = program && program->state() != QProcess::NotRunning ? processEndFd(program->processId()) : -1;
        const QDeadlineTimer bound(kProgramWaitMs);
        bool held = false;
        for (;;) {
            if ((held = done()))
                break;
            // what the questions of `done` read meanwhile is asked about again
            if (takeEvents() > 0)
                continue;
            if (bound.hasExpired() || (program && program->state() == QProcess::NotRunning))
                break;
            pollfd fds[2] = {{connectionNumber(m_display), POLLIN, 0}, {ended, POLLIN, 0}};
            if (::poll(fds, ended >= 0 ? 2 : 1, int(bound.remainingTime())) < 0)
                break;
            if (ended >= 0 && (fds[1].revents & POLLIN)) {
                takeEvents();
                held = done();
                break;
            }
        }
        if (ended >= 0)
            ::close(ended);
        return held;
    }

    // Takes the events that came: a newly made window's renames are events
    // as well from then on; the program's answers to the pings are noted.
    int takeEvents()
    {
        int taken = 0;
        while (pending(m_display) > 0) {
            XEvent e {};
            nextEvent(m_display, &e);
            ++taken;
            if (e.type == CreateNotify)
                selectInput(m_display, e.xcreatewindow.window, PropertyChangeMask);
            else if (e.type == ClientMessage && e.xclient.format == 32
                     && Atom(e.xclient.data.l[0]) == internAtom(m_display, "_NET_WM_PING", False))
                m_answered = std::max(m_answered, long(e.xclient.data.l[1]));
        }
        return taken;
    }

    void moveTo(QPoint at)
    {
        fakeMotion(m_display, -1, at.x(), at.y(), 0);
        settle();
    }

    void button(bool down)
    {
        fakeButton(m_display, 1, down ? True : False, 0);
        settle();
    }

    QString title(Window w)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        const Atom name = internAtom(m_display, "_NET_WM_NAME", False);
        const Atom utf8 = internAtom(m_display, "UTF8_STRING", False);
        if (property(m_display, w, name, 0, 1024, False, utf8, &type, &format, &items, &left, &data) != Success || !data)
            return {};
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(items));
        xfree(data);
        return text;
    }

    // Calls `each` with every top-level window shown (the root's children:
    // no window manager runs) until it answers true.
    template <typename Each>
    void eachShown(Each each)
    {
        if (!m_display)
            return;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!queryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a {};
            if (attributes(m_display, children[i], &a) && a.map_state == IsViewable
                && each(children[i], QRect(a.x, a.y, a.width, a.height)))
                break;
        }
        if (children)
            xfree(children);
    }

    // A request about `w` to the window manager with its `data`, as a pager
    // or a task bar sends it for the person (the source indication 2).
    bool askManager(Window w, const char* request, std::initializer_list<long> data)
    {
        if (!m_display)
            return false;
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = internAtom(m_display, request, False);
        e.xclient.format = 32;
        std::copy(data.begin(), data.end(), e.xclient.data.l);
        const bool sent = sendEvent(m_display, DefaultRootWindow(m_display), False,
                                    SubstructureRedirectMask | SubstructureNotifyMask, &e);
        settle();
        return sent;
    }

    // The windows a property of `w` lists (of `type`: windows, or atoms).
    QList<Window> windows(Window w, const char* name, Atom type = XA_WINDOW)
    {
        QList<Window> out;
        Atom got = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (property(m_display, w, internAtom(m_display, name, False), 0, 4096, False, type, &got, &format, &items, &left,
                     &data) != Success || !data)
            return out;
        if (got == type && format == 32) {
            // the library gives 32-bit items as longs
            const auto* listed = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < items; ++i)
                out << Window(listed[i]);
        }
        xfree(data);
        return out;
    }

    std::pair<Window, QRect> shown(const QString& wanted)
    {
        std::pair<Window, QRect> found {0, {}};
        eachShown([&](Window w, const QRect& at) {
            if (!title(w).startsWith(wanted))
                return false;
            found = {w, at};
            return true;
        });
        return found;
    }

    QProcess m_server;
    QProcess m_manager;
    QString m_name;
    void* m_x11 = nullptr;
    void* m_xtst = nullptr;
    Display* m_display = nullptr;
    Display* (*open)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    Status (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    Status (*attributes)(Display*, Window, XWindowAttributes*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    int (*property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                    unsigned char**) = nullptr;
    int (*xfree)(void*) = nullptr;
    KeyCode (*keycode)(Display*, KeySym) = nullptr;
    int (*fakeKey)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*fakeButton)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    XErrorHandler m_before = nullptr;
    int (*selectInput)(Display*, Window, long) = nullptr;
    int (*pending)(Display*) = nullptr;
    int (*nextEvent)(Display*, XEvent*) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*connectionNumber)(Display*) = nullptr;
    long m_pinged = 0;
    long m_answered = 0;
};

} // namespace kv::test
