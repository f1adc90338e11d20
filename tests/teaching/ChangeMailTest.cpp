/*
 * Checks the path from a saved, edited or deleted lesson to the e-mails that tell a group's
 * students about it. The tests save lessons through the editor on a fixed day, read the recorded
 * changes back from the database, turn them into messages and send them to an SMTP server that the
 * test itself runs. What arrives there, or what the report says about failures, is then compared
 * with exact texts. Two tests drive the window instead of the functions, because it sends on its
 * own thread and signals the end. The mail settings have to be in the database before a sender is
 * prepared or the window starts sending.
 */
#include "TimetableFixture.h"
#include "support/MimeReader.h"
#include "support/SmtpTestServer.h"
#include "teaching/ChangeMail.h"
#include "teaching/TLekcijuIzmainasE_mail.h"
#include "core/Rights.h"
#include "core/admin/TSistemasIestatijumi.h"
#include "core/ui/Progress.h"
#include "platform/db/Query.h"
#include "platform/clock/Clock.h"
#include "platform/settings/Settings.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

using namespace kv::teaching;

namespace {
QDate d(int y, int m, int day) { return QDate(y, m, day); }
}

// Gives the tests one programme, course, teacher and room, and a lesson built from them that is
// filled in but not yet saved. Tests save it through saveOn() and work on with the key that
// returns.
class ChangeMailTest : public kv::test::TimetableTest {
protected:
    int itp = 0, lesson = 0;
    Lesson l;
    void SetUp() override
    {
        // The base class goes first: the add… helpers below write to what it prepares.
        TimetableTest::SetUp();
        itp = addProgramme("ITP", "Informācijas tehnoloģijas");
        l.programme = itp;
        l.courseYear = 1;
        l.group = "A";
        l.studyCourse = addCourse(itp, "Datu bāzes");
        l.teacher = addTeacher("Jānis", "Ozols");
        l.room = addRoom("101", "101");
        l.date = d(2024, 3, 14);
        l.from = 10.15;
        l.to = 11.50;
    }
    // The editor's save on a fixed day.
    int saveOn(const QDate& day, Lesson x, const Lesson& original = {})
    {
        // The day of the save matters to the expected texts: the body of an edited lesson shows
        // this day as its date, so the real clock would make them differ from run to run.
        kv::clock::setFixed(QDateTime(day, QTime(9, 0)));
        // The default `original` is an empty Lesson, and opening the editor on its isn saves a new
        // lesson. To edit an existing one, pass the lesson as it was loaded, since its isn selects
        // the record.
        kv::ui::RecordEditing editor(LessonEditorSpec([x] { return x; }));
        editor.open(original.isn);
        const LessonSave r = saveLesson(editor, x, {true, true, true});
        kv::clock::reset();
        return r.key;
    }
    void groupOfThree()
    {
        // Only Anna and Pēteris can be written to, so one change gives two messages. Ilze belongs
        // to the group but has no address; the last three have one and must still be left out, for
        // being exmatriculated, in another year or in another group.
        addStudent(itp, 1, "A", "Anna", "Bērziņa", "anna@example.lv");
        addStudent(itp, 1, "A", "Pēteris", "Kalns", "peteris@example.lv");
        addStudent(itp, 1, "A", "Ilze", "Zariņa", QVariant());
        addStudent(itp, 1, "A", "Aivars", "Egle", "aivars@example.lv", "E-17"); // exmatriculated
        addStudent(itp, 2, "A", "Otrs", "Kurss", "otrs@example.lv");
        addStudent(itp, 1, "B", "Cita", "Grupa", "cita@example.lv");
    }
    // The window shows the one change saved, its row chosen to send.
    static void showTheOneChange(TLekcijuIzmainasE_mail& w)
    {
        w.show();
        // A failed ASSERT leaves only this helper, not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop there too.
        ASSERT_EQ(w.grdIzmainas->rowCount(), 1);
        w.grdIzmainas->selectRow(0);
    }
    void mailSettings(const QString& host)
    {
        exec("UPDATE N_ISI SET HOST_OUT = :H, USER_NAME_MAIL = 'kolvara', USER_MAIL = 'kolvara@example.lv'", {{"H", host}});
        // the test listener speaks clear text on this host: allowed as a local relay
        ASSERT_TRUE(kv::settings::saveMailSecurity({{}, true}));
    }
    // The settings are read at each call, so a sender made after the host is cleared has none,
    // while one made earlier would keep what it read.
    static MailSender sender() { return PreparedSender(kv::core::ReadEmailSetup(tr())); }
};

