#include "core/ui/ApplicationLook.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionTitleBar>
#include <QWidget>

#include <algorithm>

namespace kv::ui {

namespace {

// The width a title bar needs for the whole title of `window`: the title in
// the title bar's font, bold as many desktops draw it, beside what the style
// puts around it (the window's icon and its buttons). The desktop's own
// title bar is out of reach; the toolkit's title bar stands for it, as the
// toolkit's message boxes size themselves by the same font. Window managers
// centre the title on the whole bar (openbox, mutter, KWin), not in the room
// between the icon and the buttons: the title then has twice the room from
// the middle to the nearer of the two, so the wider side counts on both.
int TitleBarWidth(const QWidget* window)
{
    QStyleOptionTitleBar bar;
    bar.initFrom(window);
    bar.text = window->windowTitle();
    bar.icon = window->windowIcon();
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                      | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    const int wide = 4000;
    bar.rect = QRect(0, 0, wide, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, window));
    const QRect label = window->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, window);
    const int side = std::max(label.left() - bar.rect.left(), bar.rect.right() - label.right());
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return 2 * side + QFontMetrics(font).horizontalAdvance(bar.text);
}

// Widens each window as it is shown where its title would not fit. Only
// ever wider: what the window's own layout asks for stands.
class WholeTitles : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            fit(static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void fit(QWidget* w)
    {
        const Qt::WindowType type = w->windowType();
        if (!w->isWindow() || (type != Qt::Window && type != Qt::Dialog) || w->windowTitle().isEmpty()
            || w->windowFlags().testFlag(Qt::FramelessWindowHint))
            return;
        const int needed = TitleBarWidth(w);
        if (w->width() >= needed)
            return;
        // a dialog of a fixed size stays fixed, at the title's width
        const bool fixed = w->minimumWidth() == w->maximumWidth();
        if (w->maximumWidth() < needed)
            w->setMaximumWidth(needed);
        if (fixed)
            w->setMinimumWidth(needed);
        w->resize(needed, w->height());
    }
};

} // namespace

void ApplyApplicationLook()
{
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(style);
    }
    // The menu-like pop-up of a plain combo box is a window of its own and
    // takes the font the toolkit keeps under this class name, which a theme
    // sets to its menu font.
    QApplication::setFont(QApplication::font(), "QComboMenuItem");
    // once, however often the look is applied
    static QPointer<WholeTitles> titles;
    if (!titles) {
        titles = new WholeTitles(qApp);
        qApp->installEventFilter(titles);
    }
}

} // namespace kv::ui
