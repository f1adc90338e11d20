#pragma once

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

#include <algorithm>

namespace kv::test {

// Whether a title bar as wide as `window` holds its whole title: the
// toolkit's own title bar (the icon, the title, the three buttons) laid out
// at the window's width leaves room for the title in the title bar's font,
// bold as many desktops draw it, centred on the whole bar as window managers
// centre it (the wider side's icon or buttons then count on both sides). A
// window manager cuts a title that does not fit ("Parkstīš… datums").
inline bool ShowsWholeTitle(const QWidget* window)
{
    QStyleOptionTitleBar bar;
    bar.initFrom(window);
    bar.text = window->windowTitle();
    bar.icon = window->windowIcon();
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                      | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    bar.rect = QRect(0, 0, window->width(), window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, window));
    const QRect label = window->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, window);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int side = std::max(label.left() - bar.rect.left(), bar.rect.right() - label.right());
    return bar.rect.width() - 2 * side >= QFontMetrics(font).horizontalAdvance(bar.text);
}

} // namespace kv::test