TEST_F(ChangeMailTest, ChangesListedNewestFirstWithTheBodyOfTheExample)
{
    const int key = saveOn(d(2024, 3, 11), l);
    // Loaded again because `l` never receives the key of the saved record. The untouched copy
    // `read` then serves as the original for the edit.
    Lesson moved = *LoadLesson(tr(), key);
    const Lesson read = moved;
    moved.from = 10.15; // unchanged time, another date
    moved.date = d(2024, 3, 15);
    saveOn(d(2024, 3, 12), moved, read);

    const QList<LessonChange> changes = ReadLessonChanges(tr());
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].key, "L");
    EXPECT_EQ(OperationText(changes[0].key), "Labots uz");
    EXPECT_EQ(changes[1].key, "J");
    EXPECT_EQ(changes[0].programmeName, "Informācijas tehnoloģijas");
    // The date is the day of the edit, 12.03.2024, although the lesson itself moved to 15.03.2024.
    EXPECT_EQ(ChangeMailBody(changes[0]),
              "Labots uz Datums:12.03.2024 Stud.kurss:Datu bāzes Pasniedzējs:Jānis Ozols Telpa:101 Laiks:10.15-11.50");
    EXPECT_EQ(ChangeMailSubject("Koledža"), "Lekciju izmainas Koledža");

    // a deleted lesson is still listed, with the lesson's own date
    ASSERT_TRUE(committed([&](kv::db::Transaction& t) { return DeleteLesson(t, key); }));
    const QList<LessonChange> after = ReadLessonChanges(tr());
    ASSERT_EQ(after.size(), 3);
    // Found by its key, so the test does not depend on where the deletion stands in the list.
    const auto del = std::find_if(after.begin(), after.end(), [](const LessonChange& c) { return c.key == "D"; });
    ASSERT_NE(del, after.end());
    EXPECT_TRUE(ChangeMailBody(*del).startsWith("Dzēsts Datums:15.03.2024 "));
    // 8.30 has a leading blank: eleven characters
    LessonChange early = after[0];
    // Any change would do here, as both times are overwritten and only the end of the body is
    // compared. 10.05 also shows that the zero in the minutes is kept.
    early.from = 8.30;
    early.to = 10.05;
    EXPECT_TRUE(ChangeMailBody(early).endsWith(" Laiks: 8.30-10.05"));
}

TEST_F(ChangeMailTest, RecipientsAreTheGroupsStudentsWithAnAddressNotExmatriculated)
{
    groupOfThree();
    addStudent(itp, 1, "A", "Viltus", "Adrese", "a@example.lv,b@example.lv");
    addStudent(itp, 1, "A", "Rindas", "Pārnesums", "c@example.lv\r\nBcc: d@example.lv");
    saveOn(d(2024, 3, 11), l);
    const QList<ChangeRecipient> r = ChangeRecipients(tr(), ReadLessonChanges(tr()).first());
    QStringList who;
    for (const ChangeRecipient& x : r)
        who << x.address + (x.valid ? "" : " (nederīga)");
    // Invalid addresses are returned with a mark, not dropped, so that the report can name them.
    // The order follows the surnames (Adrese, Bērziņa, Kalns, Pārnesums), not the order in which
    // the students were added.
    EXPECT_EQ(who, QStringList({"a@example.lv,b@example.lv (nederīga)", "anna@example.lv", "peteris@example.lv",
                                "c@example.lv\r\nBcc: d@example.lv (nederīga)"}));
    EXPECT_TRUE(IsSingleMailAddress(" anna@example.lv "));
    EXPECT_FALSE(IsSingleMailAddress("Anna <anna@example.lv>"));
}

