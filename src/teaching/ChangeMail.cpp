/*
 * Turns recorded lesson changes into one e-mail per change and student, and sends them on a worker
 * thread. ReadLessonChanges and ChangeMails need a database transaction and yield plain value
 * lists, so the later sending touches no database. ChangeMailSending hands copies of the messages
 * and the sender to the worker, which runs SendChangeMails. The two threads share a cancel flag,
 * and a report that the starting side reads once the thread's finished signal has come.
 * MailReportText puts that report into words.
 */
#include "teaching/ChangeMail.h"

#include "core/ui/Progress.h"
#include "platform/db/Query.h"
#include "platform/mail/MailMessage.h"
#include "teaching/LessonTime.h"

#include <QThread>

namespace kv::teaching {

namespace {

// Progress of a worker thread: each step goes to the receiver's thread by a
// queued call; cancelling is a flag the worker reads.
class QueuedProgress : public kv::ui::Progress {
public:
    QueuedProgress(ChangeMailSending* receiver, std::shared_ptr<std::atomic<bool>> cancelled)
        : m_receiver(receiver)
        , m_cancelled(std::move(cancelled))
    {
    }
    void start(int total) override { m_total = total; }
    bool step(const QString& text) override
    {
        // Both counts are copied into the queued call, because the worker may already have moved
        // on to a later message when the receiver's thread runs it.
        const int done = ++m_done, total = m_total;
        // the receiver outlives the worker (its destructor waits); a call still
        // queued when it goes is dropped with it
        ChangeMailSending* to = m_receiver;
        QMetaObject::invokeMethod(m_receiver, [to, done, total, text] { Q_EMIT to->progressed(done, total, text); },
                                  Qt::QueuedConnection);
        // False makes SendChangeMails stop before the message just announced.
        return !m_cancelled->load();
    }

private:
    ChangeMailSending* m_receiver;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    // Plain integers suffice: only the thread that runs the sending touches the two counters,
    // while the cancel flag is shared and therefore atomic.
    int m_total = 0;
    int m_done = 0;
};

} // namespace

QString OperationText(const QString& key)
{
    if (key == QLatin1String("J"))
        return QStringLiteral("Jauns");
    if (key == QLatin1String("L"))
        return QStringLiteral("Labots uz");
    if (key == QLatin1String("D"))
        return QStringLiteral("Dzēsts");
    return {};
}

QList<LessonChange> ReadLessonChanges(kv::db::Transaction& tr)
{
    // The inner join drops log rows whose lesson row no longer exists. The left joins keep a
    // change whose programme, course, teacher or room is not found, with that name empty. The ISN
    // puts rows with the same DATUMS in a fixed order, newest first.
    const kv::db::RowSet rs = kv::db::Query::select(tr, QStringLiteral(
        "SELECT O.ISN AS LOG_ISN, O.DATUMS, O.TAUSTINS, S.ISN, S.ISSTUDPROGR, P.GNOS AS STUDPROGR, K.GNOS AS STUDKURSS, "
        "T.VARDS, T.UZVARDS, R.GNOS AS TELPA, S.LAIKS_NO, S.LAIKS_LIDZ, S.KURSS, S.GRUPA "
        "FROM O_OPERACIJAS O JOIN O_STUNDAS S ON S.ISN = O.ISN_BAZE "
        "LEFT JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR "
        "LEFT JOIN N_STUDKURSS K ON K.ISN = S.ISSTUDKURSS "
        "LEFT JOIN N_PASNIEDZEJS T ON T.ISN = S.ISPASNIEDZEJS "
        "LEFT JOIN N_TELPA R ON R.ISN = S.ISTELPA "
        "WHERE O.BAZE = 'O_STUNDAS' ORDER BY O.DATUMS DESCENDING, O.ISN DESCENDING"));
    QList<LessonChange> out;
    for (int i = 0; i < rs.size(); ++i) {
        auto v = [&](const char* c) { return rs.value(i, QString::fromLatin1(c)); };
        LessonChange c;
        c.logIsn = v("LOG_ISN").toInt();
        c.date = v("DATUMS").toDateTime();
        c.key = v("TAUSTINS").toString();
        c.lessonIsn = v("ISN").toInt();
        c.programme = v("ISSTUDPROGR").toInt();
        c.programmeName = v("STUDPROGR").toString();
        c.courseName = v("STUDKURSS").toString();
        c.teacherName = v("VARDS").toString() + u' ' + v("UZVARDS").toString();
        c.roomName = v("TELPA").toString();
        c.from = v("LAIKS_NO").toDouble();
        c.to = v("LAIKS_LIDZ").toDouble();
        c.courseYear = v("KURSS").toInt();
        c.group = v("GRUPA").toString();
        out << c;
    }
    return out;
}

QString ChangeMailSubject(const QString& orgName)
{
    return QStringLiteral("Lekciju izmainas ") + orgName;
}

QString ChangeMailBody(const LessonChange& c)
{
    // An unknown key gives an empty operation, so the line then starts with " Datums:". A known
    // one reads like "Jauns Datums:05.10.2026 Stud.kurss:…". The lesson values are the present
    // ones, so two log rows of one lesson differ only in operation and date.
    return OperationText(c.key) + QStringLiteral(" Datums:") + c.date.date().toString(QStringLiteral("dd.MM.yyyy"))
        + QStringLiteral(" Stud.kurss:") + c.courseName + QStringLiteral(" Pasniedzējs:") + c.teacherName
        + QStringLiteral(" Telpa:") + c.roomName + QStringLiteral(" Laiks:") + ChangeTimeText(c.from, c.to);
}

bool IsSingleMailAddress(const QString& address)
{
    const QString a = address.trimmed();
    if (a.isEmpty() || a.contains(u',') || a.contains(u';') || a.contains(u'\n') || a.contains(u'\r')
        || a.contains(u' ') || a.contains(u'<'))
        return false;
    return kv::mail::normalizeEmail(a).has_value();
}

QList<ChangeRecipient> ChangeRecipients(kv::db::Transaction& tr, const LessonChange& c)
{
    // A blank EKSMATRIK_NR counts like a NULL one: the student is still enrolled. Students without
    // an address are left out here, whereas those with a malformed one stay in the list, marked
    // invalid, so that the report can name them.
    const kv::db::RowSet rs = kv::db::Query::select(tr, QStringLiteral(
        "SELECT VARDS, UZVARDS, E_MAIL FROM N_STUDENTS WHERE ISSTUDPROGR = :P AND KURSS = :K AND GRUPA = :G "
        "AND (EKSMATRIK_NR IS NULL OR TRIM(EKSMATRIK_NR) = '') AND E_MAIL IS NOT NULL AND TRIM(E_MAIL) <> '' "
        "ORDER BY UZVARDS, VARDS, ISN"),
        {{QStringLiteral("P"), c.programme}, {QStringLiteral("K"), c.courseYear}, {QStringLiteral("G"), c.group}});
    QList<ChangeRecipient> out;
    for (int i = 0; i < rs.size(); ++i) {
        ChangeRecipient r;
        r.name = rs.value(i, QStringLiteral("VARDS")).toString() + u' ' + rs.value(i, QStringLiteral("UZVARDS")).toString();
        r.address = rs.value(i, QStringLiteral("E_MAIL")).toString().trimmed();
        r.valid = IsSingleMailAddress(r.address);
        out << r;
    }
    return out;
}

QList<ChangeMail> ChangeMails(kv::db::Transaction& tr, const QList<LessonChange>& marked, const QString& orgName)
{
    QList<ChangeMail> out;
    for (const LessonChange& c : marked) {
        // The body depends on the change alone and is built once for all its recipients. A student
        // affected by two marked changes gets two messages.
        const QString body = ChangeMailBody(c);
        for (const ChangeRecipient& r : ChangeRecipients(tr, c))
            out << ChangeMail{r.address, r.name, ChangeMailSubject(orgName), body, r.valid};
    }
    return out;
}

MailReport SendChangeMails(const QList<ChangeMail>& mails, kv::ui::Progress& progress, const MailSender& send)
{
    MailReport report;
    progress.start(int(mails.size()));
    for (const ChangeMail& m : mails) {
        // The step comes before the sending, so a cancel during one message takes effect at the
        // next. If it arrives during the last message, the loop simply ends and the report does
        // not say cancelled.
        if (!progress.step(m.recipientName + QStringLiteral(" <") + m.to + u'>')) {
            report.cancelled = true;
            break;
        }
        const QString who = m.to + QStringLiteral(" (") + m.recipientName + u')';
        if (!m.addressValid) {
            report.failed << who + QStringLiteral(": nederīga e-pasta adrese");
            continue;
        }
        const kv::core::EmailResult result = send(m);
        if (result.sent()) {
            ++report.sent;
            continue;
        }
        // Missing settings would fail every later message in the same way, so the loop ends with
        // one line that names no recipient.
        if (result.settingsMissing) {
            report.stoppedBySettings = true;
            report.failed << result.message;
            break;
        }
        report.failed << who + QStringLiteral(": ") + result.message;
    }
    return report;
}

MailSender PreparedSender(const kv::core::EmailSetup& setup)
{
    // The setup is captured by copy, so the sender stays usable on the worker after the caller's
    // own setup is gone.
    return [setup](const ChangeMail& m) {
        return kv::core::SendPreparedEmail(setup, QString(), m.body, m.to, m.subject);
    };
}

ChangeMailSending::ChangeMailSending(QList<ChangeMail> mails, MailSender send, QObject* parent)
    : QObject(parent)
    , m_mails(std::move(mails))
    , m_send(std::move(send))
    , m_cancelled(std::make_shared<std::atomic<bool>>(false))
{
}

ChangeMailSending::~ChangeMailSending()
{
    // The pointer is null before a start and after a finished run. The flag must be set before the
    // wait, or the wait would last until the remaining messages were sent too.
    if (m_thread) {
        m_cancelled->store(true);
        m_thread->wait();
        delete m_thread;
    }
}

void ChangeMailSending::start()
{
    // A second start during a run does nothing; a second thread would overwrite the pointer that
    // the destructor waits on.
    if (m_running || m_thread)
        return;
    m_running = true;
    auto report = std::make_shared<MailReport>();
    auto progress = std::make_shared<QueuedProgress>(this, m_cancelled);
    // the worker sees only its own copies: the messages and the prepared sender
    m_thread = QThread::create([mails = m_mails, send = m_send, progress, report] {
        // An exception that left the thread's function would end the whole program, so its text
        // goes into the report instead.
        try {
            *report = SendChangeMails(mails, *progress, send);
        } catch (const std::exception& e) {
            report->failed << QString::fromLocal8Bit(e.what());
        }
    });
    // the report comes back on this object's thread once the worker is done
    connect(m_thread, &QThread::finished, this, [this, report] {
        // The state is cleared before the signal goes out, so a slot connected to it already sees
        // running() as false.
        m_thread->deleteLater();
        m_thread = nullptr;
        m_running = false;
        Q_EMIT finished(*report);
    });
    // Started only after the connection is made, so even a run that ends at once is noticed.
    m_thread->start();
}

void ChangeMailSending::cancel()
{
    // Returns at once without waiting; the finished signal still follows with the report of what
    // was sent so far.
    m_cancelled->store(true);
}

QString MailReportText(const MailReport& r)
{
    QString text;
    // The success text needs both no failure and no cancel. With 3 sent and 1 failed the other
    // form gives "Nosūtīti e-pasti: 3.", then "Neizdevās nosūtīt (1):" and the failed line.
    // Missing settings also land there, since they add a line to the failed list.
    if (r.failed.isEmpty() && !r.cancelled)
        return QStringLiteral("Informācija studentiem nosūtīta !!!\nNosūtīti e-pasti: %1.").arg(r.sent);
    text = QStringLiteral("Nosūtīti e-pasti: %1.").arg(r.sent);
    if (r.cancelled)
        text += QStringLiteral("\nSūtīšana pārtraukta.");
    if (!r.failed.isEmpty())
        text += QStringLiteral("\nNeizdevās nosūtīt (%1):\n").arg(r.failed.size()) + r.failed.join(u'\n');
    return text;
}

} // namespace kv::teaching
