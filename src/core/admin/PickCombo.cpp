#include "core/admin/PickCombo.h"

#include <QAbstractItemView>

namespace kv::core {

PickCombo::PickCombo(QWidget* parent)
    : QComboBox(parent)
{
    // a pick by mouse or Enter hides the list first and makes the item
    // current only after that: the close is told once the pick is in
    connect(this, &QComboBox::activated, this, &PickCombo::tellClosedUp);
}

void PickCombo::hidePopup()
{
    // Qt also calls this when the combo box is hidden (the window closing or
    // being torn down) with no list open: that is no pick and must not reach
    // the window's handlers.
    QAbstractItemView* list = view();
    const bool listWasOpen = list && list->isVisible();
    const bool pickMayFollow = listWasOpen && list->currentIndex().isValid() && list->currentIndex().row() != currentIndex();
    QComboBox::hidePopup();
    if (!listWasOpen)
        return;
    m_closePending = true;
    if (pickMayFollow) // told by the pick, or after it when the list was left without one
        QMetaObject::invokeMethod(this, &PickCombo::tellClosedUp, Qt::QueuedConnection);
    else
        tellClosedUp();
}

void PickCombo::tellClosedUp()
{
    if (!m_closePending)
        return;
    m_closePending = false;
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
