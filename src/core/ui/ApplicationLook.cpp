#include "core/ui/ApplicationLook.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

namespace kv::ui {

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
}

} // namespace kv::ui
