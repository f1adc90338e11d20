// The list generator of a college whose database is on a Firebird server,
// set up as the README says: scripts/server-setup run by the owner, the
// workstation users with the workstation role.
#include "ListGenFixture.h"

#include "core/Placeholders.h"
#include "core/ServerAccess.h"
#include "listgen/TKaltepMain.h"
#include "listgen/TSQLBrow.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "support/ProgramWait.h"
#include "support/QStringPrinting.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <unistd.h>

using namespace kv::listgen;
using kv::db::Query;

namespace {

class ListGenOnServer : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        onServer = true;
        DbTest::SetUp();
        if (IsSkipped())
            return;
        const QString tag = QString::number(::getpid());
        anna = QStringLiteral("KV_ANNA_") + tag;
        janis = QStringLiteral("KV_JANIS_") + tag;
        dictionaries = DictionaryDatabaseName(databasePath(), {});
    }
    void TearDown() override
    {
        KaltepDati::instance().close();
        if (!IsSkipped())
            for (const QString& user : made) {
                try {
                    exec(QStringLiteral("DROP USER %1").arg(user));
                } catch (const kv::db::DbError&) {
                    // not made: the test has failed already
                }
            }
        DbTest::TearDown();
    }

    // What scripts/server-setup runs for the user (a password typed at a
    // terminal twice), made here through the server.
    void makeUser(const QString& user)
    {
        exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2'").arg(user, password));
        made << user;
        exec(QStringLiteral("GRANT KOLVARA_DARBS TO %1").arg(user));
    }

    // scripts/server-setup DATABASE [USER], run by the owner with SYSDBA's
    // password in ISC_PASSWORD; the user's password is typed at a terminal.
    int serverSetup(const QString& user, QString& said)
    {
        said.clear();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_PASSWORD"), kv::test::testServerOptions().password);
        env.insert(QStringLiteral("KOLVARA"), kv::test::buildPath(QStringLiteral(KV_PROGRAM)));
        p.setProcessEnvironment(env);
        QStringList command = {kv::test::sourcePath(QStringLiteral("scripts/server-setup")), databasePath()};
        if (user.isEmpty()) {
            p.start(command[0], command.mid(1));
        } else {
            made << user;
            // a terminal of its own (script(1)), the password typed twice
            command << user;
            p.start(QStringLiteral("script"), {QStringLiteral("-qec"), command.join(u' '), QStringLiteral("/dev/null")});
            QByteArray shown;
            for (const QByteArray& prompt : {QByteArray(": "), QByteArray(" vēlreiz: ")})
                if (kv::test::WaitStarted(p) && kv::test::WaitForOutput(p, "Parole lietotājam " + user.toUtf8() + prompt, shown))
                    p.write((password + u'\n').toUtf8());
            said = QString::fromUtf8(shown);
        }
        if (!kv::test::WaitStarted(p) || !kv::test::WaitFinished(p))
            return -1;
        said += QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }

    kv::db::ConnectionOptions workstation(const QString& user) const
    {
        return {user, password, QString::fromLatin1(kv::db::kWorkstationRole)};
    }

    // The list generator's reading of its start dictionary, as the window
    // does it: the field tree of the students' questionnaire.
    static ::testing::AssertionResult readsTheDictionaries(kv::db::Connection& dict)
    {
        FieldDictionary d;
        QStringList errors;
        d.load(QStringLiteral("D_STUDENTS"), DatabaseReader(dict.defaultTransaction()),
               [&errors](const QString& m) { errors << m; });
        if (!errors.isEmpty())
            return ::testing::AssertionFailure() << errors.join(u'\n').toStdString();
        if (d.findNode(QStringLiteral("N_STUDENTS.UZVARDS")) < 0 || d.findNode(QStringLiteral("N_STUDPROGR.GNOS")) < 0)
            return ::testing::AssertionFailure() << "the surname or the programme's name is not in the tree";
        return ::testing::AssertionSuccess();
    }

    const QString password = QStringLiteral("Darbs-1");
    QString anna, janis, dictionaries;
    QStringList made;
};

} // namespace

