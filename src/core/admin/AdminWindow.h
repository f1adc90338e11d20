#pragma once

#include <QString>
#include <QWidget>

namespace kv::core {

// The message a window shows to a user whose rights do not open it.
QString NoRightMessage();

// Base of the administrator's windows: each checks the view flag of its own
// right whenever it is shown, not only the menu that opens it, and turns a
// user without it away before any data is read.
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
