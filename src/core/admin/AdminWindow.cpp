#include "core/admin/AdminWindow.h"
#include "core/ListReading.h"

#include "core/Rights.h"
#include "platform/prompts/Prompts.h"

#include <QMetaObject>
#include <QShowEvent>

namespace kv::core {

QString NoRightMessage()
{
    return QStringLiteral("Jums nav tiesību atvērt šo logu !!!");
}

AdminWindow::AdminWindow(const QString& rightCode, QWidget* owner)
    : QWidget(owner, Qt::Window)
    , m_right(rightCode)
{
}

bool AdminWindow::allowed(int flag) const
{
    return HasRight(m_right, flag);
}

void AdminWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // restored from minimised: not a new showing
    if (!allowed(RightFlag::View)) {
        // hiding from inside the show event would leave the window half shown
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
        kv::prompts().message(NoRightMessage(), kv::Prompts::Icon::Warning, QString(), this);
        return;
    }
    kv::core::ReadListsReporting(this, [this] { shown(); });
}

} // namespace kv::core
