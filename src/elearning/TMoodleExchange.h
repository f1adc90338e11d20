#pragma once

#include "elearning/Moodle.h"

#include <QWidget>

class QLineEdit;
class QListWidget;

namespace kv::elearning {

// "Datu apmaiņa ar Moodle Web sistēmu": the Moodle database account's user
// name and password (sealed in the settings row). The exchange does nothing.
// Saving (on "Datu apmaiņa" and "Aizvērt") writes only what the user changed,
// so a workstation that cannot read the password never overwrites it.
class TMoodleExchange : public QWidget {
    Q_OBJECT
public:
    explicit TMoodleExchange(QWidget* owner = nullptr);

    QLineEdit* userName() const { return edMoodleSQLUserName; }
    QLineEdit* password() const { return edMoodleSQLParole; }
    bool SaveMoodleCredentials();
    void btExchangeClick();
    void btCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edMoodleSQLUserName;
    QLineEdit* edMoodleSQLParole;
    void showStored();
    QListWidget* lstLog;
    bool m_read = false;
    MoodleCredentials m_shown; // as read: a save writes only what differs from it
};

} // namespace kv::elearning