// The owner's server-setup makes the dictionaries beside the database on the
// server and gives each workstation user it sets up the role there too; two
// workstations read them at once; a workstation user brings a change of
// their rows in, as beside a local file; a user given the role by hand later
// gets it there at the owner's next server-setup.
TEST_F(ListGenOnServer, ServerSetupMakesTheDictionariesForEveryWorkstationUser)
{
    QString said;
    ASSERT_EQ(serverSetup(anna, said), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Saraksta veidotāja vārdnīcas: ") + dictionaries)) << said.toStdString();
    ASSERT_EQ(serverSetup(janis, said), 0) << said.toStdString();

    kv::db::Connection atAnna, atJanis;
    OpenDictionaryDatabase(atAnna, dictionaries, workstation(anna));
    OpenDictionaryDatabase(atJanis, dictionaries, workstation(janis));
    EXPECT_TRUE(readsTheDictionaries(atAnna));
    EXPECT_TRUE(readsTheDictionaries(atJanis));
    const int rows = Query::scalar(atJanis.defaultTransaction(), QStringLiteral("SELECT COUNT(*) FROM D_STUDENTS")).toInt();
    atAnna.close();
    atJanis.close();

    // a newer program's rows, not yet in: the first workstation brings them in
    {
        kv::db::Connection owner;
        owner.open(dictionaries, connectionOptions());
        kv::db::UnitOfWork unit(owner);
        for (const auto& t : Query::select(unit.transaction(), QStringLiteral(
                 "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'D_'")).rows)
            Query::execute(unit.transaction(), QStringLiteral("DELETE FROM %1").arg(t[0].toString()));
        Query::execute(unit.transaction(), QStringLiteral("DELETE FROM KV_SCHEMA_VERSION WHERE NR = 2"));
        unit.commit();
    }
    OpenDictionaryDatabase(atJanis, dictionaries, workstation(janis));
    EXPECT_EQ(Query::scalar(atJanis.defaultTransaction(), QStringLiteral("SELECT COUNT(*) FROM D_STUDENTS")).toInt(), rows);
    OpenDictionaryDatabase(atAnna, dictionaries, workstation(anna));
    EXPECT_TRUE(readsTheDictionaries(atAnna));
    atAnna.close();
    atJanis.close();

    // the role given in the main database alone: the owner's next run of
    // server-setup gives it in the dictionaries
    const QString later = QStringLiteral("KV_LIGA_%1").arg(::getpid());
    makeUser(later);
    kv::db::Connection atLiga;
    try {
        OpenDictionaryDatabase(atLiga, dictionaries, workstation(later));
        ADD_FAILURE() << "read without the role in the dictionaries";
    } catch (const kv::db::DbError& e) {
        EXPECT_TRUE(kv::db::isPermissionError(e)) << e.serverText().toStdString();
    }
    ASSERT_EQ(serverSetup({}, said), 0) << said.toStdString();
    OpenDictionaryDatabase(atLiga, dictionaries, workstation(later));
    EXPECT_TRUE(readsTheDictionaries(atLiga));
}

// The role taken away from a user in the database is taken away in the
// dictionaries at the owner's next server-setup; the other users keep it.
TEST_F(ListGenOnServer, ARoleTakenAwayInTheDatabaseGoesInTheDictionaries)
{
    QString said;
    ASSERT_EQ(serverSetup(anna, said), 0) << said.toStdString();
    ASSERT_EQ(serverSetup(janis, said), 0) << said.toStdString();
    kv::db::Connection atAnna, atJanis;
    OpenDictionaryDatabase(atAnna, dictionaries, workstation(anna));
    ASSERT_TRUE(readsTheDictionaries(atAnna));
    atAnna.close();

    exec(QStringLiteral("REVOKE KOLVARA_DARBS FROM %1").arg(anna));
    ASSERT_EQ(serverSetup({}, said), 0) << said.toStdString();
    try {
        OpenDictionaryDatabase(atAnna, dictionaries, workstation(anna));
        ADD_FAILURE() << "read after the role was taken away in the database";
    } catch (const kv::db::DbError& e) {
        EXPECT_TRUE(kv::db::isPermissionError(e)) << e.serverText().toStdString();
    }
    OpenDictionaryDatabase(atJanis, dictionaries, workstation(janis));
    EXPECT_TRUE(readsTheDictionaries(atJanis));
}

// Before the owner has made them, a workstation user's list generator may
// not make the dictionaries on the server: the window says in Latvian who
// does, and nothing is made.
TEST_F(ListGenOnServer, AWorkstationIsToldThatTheOwnerMakesThem)
{
    makeUser(anna);
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({anna, password, QString::fromLatin1(kv::db::kWorkstationRole)}));
    {
        TKaltepMain w(nullptr, QStringLiteral("D_STUDENTS"), databasePath(), {}, QStringLiteral("Anketas dati"));
        w.show();
    }
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.messages.last().shown,
              QStringLiteral("Nevaru atvērt saraksta veidotāja datu bāzi !!!\n") + DictionaryByOwnerMessage);
    kv::db::Connection owner;
    EXPECT_THROW(owner.open(dictionaries, connectionOptions()), kv::db::DbError);
}