TEST_F(ChangeMailTest, TwoMarkedChangesToAGroupOfThreeSendFourMessages)
{
    kv::test::SmtpTestServer server;
    mailSettings(server.host());
    groupOfThree();
    const int key = saveOn(d(2024, 3, 11), l);
    ASSERT_TRUE(committed([&](kv::db::Transaction& t) { return DeleteLesson(t, key); }));
    const QList<ChangeMail> mails = ChangeMails(tr(), ReadLessonChanges(tr()), "Koledža");
    // Two changes, the saving and the deletion, times two students with an address.
    ASSERT_EQ(mails.size(), 4);
    kv::ui::NullProgress progress;
    const MailReport report = SendChangeMails(mails, progress, sender());
    EXPECT_EQ(report.sent, 4);
    EXPECT_TRUE(report.failed.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty()); // nothing shown while sending
    EXPECT_EQ(MailReportText(report), "Informācija studentiem nosūtīta !!!\nNosūtīti e-pasti: 4.");

    const auto received = server.mails();
    ASSERT_EQ(received.size(), 4);
    QStringList to;
    for (const auto& m : received)
        to << m.to.join(",");
    // The messages go change by change, newest first, and by surname within a change.
    EXPECT_EQ(to, QStringList({"anna@example.lv", "peteris@example.lv", "anna@example.lv", "peteris@example.lv"}));
    // The first message is about the deletion, which carries the lesson's own date, 14.03.2024,
    // and not the day it was saved, 11.03.2024.
    const kv::test::MimePart first = kv::test::parseMime(received[0].data);
    EXPECT_EQ(first.decodedHeader("Subject"), "Lekciju izmainas Koledža");
    EXPECT_EQ(QString::fromUtf8(first.content()).trimmed(),
              "Dzēsts Datums:14.03.2024 Stud.kurss:Datu bāzes Pasniedzējs:Jānis Ozols Telpa:101 Laiks:10.15-11.50");
}

TEST_F(ChangeMailTest, ARefusedOrImpossibleSendIsReportedNotCalledSuccess)
{
    kv::test::SmtpTestServer::Options o;
    o.refusedRecipients = {"peteris@example.lv"};
    kv::test::SmtpTestServer server(o);
    mailSettings(server.host());
    groupOfThree();
    addStudent(itp, 1, "A", "Viltus", "Adrese", "a@example.lv,b@example.lv");
    saveOn(d(2024, 3, 11), l);
    const QList<ChangeMail> mails = ChangeMails(tr(), ReadLessonChanges(tr()), "Koledža");
    // The invalid address gets an entry too: one sent and two failed below add up to these three.
    ASSERT_EQ(mails.size(), 3);
    kv::ui::NullProgress progress;
    const MailReport report = SendChangeMails(mails, progress, sender());
    EXPECT_EQ(report.sent, 1);
    ASSERT_EQ(report.failed.size(), 2);
    EXPECT_TRUE(report.failed[0].startsWith("a@example.lv,b@example.lv (Viltus Adrese): nederīga e-pasta adrese"));
    EXPECT_TRUE(report.failed[1].startsWith("peteris@example.lv (Pēteris Kalns): Neizdevās nosūtīt."));
    const QString text = MailReportText(report);
    EXPECT_FALSE(text.contains("nosūtīta !!!"));
    EXPECT_TRUE(text.startsWith("Nosūtīti e-pasti: 1.\nNeizdevās nosūtīt (2):\n"));
    EXPECT_EQ(server.mails().size(), 1);

    // without mail settings the first failure stops the rest
    exec("UPDATE N_ISI SET HOST_OUT = NULL");
    const MailReport none = SendChangeMails(mails, progress, sender());
    EXPECT_EQ(none.sent, 0);
    EXPECT_TRUE(none.stoppedBySettings);
    // Anna's message is the one that meets the missing host. Pēteris's is then not tried, or there
    // would be three failures.
    ASSERT_EQ(none.failed.size(), 2); // the invalid address, then the settings
    EXPECT_TRUE(none.failed[1].startsWith("Nav ievadīts HOST vārds !!!"));
    EXPECT_EQ(server.mails().size(), 1);
}

