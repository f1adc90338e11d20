#pragma once

#include <QComboBox>

namespace kv::core {

// A drop-down that tells when its open pick list closes, whether or not the
// user picked another item. A pick has landed when closedUp is emitted:
// key() is the picked item's.
class PickCombo : public QComboBox {
    Q_OBJECT
public:
    explicit PickCombo(QWidget* parent = nullptr);
    void hidePopup() override;
    int key() const;
    void setKey(int key);
Q_SIGNALS:
    void closedUp();

private:
    void tellClosedUp();
    bool m_closePending = false;
};

} // namespace kv::core
