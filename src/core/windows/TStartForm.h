#pragma once

#include <QWidget>

class QLabel;

namespace kv::core {

// The splash window: borderless, on top, centred, showing the product's
// name. It has nothing the user acts on.
class TStartForm : public QWidget {
    Q_OBJECT
public:
    explicit TStartForm(QWidget* parent = nullptr);
    // A line under the name saying what start-up is doing ("" hides it).
    void setStatus(const QString& text);
    QString status() const;

private:
    QLabel* m_status = nullptr;
};

} // namespace kv::core
