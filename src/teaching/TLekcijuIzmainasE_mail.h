#pragma once

#include "teaching/ChangeMail.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kv::teaching {

// "Lekciju izmaiņu sūtīšana uz e-mail": the recorded changes of lessons; the
// marked ones go by e-mail to the students of each lesson's group. Sending
// needs the timetable's edit right; the messages go out on a worker thread
// while the window stays usable (its progress under the list, "Pārtraukt"
// stops after the message being sent), and the end says how many went out
// and which did not.
class TLekcijuIzmainasE_mail : public QDialog {
    Q_OBJECT
public:
    explicit TLekcijuIzmainasE_mail(QWidget* parent = nullptr);

    // Reads the list again (each showing does).
    void reload();
    // "Sūtīt e-mail": starts the sending and returns at once.
    void send();
    // Whether messages are being sent.
    bool sending() const;
    const QList<LessonChange>& changes() const { return m_changes; }

    QTableWidget* grdIzmainas = nullptr;
    QPushButton* btSend = nullptr;
    QPushButton* btClose = nullptr;
    QProgressBar* prgSutisana = nullptr;
    QLabel* shStatuss = nullptr;
    QPushButton* btPartraukt = nullptr;

Q_SIGNALS:
    // A sending ended (its report has been shown).
    void sendingFinished(const QString& reportText);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<LessonChange> m_changes;
    ChangeMailSending* m_sending = nullptr;
    void sent(const MailReport& report);
};

} // namespace kv::teaching
