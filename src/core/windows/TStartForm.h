#pragma once

#include <QWidget>

namespace kv::core {

// The splash window: borderless, on top, centred, showing the product's
// name. It has nothing the user acts on.
class TStartForm : public QWidget {
    Q_OBJECT
public:
    explicit TStartForm(QWidget* parent = nullptr);
};

} // namespace kv::core
