#include "core/WindowGuard.h"

#include "core/Rights.h"
#include "platform/prompts/Prompts.h"

#include <QMetaObject>
#include <QWidget>

namespace kv::core {

QString NoRightMessage()
{
    return QStringLiteral("Jums nav tiesību atvērt šo logu !!!");
}

bool AllowShowing(QWidget* window, const QString& rightCode)
{
    if (HasRight(rightCode, RightFlag::View))
        return true;
    // hiding from inside the show event would leave the window half shown
    QMetaObject::invokeMethod(window, &QWidget::hide, Qt::QueuedConnection);
    kv::prompts().message(NoRightMessage(), kv::Prompts::Icon::Warning, QString(), window);
    return false;
}

} // namespace kv::core
