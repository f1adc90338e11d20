#include "teaching/ChangeMail.h"

#include "core/SendEmail.h"
#include "core/ui/Progress.h"
#include "platform/db/Query.h"
#include "platform/mail/MailMessage.h"
#include "platform/prompts/Prompts.h"
#include "teaching/LessonTime.h"

namespace kv::teaching {

namespace {

// Keeps what SendEmail would show, so that it becomes the reason in the report.
class KeptPrompts : public kv::Prompts {
public:
    QStringList said;
    void message(const QString& text, Icon, const QString&, QWidget*) override { said << text; }
    void failure(const QString& text, const QString& detail, QWidget*) override
    {
        said << (detail.isEmpty() ? text : text + u' ' + detail);
    }
    Answer ask(const QString&, Buttons, const QString&, Icon, QWidget*, Answer) override { return Answer::No; }
    QString openFile(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    QStringList openFiles(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    QString folder(const QString&, const QString&, QWidget*) override { return {}; }
};

const QString kSettingsHint = QStringLiteral("(Sistēmas iestādīšanā)");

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
        const QString body = ChangeMailBody(c);
        for (const ChangeRecipient& r : ChangeRecipients(tr, c))
            out << ChangeMail{r.address, r.name, ChangeMailSubject(orgName), body, r.valid};
    }
    return out;
}

MailReport SendChangeMails(const QList<ChangeMail>& mails, kv::ui::Progress& progress, const MailSender& send,
                           const std::function<bool(const QString& why)>& settingsMissing)
{
    MailReport report;
    progress.start(int(mails.size()));
    for (const ChangeMail& m : mails) {
        if (!progress.step(m.recipientName + QStringLiteral(" <") + m.to + u'>')) {
            report.cancelled = true;
            break;
        }
        const QString who = m.to + QStringLiteral(" (") + m.recipientName + u')';
        if (!m.addressValid) {
            report.failed << who + QStringLiteral(": nederīga e-pasta adrese");
            continue;
        }
        QString why;
        if (send(m, &why)) {
            ++report.sent;
            continue;
        }
        if (settingsMissing && settingsMissing(why)) {
            report.stoppedBySettings = true;
            report.failed << why;
            break;
        }
        report.failed << who + QStringLiteral(": ") + why;
    }
    return report;
}

bool SendThroughSystem(const ChangeMail& mail, QString* why)
{
    KeptPrompts kept;
    kv::Prompts* shown = &kv::prompts();
    kv::setPrompts(&kept);
    int result = kv::core::EmailOtherError;
    try {
        result = kv::core::SendEmail(QString(), mail.body, mail.to, mail.subject);
    } catch (const std::exception& e) {
        kept.said << QString::fromLocal8Bit(e.what());
    }
    kv::setPrompts(shown);
    if (result == kv::core::EmailSent)
        return true;
    if (why)
        *why = kept.said.join(u' ');
    return false;
}

bool IsSettingsFailure(const QString& why)
{
    return why.contains(kSettingsHint);
}

QString MailReportText(const MailReport& r)
{
    QString text;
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
