#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;

namespace kv::elearning {

// "Datu apmaiņa ar Moodle Web sistēmu": the Moodle database account's user
// name and password (sealed in the settings row). The exchange does nothing.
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
    QListWidget* lstLog;
    bool m_read = false;
};

} // namespace kv::elearning
