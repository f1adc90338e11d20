#pragma once

// The timetable change e-mail: the recorded changes of lessons (the log rows
// the editor and the delete wrote), the students of a changed lesson's
// group, and the sending of one message per student and change.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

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

// Sends one message; answers whether it went, and why not.
using MailSender = std::function<bool(const ChangeMail& mail, QString* why)>;

struct MailReport {
    int sent = 0;
    QStringList failed; // "address (name): why"
    bool cancelled = false;
    bool stoppedBySettings = false; // the mail settings are missing: nothing could go
};

// Sends each message; an invalid address is reported as failed without
// trying. When the sender says the settings are missing (`settingsMissing`),
// the rest are not tried.
MailReport SendChangeMails(const QList<ChangeMail>& mails, kv::ui::Progress& progress, const MailSender& send,
                           const std::function<bool(const QString& why)>& settingsMissing = {});

// The sender through the system's SendEmail: its messages are not shown but
// kept as the reason of a failure.
bool SendThroughSystem(const ChangeMail& mail, QString* why);
// Whether a reason SendThroughSystem gave means the mail settings are missing.
bool IsSettingsFailure(const QString& why);

// The closing message of a sending.
QString MailReportText(const MailReport& report);

} // namespace kv::teaching
