#include "core/admin/PickCombo.h"

#include <QAbstractItemView>

namespace kv::core {

void PickCombo::hidePopup()
{
    // Qt also calls this when the combo box is hidden (the window closing or
    // being torn down) with no list open: that is no pick and must not reach
    // the window's handlers.
    const bool listWasOpen = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (listWasOpen)
        Q_EMIT closedUp();
}

int PickCombo::key() const
{
    return currentIndex() < 0 ? 0 : currentData().toInt();
}

void PickCombo::setKey(int key)
{
    setCurrentIndex(findData(key));
}

} // namespace kv::core
