#include "core/WindowPlacement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kv::core {

namespace {

const QScreen* screenOf(const QWidget* owner)
{
    const QWidget* top = owner->window();
    return top->screen() ? top->screen() : QGuiApplication::primaryScreen();
}

// What the window manager's frame adds to the window: its own once it has
// been shown, before that its owner's (a window of the same desktop).
QSize frameOf(const QWidget* window, const QWidget* owner)
{
    const QWidget* framed = window->isVisible() ? window : owner->window();
    return framed->frameGeometry().size() - framed->size();
}

} // namespace

void PlaceWindow(QWidget* window, const QWidget* owner, Placement how)
{
    if (!window || !owner)
        return;
    const QWidget* top = owner->window();
    const QScreen* screen = screenOf(owner);
    if (!screen)
        return;
    // the size the showing would give it: its layout (and the least size
    // that sets) as the showing makes them, its style's fonts and margins in
    window->ensurePolished();
    if (QLayout* layout = window->layout())
        layout->activate();
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRect room = screen->availableGeometry();
    const QSize frame = frameOf(window, owner);
    // one larger than the screen has room for is made to fit, so every
    // button of it is in reach; the toolkit keeps it no smaller than its
    // least size
    const QSize inner = room.size() - frame;
    if (window->width() > inner.width() || window->height() > inner.height())
        window->resize(window->size().boundedTo(inner));
    const QRect ownerFrame = top->frameGeometry();
    const QSize outer = window->size() + frame;
    // the furthest a corner may go and leave the window whole on the screen
    const int lastX = std::max(room.left(), room.right() + 1 - outer.width());
    const int lastY = std::max(room.top(), room.bottom() + 1 - outer.height());
    QPoint at;
    if (how == Placement::BelowOwner) {
        at = QPoint(room.left() + std::max(0, (room.width() - outer.width()) / 2),
                    std::clamp(ownerFrame.bottom() + 1, room.top(), lastY));
    } else if (how == Placement::OverOwner) {
        const QPoint centred = ownerFrame.center() - QPoint(outer.width() / 2, outer.height() / 2);
        at = QPoint(std::clamp(centred.x(), room.left(), lastX), std::clamp(centred.y(), room.top(), lastY));
    } else if (ownerFrame.right() + outer.width() <= room.right()) {
        at = QPoint(ownerFrame.right() + 1, std::clamp(ownerFrame.top(), room.top(), lastY));
    } else if (ownerFrame.left() - outer.width() >= room.left()) {
        at = QPoint(ownerFrame.left() - outer.width(), std::clamp(ownerFrame.top(), room.top(), lastY));
    } else {
        at = QPoint(lastX, lastY);
    }
    window->move(at);
}

} // namespace kv::core
