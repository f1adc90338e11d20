/*
 * Gates each non-spontaneous showing on the window's right: the show event asks AllowShowing, and
 * a pass runs the subclass's shown() through ReadListsReporting.
 */
#include "core/admin/AdminWindow.h"
#include "core/ListReading.h"

#include "core/Rights.h"
#include "platform/prompts/Prompts.h"

#include <QMetaObject>
#include <QShowEvent>

namespace kv::core {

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
    // A refusal only queues the hide, so the returned false, not the window's visibility, keeps
    // shown() from running.
    if (AllowShowing(this, m_right))
        kv::core::ReadListsReporting(this, [this] { shown(); });
}

} // namespace kv::core