// The messages go out on a worker thread: the window's thread is free while
// the server is slow, the sending can be stopped, and the report comes at
// the end, after the progress has gone.
TEST_F(ChangeMailTest, TheWindowSendsOffItsThreadAndReportsAtTheEnd)
{
    kv::test::SmtpTestServer::Options stalling;
    stalling.stallOn = "DATA";
    // Held by pointer so that the test can destroy the server in the middle of a message.
    auto server = std::make_unique<kv::test::SmtpTestServer>(stalling);
    mailSettings(server->host());
    groupOfThree();
    saveOn(d(2024, 3, 11), l);

    TLekcijuIzmainasE_mail w;
    ASSERT_NO_FATAL_FAILURE(showTheOneChange(w));
    QSignalSpy finished(&w, &TLekcijuIzmainasE_mail::sendingFinished);
    w.send();
    // back at once, with the first message still on its way
    EXPECT_TRUE(w.sending());
    EXPECT_FALSE(w.btSend->isEnabled());
    EXPECT_TRUE(w.btPartraukt->isVisible());
    EXPECT_TRUE(prompts.messages.isEmpty());

    // the window's thread keeps turning while the server has stopped answering
    int ticks = 0;
    bool stalled = false;
    QTimer timer;
    timer.setInterval(20);
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // The handler can run again after the server is gone, hence the null check. More than five
        // ticks of 20 ms show that the event loop kept running.
        if (server && server->commands().contains("DATA") && ticks > 5) {
            stalled = true;
            // The stop is asked for before the server goes. The other way round, the worker could
            // start on Pēteris's message after the first one failed, and the report would count
            // two failures.
            w.btPartraukt->click(); // stop after this message
            server.reset();         // the stalled message fails
            loop.quit();
        }
    });
    timer.start();
    // Ends the loop after a minute if the stall never comes; `stalled` is then still false and the
    // test fails instead of hanging.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    timer.stop();
    ASSERT_TRUE(stalled);
    EXPECT_TRUE(w.sending() || finished.size() == 1);
    // wait() sees only a signal that comes after the call, so one that has already arrived is
    // looked for first.
    ASSERT_TRUE(finished.size() == 1 || finished.wait(60000));
    EXPECT_FALSE(w.sending());
    EXPECT_FALSE(w.btPartraukt->isVisible());
    EXPECT_TRUE(w.btSend->isEnabled());
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString report = prompts.lastMessage();
    EXPECT_TRUE(report.startsWith("Nosūtīti e-pasti: 0.\nSūtīšana pārtraukta.\nNeizdevās nosūtīt (1):\nanna@example.lv"))
        << report.toStdString();
    EXPECT_EQ(finished.first().first().toString(), report);

    // a second sending goes through whole
    kv::test::SmtpTestServer good;
    mailSettings(good.host());
    prompts.messages.clear();
    w.grdIzmainas->selectRow(0);
    w.send();
    ASSERT_TRUE(finished.wait(60000));
    // One change for Anna and Pēteris: the earlier stop does not carry over into this sending.
    EXPECT_EQ(good.mails().size(), 2);
    EXPECT_EQ(prompts.lastMessage(), "Informācija studentiem nosūtīta !!!\nNosūtīti e-pasti: 2.");

    // no mail settings: said before anything starts
    exec("UPDATE N_ISI SET HOST_OUT = NULL");
    prompts.messages.clear();
    w.send();
    // The message is already there when send() returns, so there is no signal to wait for.
    EXPECT_FALSE(w.sending());
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts HOST vārds !!!\n(Sistēmas iestādīšanā)");
}

// The institution's name entered in the settings is in the subject of the
// next change e-mail at once, not only after the next login.
TEST_F(ChangeMailTest, TheSubjectCarriesTheNameSavedInTheSettingsAtOnce)
{
    kv::test::SmtpTestServer server;
    mailSettings(server.host());
    // The name is emptied both in the database and in memory, so the one in the subject can only
    // come from the settings window below.
    exec("UPDATE N_ISI SET ORGNOS = NULL");
    kv::core::MainFormDati().OrgName.clear(); // as the login found it
    groupOfThree();
    saveOn(d(2024, 3, 11), l);

    kv::core::TSistemasIestatijumi settings;
    settings.show();
    settings.findChild<QLineEdit*>("ORGNOS")->setText("Rīgas Tehnikas koledža");
    settings.findChild<QPushButton*>("btSave")->click();
    ASSERT_EQ(scalar("SELECT ORGNOS FROM N_ISI").toString(), "Rīgas Tehnikas koledža");

    TLekcijuIzmainasE_mail w;
    ASSERT_NO_FATAL_FAILURE(showTheOneChange(w));
    QSignalSpy finished(&w, &TLekcijuIzmainasE_mail::sendingFinished);
    w.send();
    ASSERT_TRUE(finished.size() == 1 || finished.wait(60000));
    const auto received = server.mails();
    ASSERT_EQ(received.size(), 2);
    for (const auto& m : received)
        EXPECT_EQ(kv::test::parseMime(m.data).decodedHeader("Subject"), "Lekciju izmainas Rīgas Tehnikas koledža");
}