// A workstation user whom the dictionaries refuse (the role given in the
// database alone) is told who gives it; once the owner's server-setup has
// given it there, the next opening of the window reads them: nothing of the
// refused opening is kept.
TEST_F(ListGenOnServer, TheOpeningAfterARefusalStartsAnew)
{
    QString said;
    ASSERT_EQ(serverSetup({}, said), 0) << said.toStdString();
    makeUser(anna);
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({anna, password, QString::fromLatin1(kv::db::kWorkstationRole)}));
    // the fields the window shows
    auto open = [this] {
        prompts.messages.clear();
        TKaltepMain w(nullptr, QStringLiteral("D_STUDENTS"), databasePath(), {}, QStringLiteral("Anketas dati"));
        w.show();
        return w.findChild<QTreeWidget*>(QStringLiteral("trLauki"))->topLevelItemCount();
    };
    EXPECT_EQ(open(), 0);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.last().shown,
              QStringLiteral("Nevaru atvērt saraksta veidotāja datu bāzi !!!\n") + DictionaryByOwnerMessage);
    EXPECT_FALSE(KaltepDati::instance().DBF_D().isOpen());

    ASSERT_EQ(serverSetup({}, said), 0) << said.toStdString();
    EXPECT_GT(open(), 0);
    for (const auto& m : prompts.messages)
        ADD_FAILURE() << m.shown.toStdString() << "\n" << m.detail.toStdString();
}

