// The program itself, ended by its desktop session while windows are still
// open or hidden: what "Beigt darbu" writes of their settings is written
// then too. The program runs on a display of the test's own (Xvfb) and is
// worked there as a person works it: each button, menu item, page, field and
// column border found by its name in the program's accessibility tree, as a
// screen reader finds it, and each step waited for on the event it brings.
#include "core/ProgramRun.h"
#include "support/A11yTree.h"
#include "support/FileBytes.h"
#include "support/HeldSettingsLock.h"
#include "support/QStringPrinting.h"

#include <QDeadlineTimer>
#include <QHeaderView>
#include <QSettings>
#include <QTableWidget>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <utility>

#include "app/ProgramOnDisplay.h" // last: the X11 headers' names would shadow others'

namespace {

// What one run of the program is given: a folder, a home (the clerk's own
// for an ordinary user), a display and an accessibility bus of the test's own.
struct ProgramPlace {
    explicit ProgramPlace(bool clerk)
        : home(dir.isValid() ? kv::test::makeProgramHome(dir, clerk) : QString())
        , a11y(dir.path())
    {
    }
    ::testing::AssertionResult ready() const
    {
        if (home.isEmpty())
            return ::testing::AssertionFailure() << "no folder and home of the test's own";
        if (!x.isOpen())
            return ::testing::AssertionFailure() << "no display of the test's own (Xvfb, libX11, libXtst)";
        if (!a11y.isOpen())
            return ::testing::AssertionFailure() << "no accessibility bus of the test's own (dbus-daemon)";
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir dir;
    QString home;
    kv::test::XDisplay x;
    kv::test::A11yTree a11y;
};

enum class End {
    Signal,      // SIGTERM, as a logout sends it
    DisplayGone, // the X server ends under the program
    EndWork,     // "Beigt darbu"
};

// Logs in as ADMIN (the first start's own database), types a heading in the
// list generator "No anketas datiem" and closes it with "Aizvērt", opens the
// student list and widens its column "Vārds" by a hundred pixels. `found`,
// given, gets the program's accessibility tree.
void workInTheProgram(kv::test::XDisplay& x, kv::test::A11yTree& a11y, QProcess& program,
                      kv::test::A11yNode* found = nullptr)
{
    const kv::test::A11yNode app = a11y.waitForProgram(program.processId());
    if (found)
        *found = app;
    ASSERT_FALSE(app.isNull()) << "the program's accessibility tree never came: "
                               << program.readAllStandardError().toStdString();
    // the window's object in the tree, once the window is shown
    const auto shown = [&](const QString& title) {
        if (x.waitForWindow(title, &program).isEmpty())
            return kv::test::A11yNode{};
        return a11y.window(app, title);
    };
    // a click in the middle of what the tree names
    const auto click = [&](const kv::test::A11yNode& n) {
        const QRect at = a11y.extents(n);
        if (at.isEmpty())
            return false;
        x.click(at.center());
        return true;
    };
    const QString loginTitle = QStringLiteral("Paroles ievads");
    const kv::test::A11yNode login = shown(loginTitle);
    ASSERT_FALSE(login.isNull()) << "no login: " << program.readAllStandardError().toStdString();
    ASSERT_TRUE(click(a11y.find(login, QStringLiteral("push button"), QStringLiteral("OK")))) << "no \"OK\"";
    const QString mainTitle = QStringLiteral("Kolvara - A ver.");
    const kv::test::A11yNode main = shown(mainTitle);
    ASSERT_FALSE(main.isNull()) << "no main window: " << program.readAllStandardError().toStdString();

    // "Atskaites" → "Brīvās formas atskaites" → "No anketas datiem"
    const kv::test::A11yNode reports = a11y.find(main, QStringLiteral("menu item"), QStringLiteral("Atskaites"));
    QList<Window> before = x.shownWindows();
    ASSERT_TRUE(click(reports)) << "no menu \"Atskaites\"";
    ASSERT_TRUE(x.waitForAnotherWindow(before, &program)) << "the menu \"Atskaites\" did not open";
    const kv::test::A11yNode freeForm = a11y.findInMenu(reports, QStringLiteral("Brīvās formas atskaites"));
    before = x.shownWindows();
    ASSERT_TRUE(click(freeForm)) << "no \"Brīvās formas atskaites\"";
    ASSERT_TRUE(x.waitForAnotherWindow(before, &program)) << "its menu did not open";
    ASSERT_TRUE(click(a11y.findInMenu(freeForm, QStringLiteral("No anketas datiem")))) << "no \"No anketas datiem\"";
    const QString listGenerator = QStringLiteral("Brīvās formas atskaites - Anketas dati");
    const kv::test::A11yNode lists = shown(listGenerator);
    ASSERT_FALSE(lists.isNull()) << "no list generator";
    ASSERT_TRUE(click(a11y.find(lists, QStringLiteral("page tab"), QStringLiteral("Brīvo atskaišu iestādīšana"))))
        << "no page \"Brīvo atskaišu iestādīšana\"";
    ASSERT_TRUE(x.taken(listGenerator, &program));
    const kv::test::A11yNode heading = a11y.besideLabel(lists, QStringLiteral("Atskaites virsraksts"));
    ASSERT_TRUE(click(heading)) << "no field beside \"Atskaites virsraksts\"";
    x.type(QStringLiteral("Saraksts"));
    ASSERT_TRUE(x.taken(listGenerator, &program));
    ASSERT_EQ(a11y.text(heading).toStdString(), "Saraksts");
    ASSERT_TRUE(click(a11y.find(lists, QStringLiteral("push button"), QStringLiteral("Aizvērt")))) << "no \"Aizvērt\"";
    ASSERT_TRUE(x.waitHidden(listGenerator, &program)) << "the list generator was not closed";

    ASSERT_TRUE(click(a11y.find(main, QStringLiteral("push button"), QStringLiteral("Studenti"))))
        << "no tool button \"Studenti\"";
    const QString studentList = QStringLiteral("Studentu saraksts");
    const kv::test::A11yNode students = shown(studentList);
    ASSERT_FALSE(students.isNull()) << "no student list";
    // the border at the right of the column "Vārds", in the column headers
    const kv::test::A11yNode name = a11y.find(students, QStringLiteral("column header"), QStringLiteral("Vārds"));
    const QRect title = a11y.extents(name);
    ASSERT_FALSE(title.isEmpty()) << "no column \"Vārds\"";
    const QPoint border(title.right(), title.center().y());
    x.drag(border, border + QPoint(100, 0));
    // the widening taken in before the end comes
    ASSERT_TRUE(x.taken(studentList, &program));
    ASSERT_GE(a11y.extents(name).width(), title.width() + 90) << "the column was not widened";
}

// "Beigt darbu" in the main window, then each box the end shows once its
// windows are gone answered; `answered` gets how many.
::testing::AssertionResult endWorkAnswering(kv::test::XDisplay& x, kv::test::A11yTree& a11y,
                                            const kv::test::A11yNode& app, QProcess& program, int& answered)
{
    const QString mainTitle = QStringLiteral("Kolvara - A ver.");
    QList<Window> seen = x.shownWindows();
    const QRect endWork = a11y.extents(
        a11y.find(a11y.window(app, mainTitle), QStringLiteral("push button"), QStringLiteral("Beigt darbu")));
    if (endWork.isEmpty())
        return ::testing::AssertionFailure() << "no tool button \"Beigt darbu\"";
    x.click(endWork.center());
    if (!x.waitHidden(mainTitle, &program))
        return ::testing::AssertionFailure() << "the windows did not close: " << program.readAllStandardError().toStdString();
    answered = 0;
    while (x.waitForAnotherWindow(seen, &program)) {
        seen = x.shownWindows();
        if (x.isShown(mainTitle) || !x.taken(QStringLiteral("Kolvara"), &program))
            continue;
        x.press(XK_Return);
        ++answered;
    }
    return ::testing::AssertionSuccess();
}

// Whether the student list's column "Vārds", widened by workInTheProgram(),
// is kept so in the settings file `kolvaraFile`.
::testing::AssertionResult widenedColumnKept(const QString& kolvaraFile)
{
    const QSettings kolvara(kolvaraFile, QSettings::IniFormat);
    const QString layout = kolvara.value(QStringLiteral("GridSetup/TStudentuKlasif.grdSaraksts")).toString();
    const qsizetype bar = layout.indexOf(u'|');
    if (bar <= 0)
        return ::testing::AssertionFailure() << "no layout of the student list";
    QTableWidget grid(0, layout.left(bar).toInt());
    if (!grid.horizontalHeader()->restoreState(QByteArray::fromBase64(layout.mid(bar + 1).toLatin1())))
        return ::testing::AssertionFailure() << "the student list's layout is not one";
    if (grid.horizontalHeader()->sectionSize(1) <= 150)
        return ::testing::AssertionFailure() << "the widened column's width is not kept";
    return ::testing::AssertionSuccess();
}

} // namespace

// SIGTERM, and the display gone, with the list generator closed with
// "Aizvērt" (hidden, its heading typed) and the student list open (a column
// widened): the heading is in KALTEP.ini and the column's width in
// Kolvara.ini afterwards, as after "Beigt darbu". As the test's own user
// and as an ordinary one.
TEST(SessionEndProgram, TheSessionsEndKeepsTheWindowsSettings)
{
    for (const End end : {End::Signal, End::DisplayGone}) {
        for (const bool clerk : kv::test::programUsers()) {
            SCOPED_TRACE(end == End::Signal ? "SIGTERM" : "the display gone");
            SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
            ProgramPlace place(clerk);
            ASSERT_TRUE(place.ready());

            kv::test::ProgramOnDisplay run(place.x, place.dir, clerk, place.a11y.environment());
            ASSERT_TRUE(run.started());
            QProcess& program = run.process();
            workInTheProgram(place.x, place.a11y, program);
            if (HasFatalFailure())
                return;
            if (end == End::Signal)
                ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
            else
                place.x.end();
            ASSERT_TRUE(kv::test::WaitFinished(program)) << "the program did not end";
            const QString said = QString::fromUtf8(program.readAllStandardError());
            ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();

            const QString config = place.home + QStringLiteral("/.config/ORVELIN/");
            const QSettings kaltep(config + QStringLiteral("KALTEP.ini"), QSettings::IniFormat);
            EXPECT_EQ(kaltep.value(QStringLiteral("Virsraksts1")).toString().toStdString(), "Saraksts") << said.toStdString();
            EXPECT_TRUE(widenedColumnKept(config + QStringLiteral("Kolvara.ini"))) << said.toStdString();
        }
    }
}

namespace {

// How the program is ended while another Kolvara of the user's holds its
// settings.
enum class HeldEnd {
    Logout,                 // the desktop's session manager ends the session
    EndWork,                // "Beigt darbu"
    SignalWhileSaving,      // SIGTERM while a save of the day waits for the lock
    LogoutWhileSaving,      // the session manager ends the session while a save of the day waits
    DisplayGoneWhileSaving, // the display goes while a save of the day waits
};

// The end comes while a save of the day waits for the lock.
bool whileSaving(HeldEnd end)
{
    return end == HeldEnd::SignalWhileSaving || end == HeldEnd::LogoutWhileSaving || end == HeldEnd::DisplayGoneWhileSaving;
}

// The desktop's session manager takes part.
bool withSessionManager(HeldEnd end)
{
    return end == HeldEnd::Logout || end == HeldEnd::LogoutWhileSaving;
}

class SettingsHeldAtTheEnd : public ::testing::TestWithParam<HeldEnd> {};

const QString kWaitTitle = QStringLiteral("Iestatījumu saglabāšana");

std::string endName(const ::testing::TestParamInfo<HeldEnd>& end)
{
    switch (end.param) {
    case HeldEnd::Logout: return "Logout";
    case HeldEnd::EndWork: return "EndWork";
    case HeldEnd::SignalWhileSaving: return "SignalWhileSaving";
    case HeldEnd::LogoutWhileSaving: return "LogoutWhileSaving";
    case HeldEnd::DisplayGoneWhileSaving: return "DisplayGoneWhileSaving";
    }
    return {};
}

} // namespace

// The program is worked in as above, and then another Kolvara of the user's
// holds the writers' lock of both its settings files (one stopped while it
// writes them), and would let go by itself only long after the few seconds
// the end waits (kHeldPastTheEndsWait). The program is
// ended: by the desktop's session manager (xsm, ending the session as at the
// system's shutdown), by "Beigt darbu" (what it left is told in a box at the
// end, answered), or while a save of the day waits for the lock (the student
// list closed with "Aizvērt": the wait is told in a box that names the file,
// and the program's windows answer meanwhile) by an end signal, by the
// session manager's end or by its display gone. Each time the program ends
// while the other still holds the lock, both files as they stood, and the
// standard error says so of each. As the test's own user and as an ordinary
// one.
TEST_P(SettingsHeldAtTheEnd, TheProgramEndsWhileAnotherKolvaraHoldsItsSettings)
{
    const HeldEnd end = GetParam();
    for (const bool clerk : kv::test::programUsers()) {
        SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
        ProgramPlace place(clerk);
        ASSERT_TRUE(place.ready());
        kv::test::ProgramOnDisplay::Environment environment = place.a11y.environment();
        std::optional<kv::test::SessionManagerOnDisplay> desktop;
        if (withSessionManager(end)) {
            desktop.emplace(place.x, place.dir, clerk);
            ASSERT_TRUE(desktop->started()) << "no session manager (xsm, iceauth): " << desktop->said().toStdString();
            environment += desktop->environment();
        }

        kv::test::ProgramOnDisplay run(place.x, place.dir, clerk, environment);
        ASSERT_TRUE(run.started());
        QProcess& program = run.process();
        kv::test::A11yNode app;
        workInTheProgram(place.x, place.a11y, program, &app);
        if (HasFatalFailure())
            return;

        const QString config = place.home + QStringLiteral("/.config/ORVELIN/");
        const QString kolvaraFile = config + QStringLiteral("Kolvara.ini");
        const QString kaltepFile = config + QStringLiteral("KALTEP.ini");
        std::function<void(QProcess&)> asTheProgramsUser;
        if (clerk)
            asTheProgramsUser = [&place](QProcess& p) { kv::test::actAsProgramUser(p, place.dir); };
        kv::test::HeldSettingsLock kolvaraHeld(kolvaraFile, kv::test::kHeldPastTheEndsWait, asTheProgramsUser);
        kv::test::HeldSettingsLock kaltepHeld(kaltepFile, kv::test::kHeldPastTheEndsWait, asTheProgramsUser);
        ASSERT_TRUE(kolvaraHeld.taken() && kaltepHeld.taken());
        const QByteArray kolvaraBefore = kv::test::fileBytes(kolvaraFile);
        const QByteArray kaltepBefore = kv::test::fileBytes(kaltepFile);

        const QString mainTitle = QStringLiteral("Kolvara - A ver.");
        const auto click = [&](const kv::test::A11yNode& n) {
            const QRect at = place.a11y.extents(n);
            if (at.isEmpty())
                return false;
            place.x.click(at.center());
            return true;
        };
        int answered = 0;
        if (whileSaving(end)) {
            const kv::test::A11yNode students = place.a11y.window(app, QStringLiteral("Studentu saraksts"));
            ASSERT_TRUE(click(place.a11y.find(students, QStringLiteral("push button"), QStringLiteral("Aizvērt"))))
                << "no \"Aizvērt\" in the student list";
            ASSERT_FALSE(place.x.waitForWindow(kWaitTitle, &program).isEmpty())
                << "the save's wait for the lock is told nothing: " << program.readAllStandardError().toStdString();
            EXPECT_TRUE(place.x.taken(kWaitTitle, &program)) << "the program does not answer while the save waits";
            EXPECT_TRUE(place.x.taken(mainTitle, &program)) << "the main window does not answer while the save waits";
            const kv::test::A11yNode told = place.a11y.find(place.a11y.window(app, kWaitTitle), QStringLiteral("label"),
                                                      QStringLiteral("Iestatījumu fails"));
            EXPECT_TRUE(place.a11y.name(told).contains(kolvaraFile)) << place.a11y.name(told).toStdString();
        }
        switch (end) {
        case HeldEnd::Logout:
        case HeldEnd::LogoutWhileSaving:
            ASSERT_TRUE(desktop->end());
            break;
        case HeldEnd::DisplayGoneWhileSaving:
            place.x.end();
            break;
        case HeldEnd::SignalWhileSaving:
            ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
            break;
        case HeldEnd::EndWork:
            ASSERT_TRUE(endWorkAnswering(place.x, place.a11y, app, program, answered));
            break;
        }
        const bool ended = kv::test::WaitFinished(program);
        const QString said = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(kolvaraHeld.holds() && kaltepHeld.holds()) << "the other Kolvara let go first";
        ASSERT_TRUE(ended) << "the program did not end: " << said.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(kv::test::fileBytes(kolvaraFile), kolvaraBefore);
        EXPECT_EQ(kv::test::fileBytes(kaltepFile), kaltepBefore);
        for (const QString& file : {kolvaraFile, kaltepFile})
            EXPECT_TRUE(said.contains(kv::test::kNotKeptAtTheEnd.arg(file))) << said.toStdString();
        if (end == HeldEnd::EndWork) {
            EXPECT_GT(answered, 0) << "what the end left as it stood is not told in a box";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, SettingsHeldAtTheEnd,
                         ::testing::Values(HeldEnd::Logout, HeldEnd::EndWork, HeldEnd::SignalWhileSaving,
                                           HeldEnd::LogoutWhileSaving, HeldEnd::DisplayGoneWhileSaving),
                         endName);

// The desktop's session manager saves the session as it stands (a checkpoint,
// as xsm's SIGUSR1 asks it) while another Kolvara of the user's holds the
// writers' lock of both settings files: the program waits for it no longer
// than an end does and says of what it left that it was not saved when the
// session asked, never that the program ends. It goes on: its windows
// answer, and once the other has let go, "Beigt darbu" keeps the column it
// left unsaved then. As the test's own user and as an ordinary one.
TEST(ProgramEnds, ACheckpointWithTheSettingsHeldIsToldAsOneTheProgramGoesOnFrom)
{
    for (const bool clerk : kv::test::programUsers()) {
        SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
        ProgramPlace place(clerk);
        ASSERT_TRUE(place.ready());
        kv::test::SessionManagerOnDisplay desktop(place.x, place.dir, clerk);
        ASSERT_TRUE(desktop.started()) << "no session manager (xsm, iceauth): " << desktop.said().toStdString();
        kv::test::ProgramOnDisplay run(place.x, place.dir, clerk, place.a11y.environment() + desktop.environment());
        ASSERT_TRUE(run.started());
        QProcess& program = run.process();
        kv::test::A11yNode app;
        workInTheProgram(place.x, place.a11y, program, &app);
        if (HasFatalFailure())
            return;

        const QString config = place.home + QStringLiteral("/.config/ORVELIN/");
        const QString kolvaraFile = config + QStringLiteral("Kolvara.ini");
        std::function<void(QProcess&)> asTheProgramsUser;
        if (clerk)
            asTheProgramsUser = [&place](QProcess& p) { kv::test::actAsProgramUser(p, place.dir); };
        kv::test::HeldSettingsLock kolvaraHeld(kolvaraFile, kv::test::kHeldPastTheEndsWait, asTheProgramsUser);
        kv::test::HeldSettingsLock kaltepHeld(config + QStringLiteral("KALTEP.ini"), kv::test::kHeldPastTheEndsWait,
                                              asTheProgramsUser);
        ASSERT_TRUE(kolvaraHeld.taken() && kaltepHeld.taken());

        ASSERT_TRUE(desktop.checkpoint());
        // what the program says of the column it could not save then
        const QString leftNow = QStringLiteral("Kolvara: Iestatījumi failā %1 netika saglabāti").arg(kolvaraFile);
        QString said;
        const QDeadlineTimer bound(kv::test::kProgramWaitMs);
        while (!said.contains(leftNow) && program.state() == QProcess::Running && !bound.hasExpired()) {
            program.waitForReadyRead(100);
            said += QString::fromUtf8(program.readAllStandardError());
        }
        ASSERT_TRUE(said.contains(leftNow)) << "the column left unsaved is not told: " << said.toStdString();
        EXPECT_TRUE(kolvaraHeld.holds()) << "the other Kolvara let go first";
        EXPECT_FALSE(said.contains(QStringLiteral("programma beidz darbu"))) << said.toStdString();
        const QString mainTitle = QStringLiteral("Kolvara - A ver.");
        ASSERT_TRUE(place.x.taken(mainTitle, &program)) << "the program does not go on: " << said.toStdString();

        kolvaraHeld.letGo();
        kaltepHeld.letGo();
        int answered = 0;
        ASSERT_TRUE(endWorkAnswering(place.x, place.a11y, app, program, answered));
        const bool ended = kv::test::WaitFinished(program);
        said += QString::fromUtf8(program.readAllStandardError());
        ASSERT_TRUE(ended) << "the program did not end: " << said.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("programma beidz darbu"))) << said.toStdString();
        EXPECT_TRUE(widenedColumnKept(kolvaraFile)) << said.toStdString();
    }
}


// The program's files may grow no more (a file-size limit set on the
// running program, as `prlimit --fsize=100` sets it) when it is ended with
// "Beigt darbu" (its boxes answered) or SIGTERM: the end cannot write the
// session's end into the database, and says so with the system's reason,
// the file and the limit, never the error number another call left behind
// ("Not a directory"). As the test's own user and as an ordinary one.
TEST(ProgramEnds, AWriteTheFileSizeLimitRefusesAtTheEndIsToldWithTheSystemsReason)
{
    for (const End end : {End::EndWork, End::Signal}) {
        for (const bool clerk : kv::test::programUsers()) {
            SCOPED_TRACE(end == End::Signal ? "SIGTERM" : "\"Beigt darbu\"");
            SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
            ProgramPlace place(clerk);
            ASSERT_TRUE(place.ready());
            kv::test::ProgramOnDisplay run(place.x, place.dir, clerk, place.a11y.environment());
            ASSERT_TRUE(run.started());
            QProcess& program = run.process();
            kv::test::A11yNode app;
            workInTheProgram(place.x, place.a11y, program, &app);
            if (HasFatalFailure())
                return;

            // set by the program's own user, as whoever runs it sets it
            QProcess limit;
            limit.setProcessChannelMode(QProcess::MergedChannels);
            if (clerk)
                kv::test::actAsProgramUser(limit, place.dir);
            limit.start(QStringLiteral("prlimit"), {QStringLiteral("--pid"), QString::number(program.processId()),
                                                    QStringLiteral("--fsize=100")});
            ASSERT_TRUE(kv::test::WaitFinished(limit));
            ASSERT_EQ(limit.exitCode(), 0) << limit.readAll().toStdString();
            int answered = 0;
            if (end == End::Signal)
                ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
            else
                ASSERT_TRUE(endWorkAnswering(place.x, place.a11y, app, program, answered));
            ASSERT_TRUE(kv::test::WaitFinished(program)) << "the program did not end";
            const QString said = QString::fromUtf8(program.readAllStandardError());
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
            const QString database = place.home + QStringLiteral("/.local/share/ORVELIN/Kolvara/STUDENTS.FDB");
            EXPECT_TRUE(said.contains(QStringLiteral("Kolvara: darba beigas neizdevās ierakstīt: Datu bāzē %1 neizdevās "
                                                     "ierakstīt (%2) !!!\nTās fails ir ")
                                          .arg(database, QString::fromLocal8Bit(std::strerror(EFBIG)))))
                << said.toStdString();
            EXPECT_FALSE(said.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR)))) << said.toStdString();
        }
    }
}
