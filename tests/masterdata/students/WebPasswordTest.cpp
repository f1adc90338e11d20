/*
 * Checks what happens to a student's web password from the editor field to the database column,
 * the mail, the change log and the prompts. The tests put a student in the database, commit, and
 * edit WWW_PASWORD through the same editing record, save and announcement steps, joined by one
 * StudentSaveState. They then compare the stored hash with what the local SMTP server received and
 * with the messages and log lines left behind. The mail settings have to be in place before a save
 * that is expected to send something.
 */
#include "masterdata/students/StudentFixture.h"
#include "support/MimeReader.h"

#include "core/Passwords.h"
#include "masterdata/students/StudentCard.h"
#include "platform/settings/Settings.h"
#include "support/SmtpTestServer.h"

#include <QRegularExpression>

using namespace kv::masterdata;
using kv::test::SmtpTestServer;
using kv::ui::RecordEditing;

namespace {

// The decoded subject and body of a simple (single-part) message.
struct Mail {
    QString subject;
    QString body;
};

// The content is read as UTF-8 whatever charset the message declares, so the Latvian text compares
// correctly only if it was sent as UTF-8.
Mail read(const SmtpTestServer::Mail& m)
{
    const kv::test::MimePart message = kv::test::parseMime(m.data);
    return {message.decodedHeader("Subject"), QString::fromUtf8(message.content())};
}

class WebPasswordTest : public kv::test::StudentDbTest {
protected:
    void useServer(SmtpTestServer& server)
    {
        // the test server is a relay on this host without TLS
        ASSERT_TRUE(kv::settings::saveMailSecurity({{}, true}));
        // There is no WHERE, so each row of N_ISI gets the test server's host and the same sender.
        exec("UPDATE N_ISI SET HOST_OUT=:H, USER_NAME_MAIL='kolvara', USER_MAIL='kolvara@koledza.lv'",
             {{"H", server.host()}});
        commit();
    }
    // Opens the student, lets `change` edit the record, saves and announces.
    bool saveStudent(int id, const std::function<void(kv::core::Record&)>& change)
    {
        // A new state for each call keeps one save's outcome out of the next. The spec,
        // StudentOpened and AnnounceStudentSaved must all get this same object, since it is what
        // links the opened record to the announcement.
        auto state = std::make_shared<StudentSaveState>();
        RecordEditing e(StudentEditorSpec(state));
        // A negative id opens a copy of that student, as the copy test below does with -id.
        if (!e.open(id))
            return false;
        StudentOpened(e, *state);
        change(e.record());
        // A failed save returns before the announcement, so a test that gets false knows that the
        // announcing step never ran.
        if (!e.save().ok)
            return false;
        AnnounceStudentSaved(*state, nullptr);
        return true;
    }
    QString stored(int id) { return scalar("SELECT WWW_PASWORD FROM N_STUDENTS WHERE ISN=:K", {{"K", id}}).toString(); }
    QStringList changeLines()
    {
        QStringList out;
        // Other operations on N_STUDENTS are logged too, so only lines ending in the password
        // change note are kept.
        for (const QString& l : logRows("N_STUDENTS"))
            if (l.endsWith("|Web paroles maiņa"))
                out << l;
        return out;
    }
};

TEST_F(WebPasswordTest, ButtonGivesARandomSixDigitCodeOnlyWhenTheFieldIsEmpty)
{
    const auto a = NewWebPassword({});
    ASSERT_TRUE(a.has_value());
    // The first digit is never zero, so the code lies between 100000 and 999999 and keeps its six
    // digits even if it is handled as a number.
    EXPECT_TRUE(QRegularExpression("^[1-9][0-9]{5}$").match(*a).hasMatch());
    // Anything in the field blocks the button, be it one typed character or a stored hash.
    EXPECT_FALSE(NewWebPassword(QStringLiteral("x")).has_value());
    EXPECT_FALSE(NewWebPassword(kv::core::HashPassword("123456", {})).has_value());
}

TEST_F(WebPasswordTest, FirstPasswordIsMailedInTheBodyAfterTheSaveAndStoredAsMd5)
{
    SmtpTestServer server;
    useServer(server);
    const int id = addStudent("Līga", "Ēce", {{"E_MAIL", "liga@example.lv"}});
    commit();
    ASSERT_TRUE(saveStudent(id, [](kv::core::Record& r) { r["WWW_PASWORD"] = QStringLiteral("482913"); }));
    EXPECT_EQ(stored(id), kv::core::HashPassword("482913", {}));
    // With an empty salt nothing follows the colon, so the stored value ends in it.
    EXPECT_TRUE(stored(id).endsWith(u':'));
    ASSERT_EQ(server.mails().size(), 1);
    EXPECT_EQ(server.mails()[0].to, QStringList{"liga@example.lv"});
    const Mail m = read(server.mails()[0]);
    EXPECT_EQ(m.subject, QStringLiteral("Paroles maiņa E-Autorizācijai Koledža"));
    EXPECT_FALSE(m.subject.contains("482913"));
    EXPECT_TRUE(m.body.contains(QStringLiteral("Jūsu parole nomainīta uz : 482913"))) << m.body.toStdString();
    // a first password is neither logged as a change nor announced
    EXPECT_TRUE(changeLines().isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(WebPasswordTest, StatesOfAStoredPassword)
{
    SmtpTestServer server;
    useServer(server);
    const QString oldHash = kv::core::HashPassword("111111", {});
    struct Case {
        const char* name;
        QString typed;          // what the field holds at the save
        QString storedAfter;    // expected column value ("" for NULL)
        int mails;
        bool changeLogged;
    };
    const QList<Case> cases = {
        {"untouched", oldHash, oldHash, 0, false},
        {"new password", "222222", kv::core::HashPassword("222222", {}), 1, true},
        // a typed password is hashed (and mailed) even when it holds a ":";
        // only a value shaped like a stored hash is kept as it is
        {"typed with a colon is hashed", "abc:def", kv::core::HashPassword("abc:def", {}), 1, true},
        {"a stored hash with a salt is kept", kv::core::HashPassword("999999", "ab"),
         kv::core::HashPassword("999999", "ab"), 0, true},
        {"cleared", QString(), QString(), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own student who starts with the hash of 111111, so no case depends on
        // what an earlier one stored.
        const int id = addStudent("Ints", "Kalns", {{"E_MAIL", "ints@example.lv"}, {"WWW_PASWORD", oldHash}});
        commit();
        // The server is shared by all cases and its mails pile up, so only the difference is
        // compared: the second case adds one mail, the fourth none.
        const int mailsBefore = server.mails().size();
        prompts.messages.clear();
        // Without this the change lines of earlier cases would be counted again, and a case
        // expecting one line would find more.
        exec("DELETE FROM O_OPERACIJAS");
        ASSERT_TRUE(saveStudent(id, [&](kv::core::Record& r) {
            // An empty value is put in as a null variant, so the cleared case tests a NULL column
            // and not an empty password.
            r["WWW_PASWORD"] = c.typed.isEmpty() ? QVariant() : QVariant(c.typed);
        }));
        EXPECT_EQ(stored(id), c.storedAfter);
        EXPECT_EQ(server.mails().size() - mailsBefore, c.mails);
        EXPECT_EQ(changeLines().size(), c.changeLogged ? 1 : 0);
        EXPECT_EQ(prompts.lastMessage(), c.changeLogged ? PasswordChangedMessage : QString());
        // the change note never holds a password
        for (const QString& l : logRows("N_STUDENTS")) {
            EXPECT_FALSE(l.contains("111111") || l.contains("222222") || l.contains(oldHash));
        }
    }
}

TEST_F(WebPasswordTest, AFailedOrImpossibleMailIsReportedAndTheHashKept)
{
    SmtpTestServer::Options refusing;
    // The server takes the connection but refuses the message, so the failure comes during
    // sending, after the row has been saved.
    refusing.refuseMessage = true;
    SmtpTestServer server(refusing);
    useServer(server);
    const int withMail = addStudent("Ada", "Ola", {{"E_MAIL", "ada@example.lv"}});
    const int without = addStudent("Bo", "Ola");
    commit();

    ASSERT_TRUE(saveStudent(withMail, [](kv::core::Record& r) { r["WWW_PASWORD"] = QStringLiteral("333333"); }));
    EXPECT_EQ(stored(withMail), kv::core::HashPassword("333333", {}));
    // At least two prompts are needed: the first carries the sending error, the last says that the
    // password was saved but not mailed.
    ASSERT_GE(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QStringLiteral("Neizdevās nosūtīt. Kļūda: ")));
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Parole ir saglabāta, bet e-pasts ar paroli studentam netika nosūtīts !!!"));

    prompts.messages.clear();
    // The first save has already connected, so the count is taken here; an equal count afterwards
    // shows that no sending was even tried without an address.
    const int connections = server.connections();
    ASSERT_TRUE(saveStudent(without, [](kv::core::Record& r) { r["WWW_PASWORD"] = QStringLiteral("444444"); }));
    EXPECT_EQ(stored(without), kv::core::HashPassword("444444", {}));
    EXPECT_EQ(server.connections(), connections);
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Studentam nav e-pasta adreses, jaunā parole viņam netika nosūtīta !!!"));
}

TEST_F(WebPasswordTest, NoMailWhenTheRowIsNotSaved)
{
    SmtpTestServer server;
    useServer(server);
    const int id = addStudent("Ada", "Ola", {{"E_MAIL", "ada@example.lv"}});
    commit();
    // The steps of saveStudent are written out here because the row has to vanish between the edit
    // and the save.
    auto state = std::make_shared<StudentSaveState>();
    RecordEditing e(StudentEditorSpec(state));
    ASSERT_TRUE(e.open(id));
    StudentOpened(e, *state);
    e.record()["WWW_PASWORD"] = QStringLiteral("555555");
    // another user deletes the student meanwhile: the update finds no row
    exec("DELETE FROM N_STUDENTS WHERE ISN=:K", {{"K", id}});
    commit();
    EXPECT_FALSE(e.save().ok);
    EXPECT_EQ(server.connections(), 0);
    // The record still holds the plain 555555 and not its hash, so the user can save again without
    // retyping it.
    EXPECT_EQ(e.record().value("WWW_PASWORD").toString(), "555555") << "the user's input stays";
}

TEST_F(WebPasswordTest, CopyCarriesNoPasswordAndSavingItWritesNoChangeLine)
{
    const int id = addStudent("Ada", "Ola", {{"WWW_PASWORD", kv::core::HashPassword("123456", {})}});
    commit();
    ASSERT_TRUE(saveStudent(-id, [](kv::core::Record&) {}));
    EXPECT_TRUE(changeLines().isEmpty());
    // The source student still has a hash, so the one row counted is the copy; had the source lost
    // its password too, the count would be 2.
    EXPECT_EQ(count("N_STUDENTS", "WWW_PASWORD IS NULL AND ISN<>1"), 1);
}

} // namespace
