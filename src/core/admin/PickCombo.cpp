#include "core/admin/PickCombo.h"

namespace kv::core {

void PickCombo::hidePopup()
{
    QComboBox::hidePopup();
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
