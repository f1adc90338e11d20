#include "core/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kv::core {

void PlaceWindow(QWidget* window, const QWidget* owner, Placement how)
{
    if (!window || !owner)
        return;
    const QWidget* top = owner->window();
    const QScreen* screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // the size the showing would give it
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRect room = screen->availableGeometry();
    const QRect ownerFrame = top->frameGeometry();
    const QSize frame = window->isVisible() ? window->frameGeometry().size() - window->size()
                                            : ownerFrame.size() - top->size();
    const QSize outer = window->size() + frame;
    // the furthest a corner may go and leave the window whole on the screen
    const int lastX = std::max(room.left(), room.right() + 1 - outer.width());
    const int lastY = std::max(room.top(), room.bottom() + 1 - outer.height());
    QPoint at;
    if (how == Placement::BelowOwner) {
        at = QPoint(room.left() + std::max(0, (room.width() - outer.width()) / 2),
                    std::clamp(ownerFrame.bottom() + 1, room.top(), lastY));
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
