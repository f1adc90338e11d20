// Shows the signing date dialog with the program's look on a real X display
// (DISPLAY, under the window manager the test started) and measures how much
// of its title the window manager draws:
//
//   kv_title_probe FOLDER
//
// The title's text is found as what changes in the title bar when the title
// is taken away (the icon and the buttons stay), first in a window wide
// enough for any title, then in the dialog. Prints
// "title <width in the wide window> <width in the dialog> <dialog width>"
// and leaves the title bars as wide.png and dialog.png in FOLDER (a look at
// them shows what the window manager made of the title). Exit 0 when measured,
// 2 when no window manager decorated the windows in time.
#include "affairs/OrderDialogs.h"
#include "core/ui/ApplicationLook.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

// The frame the window manager put round `w`, and the window inside it, as
// the window's own handle knows them. The widget keeps the frame it knew as
// it was shown: on a loaded machine the window manager's frame comes after
// that, and the widget went on giving the window's own rectangle as its
// frame, a decorated window taken for one without a title bar.
QRect frameOf(QWidget* w)
{
    return w->windowHandle()->frameGeometry();
}
QRect insideOf(QWidget* w)
{
    return w->windowHandle()->geometry();
}

// The window manager's title bar of `w`, as the screen shows it.
QImage titleBar(QWidget* w)
{
    const QRect frame = frameOf(w);
    const int height = insideOf(w).top() - frame.top();
    return w->screen()->grabWindow(0, frame.left(), frame.top(), frame.width(), height).toImage();
}

// The title bar once the window manager has drawn it anew after a change
// (two grabs in a row agree and differ from `before`).
QImage settledTitleBar(QWidget* w, const QImage& before)
{
    QImage last;
    const QDeadlineTimer bound(10000);
    while (!bound.hasExpired()) {
        QTest::qWait(150);
        const QImage now = titleBar(w);
        if (now == last && now != before)
            return now;
        last = now;
    }
    return last;
}

// The width of the columns where the two title bars differ: the title's text.
int textWidth(const QImage& with, const QImage& without)
{
    if (with.size() != without.size())
        return -1;
    int first = -1;
    int last = -1;
    for (int x = 0; x < with.width(); ++x)
        for (int y = 0; y < with.height(); ++y)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

// Shows `w` until the window manager frames it and gives it the focus; a
// window mapped while the window manager was still starting is shown again.
// Each showing is given twice the time of the one before: on a machine busy
// with other work the window manager may take seconds to frame a window, and
// a window hidden again before it did would never be framed.
bool shownDecorated(QWidget* w)
{
    const QDeadlineTimer bound(45000);
    for (int wait = 2000; !bound.hasExpired(); wait *= 2) {
        w->show();
        w->activateWindow();
        const QDeadlineTimer again(qMin<qint64>(wait, bound.remainingTime()));
        while (!again.hasExpired()) {
            QTest::qWait(100);
            if (w->isActiveWindow() && frameOf(w).top() < insideOf(w).top())
                return true;
        }
        w->hide();
        QTest::qWait(100);
    }
    const QRect frame = frameOf(w);
    const QRect inner = insideOf(w);
    std::fprintf(stderr, "\"%s\": active %d, frame %d,%d %dx%d, window %d,%d %dx%d\n",
                 qUtf8Printable(w->windowTitle()), int(w->isActiveWindow()), frame.x(), frame.y(), frame.width(),
                 frame.height(), inner.x(), inner.y(), inner.width(), inner.height());
    return false;
}

// Shows `w`, measures its title's text and hides it again; -1 without a title bar.
int measure(QWidget* w, const QString& picture)
{
    if (!shownDecorated(w))
        return -1;
    const QString title = w->windowTitle();
    const QImage with = settledTitleBar(w, {});
    w->setWindowTitle(QStringLiteral(" "));
    const QImage without = settledTitleBar(w, with);
    with.save(picture);
    w->setWindowTitle(title);
    w->hide();
    return textWidth(with, without);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kv::ui::ApplyApplicationLook();
    const QDir folder(app.arguments().value(1, QDir::currentPath()));
    kv::affairs::TGetApstiprDat dialog;
    QWidget wide;
    wide.setWindowTitle(dialog.windowTitle());
    wide.resize(800, 100);
    const int whole = measure(&wide, folder.filePath(QStringLiteral("wide.png")));
    const int shown = measure(&dialog, folder.filePath(QStringLiteral("dialog.png")));
    if (whole < 0 || shown < 0) {
        std::fprintf(stderr, "no window manager decorated the windows\n");
        return 2;
    }
    std::printf("title %d %d %d\n", whole, shown, dialog.width());
    return 0;
}
