#pragma once

// A display of the test's own (Xvfb, on a free display number) that a
// program the test starts on the toolkit's X11 platform (QT_QPA_PLATFORM=xcb,
// DISPLAY) draws its windows on, and the test's hands on it: its windows
// found by their titles, and a person's pointer and keys given to them
// through the server's XTEST extension (libX11 and libXtst, the toolkit's
// own, are opened at run time). Ending the server takes the display away
// from the program, as a logout that ends the X server does. Header only.

#include "support/ProgramWait.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <dlfcn.h>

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
        if (open && closeDisplay && sync && queryTree && attributes && internAtom && property && xfree && keycode && fakeKey
            && fakeButton && fakeMotion && setErrorHandler) {
            // A window of the program may go between the server's list of
            // windows and the question about one of them (a window closed,
            // the program ended): the library's own handler would end the
            // test's process for it, where the question only fails.
            m_before = setErrorHandler(&windowGone);
            m_display = open(m_name.toLatin1().constData());
        }
    }
    ~XDisplay() { end(); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // What DISPLAY is for a program on it (":5").
    QString name() const { return m_name; }

    // Ends the server, as the end of a desktop session does.
    void end()
    {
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
        const QDeadlineTimer bound(kProgramWaitMs);
        while (!bound.hasExpired()) {
            const QRect at = shown(title);
            if (!at.isEmpty())
                return at;
            if (!program)
                QThread::msleep(50);
            else if (program->state() == QProcess::NotRunning || program->waitForFinished(50))
                return {};
        }
        return {};
    }

    // Whether a window whose title begins with `title` is shown now.
    bool isShown(const QString& title) { return !shown(title).isEmpty(); }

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

    void settle()
    {
        sync(m_display, False);
        QThread::msleep(30);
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

    QRect shown(const QString& wanted)
    {
        if (!m_display)
            return {};
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // top-level windows are the root's children: no window manager runs
        if (!queryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return {};
        QRect found;
        for (unsigned i = 0; i < count && found.isEmpty(); ++i) {
            XWindowAttributes a {};
            if (attributes(m_display, children[i], &a) && a.map_state == IsViewable
                && title(children[i]).startsWith(wanted))
                found = QRect(a.x, a.y, a.width, a.height);
        }
        if (children)
            xfree(children);
        return found;
    }

    QProcess m_server;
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
};

} // namespace kv::test
