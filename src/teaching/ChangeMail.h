#pragma once

// The timetable change e-mail: the recorded changes of lessons (the log rows
// the editor and the delete wrote), the students of a changed lesson's
// group, and the sending of one message per student and change.

#include "core/SendEmail.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace kv::db {
class Transaction;
}
namespace kv::ui {
class Progress;
}

namespace kv::teaching {

// One logged change with the lesson's present values.
struct LessonChange {
    int logIsn = 0;
    QDateTime date;  // the log row's document date
    QString key;     // "J", "L", "D"
    int lessonIsn = 0;
    int programme = 0;
    QString programmeName;
    QString courseName;
    QString teacherName; // first name, a blank, surname
    QString roomName;
    double from = 0;
    double to = 0;
    int courseYear = 0;
    QString group;
};

// "Jauns", "Labots uz", "Dzēsts", or empty.
QString OperationText(const QString& key);

// Every log row of a lesson, newest first (deleted lessons included).
QList<LessonChange> ReadLessonChanges(kv::db::Transaction& tr);

// "Lekciju izmainas " and the institution's name.
QString ChangeMailSubject(const QString& orgName);
// One line: operation, " Datums:", " Stud.kurss:", " Pasniedzējs:", " Telpa:", " Laiks:".
QString ChangeMailBody(const LessonChange& change);

struct ChangeRecipient {
    QString name;    // first name, a blank, surname
    QString address; // as stored, trimmed
    bool valid = false;
};

// The students of the change's programme, course year and group who are not
// exmatriculated and have an e-mail address. An address counts as valid only
// when it is one plain "local@domain" address.
QList<ChangeRecipient> ChangeRecipients(kv::db::Transaction& tr, const LessonChange& change);
bool IsSingleMailAddress(const QString& address);

struct ChangeMail {
    QString to;
    QString recipientName;
    QString subject;
    QString body;
    bool addressValid = true;
};

// The messages for the marked changes, in their order: one per change and student.
QList<ChangeMail> ChangeMails(kv::db::Transaction& tr, const QList<LessonChange>& marked, const QString& orgName);

// Sends one message; answers what came of it.
using MailSender = std::function<kv::core::EmailResult(const ChangeMail& mail)>;

struct MailReport {
    int sent = 0;
    QStringList failed; // "address (name): why"
    bool cancelled = false;
    bool stoppedBySettings = false; // the mail settings are missing: nothing could go
};

// Sends each message; an invalid address is reported as failed without
// trying. When the sender says the settings are missing, the rest are not
// tried. Touches no window and no database: it may run on a worker thread.
MailReport SendChangeMails(const QList<ChangeMail>& mails, kv::ui::Progress& progress, const MailSender& send);

// The sender with the outgoing settings read before (network only).
MailSender PreparedSender(const kv::core::EmailSetup& setup);

// Sends on a worker thread of its own, which talks only to the mail server;
// the progress and the report come back by queued signals to the thread that
// started it (the window's), so the window stays responsive meanwhile.
// Destroying it cancels the rest and waits for the message being sent.
class ChangeMailSending : public QObject {
    Q_OBJECT
public:
    ChangeMailSending(QList<ChangeMail> mails, MailSender send, QObject* parent = nullptr);
    ~ChangeMailSending() override;
    void start();
    // Asks the sending to stop after the message being sent.
    void cancel();
    bool running() const { return m_running; }

Q_SIGNALS:
    void progressed(int done, int total, const QString& text);
    void finished(const kv::teaching::MailReport& report);

private:
    QList<ChangeMail> m_mails;
    MailSender m_send;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    QThread* m_thread = nullptr;
    bool m_running = false;
};

// The closing message of a sending.
QString MailReportText(const MailReport& report);

} // namespace kv::teaching
