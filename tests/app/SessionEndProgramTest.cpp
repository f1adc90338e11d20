// The program itself, ended by its desktop session while windows are still
// open or hidden: what "Beigt darbu" writes of their settings is written
// then too. The program runs on a display of the test's own (Xvfb) and is
// worked there as a person works it: each button, menu item, page, field and
// column border found by its name in the program's accessibility tree, as a
// screen reader finds it, and each step waited for on the event it brings.
#include "core/ProgramRun.h"
#include "support/A11yTree.h"
#include "support/QStringPrinting.h"

#include <QHeaderView>
#include <QSettings>
#include <QTableWidget>

#include <csignal>
#include <optional>
#include <utility>

#include "app/ProgramOnDisplay.h" // last: the X11 headers' names would shadow others'

namespace {

enum class End {
    Signal,      // SIGTERM, as a logout sends it
    DisplayGone, // the X server ends under the program
};

// Logs in as ADMIN (the first start's own database), types a heading in the
// list generator "No anketas datiem" and closes it with "Aizvērt", opens the
// student list and widens its column "Vārds" by a hundred pixels.
void workInTheProgram(kv::test::XDisplay& x, kv::test::A11yTree& a11y, QProcess& program)
{
    const kv::test::A11yNode app = a11y.waitForProgram(program.processId());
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
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString home = kv::test::makeProgramHome(dir, clerk);
            ASSERT_FALSE(home.isEmpty());
            kv::test::XDisplay x;
            ASSERT_TRUE(x.isOpen()) << "no display of the test's own (Xvfb, libX11, libXtst)";
            kv::test::A11yTree a11y(dir.path());
            ASSERT_TRUE(a11y.isOpen()) << "no accessibility bus of the test's own (dbus-daemon)";

            kv::test::ProgramOnDisplay run(x, dir, clerk, a11y.environment());
            ASSERT_TRUE(run.started());
            QProcess& program = run.process();
            workInTheProgram(x, a11y, program);
            if (HasFatalFailure())
                return;
            if (end == End::Signal)
                ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
            else
                x.end();
            ASSERT_TRUE(kv::test::WaitFinished(program)) << "the program did not end";
            const QString said = QString::fromUtf8(program.readAllStandardError());
            ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();

            const QString config = home + QStringLiteral("/.config/ORVELIN/");
            const QSettings kaltep(config + QStringLiteral("KALTEP.ini"), QSettings::IniFormat);
            EXPECT_EQ(kaltep.value(QStringLiteral("Virsraksts1")).toString().toStdString(), "Saraksts") << said.toStdString();
            const QSettings kolvara(config + QStringLiteral("Kolvara.ini"), QSettings::IniFormat);
            const QString layout = kolvara.value(QStringLiteral("GridSetup/TStudentuKlasif.grdSaraksts")).toString();
            const qsizetype bar = layout.indexOf(u'|');
            if (bar <= 0) {
                ADD_FAILURE() << "no layout of the student list: " << said.toStdString();
                continue;
            }
            QTableWidget grid(0, layout.left(bar).toInt());
            ASSERT_TRUE(grid.horizontalHeader()->restoreState(QByteArray::fromBase64(layout.mid(bar + 1).toLatin1())));
            EXPECT_GT(grid.horizontalHeader()->sectionSize(1), 150) << "the widened column's width is not kept";
        }
    }
}
