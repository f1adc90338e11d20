#pragma once

#include <QComboBox>

namespace kv::core {

// A drop-down that tells when its open pick list closes, whether or not the
// user picked another item.
class PickCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
    int key() const;
    void setKey(int key);
Q_SIGNALS:
    void closedUp();
};

} // namespace kv::core