// The workstation role taken away from a user in the database during her
// session, before her list generator opens: a run is refused as the login
// tells a missing role, and once the owner's server-setup has given it back,
// the next run lists the students, the window closed and opened anew in
// between: the connection opened without the role is not kept.
TEST_F(ListGenOnServer, ARunAfterTheRoleIsGivenBackListsTheStudentsAgain)
{
    committed([](kv::db::Transaction& tr) { kv::core::EnsurePlaceholderRows(tr); });
    insertRow(QStringLiteral("INSERT INTO N_STUDENTS (UZVARDS, VARDS) VALUES ('Ozols', 'Jānis') RETURNING ISN"));
    QString said;
    ASSERT_EQ(serverSetup(anna, said), 0) << said.toStdString();
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({anna, password, QString::fromLatin1(kv::db::kWorkstationRole)}));
    exec(QStringLiteral("REVOKE KOLVARA_DARBS FROM %1").arg(anna));

    TKaltepMain w(nullptr, QStringLiteral("D_STUDENTS"), databasePath(), {}, QStringLiteral("Anketas dati"));
    int browsed = -1;
    w.browse = [&browsed](TSQLBrow& b) {
        browsed = b.grid()->model() ? b.grid()->model()->rowCount() : -1;
        return false; // looked at, nothing printed
    };
    w.show();
    ASSERT_FALSE(w.dictionary().isEmpty()) << prompts.lastMessage().toStdString();
    w.toggleNode(QStringLiteral("N_STUDENTS.UZVARDS"));
    // the rows the browse window shows, and what was said meanwhile
    const auto run = [&] {
        browsed = -1;
        prompts.messages.clear();
        w.MakeAtskaite();
        return browsed;
    };
    EXPECT_EQ(run(), -1) << "the browse window was shown";
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].shown, kv::core::WorkstationRoleMissingMessage(databasePath()));
    EXPECT_TRUE(prompts.messages[0].detail.contains(QStringLiteral("no permission"))) << prompts.messages[0].detail.toStdString();

    ASSERT_EQ(serverSetup(anna, said), 0) << said.toStdString();
    w.hide();
    w.show();
    EXPECT_EQ(run(), 1);
    for (const auto& m : prompts.messages)
        ADD_FAILURE() << m.shown.toStdString() << "\n" << m.detail.toStdString();
}

// The workstation role taken away from a user in the database before her
// list generator opens: the example picker of a look-up is refused as the
// login tells a missing role. Once the owner has given the role back, the
// next click on the cell reads the values: no empty picker is left over the
// cell to take that click.
TEST_F(ListGenOnServer, ALookupRefusedForTheRoleReadsAnewOnTheNextClick)
{
    committed([](kv::db::Transaction& tr) { kv::core::EnsurePlaceholderRows(tr); });
    insertRow(QStringLiteral("INSERT INTO N_RAJONS (GNOS) VALUES ('Rīga') RETURNING ISN"));
    QString said;
    ASSERT_EQ(serverSetup(anna, said), 0) << said.toStdString();
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({anna, password, QString::fromLatin1(kv::db::kWorkstationRole)}));
    exec(QStringLiteral("REVOKE KOLVARA_DARBS FROM %1").arg(anna));

    TKaltepMain w(nullptr, QStringLiteral("D_STUDENTS"), databasePath(), {}, QStringLiteral("Anketas dati"));
    w.show();
    ASSERT_FALSE(w.dictionary().isEmpty()) << prompts.lastMessage().toStdString();
    w.toggleNode(QStringLiteral("N_STUDENTS.UZVARDS"));
    w.filter().rows = {kv::listgen::test::cond(w.dictionary(), QStringLiteral("N_RAJONS.GNOS"), QStringLiteral("Vienāds"), {}),
                       FilterRow{}};
    w.refreshFilterGrid();
    w.findChild<QTabWidget*>(QStringLiteral("IzvelesLappuses"))->setCurrentIndex(4);
    auto* grid = w.findChild<QTableWidget*>(QStringLiteral("FiltraTikls"));
    // the example cell clicked as the mouse clicks it: whatever stands over
    // the cell takes the click
    const auto click = [grid] {
        const QPoint at = grid->visualRect(grid->model()->index(0, 2)).center();
        QWidget* over = grid->viewport()->childAt(at);
        QWidget* target = over ? over : grid->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(grid->viewport(), at));
        QCoreApplication::processEvents();
        auto* picker = qobject_cast<QComboBox*>(grid->cellWidget(0, 2));
        return picker ? picker->findText(QStringLiteral("Rīga")) : -2;
    };
    prompts.messages.clear();
    EXPECT_LT(click(), 0);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].shown, kv::core::WorkstationRoleMissingMessage(databasePath()));

    exec(QStringLiteral("GRANT KOLVARA_DARBS TO %1").arg(anna));
    prompts.messages.clear();
    EXPECT_GE(click(), 0) << "the values were not read anew";
    for (const auto& m : prompts.messages)
        ADD_FAILURE() << m.shown.toStdString() << "\n" << m.detail.toStdString();
}
