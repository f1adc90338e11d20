#pragma once

#include "core/WindowGuard.h"

#include <QString>
#include <QWidget>

namespace kv::core {

// Base of the windows that are not lists (settings, rights, backup, template
// choice): each checks the view flag of its own right whenever it is shown
// (AllowShowing), not only the menu that opens it, and turns a user without
// it away before any data is read. Lists use kv::ui::ListWindow.
class AdminWindow : public QWidget {
    Q_OBJECT
public:
    AdminWindow(const QString& rightCode, QWidget* owner);

    const QString& rightCode() const { return m_right; }
    // The session user's flag of this window's right.
    bool allowed(int flag) const;

protected:
    void showEvent(QShowEvent* event) override;
    // Runs on every showing that the rights allow.
    virtual void shown() {}

private:
    QString m_right;
};

} // namespace kv::core
