// The program itself, ended by its desktop session while windows are still
// open or hidden: what "Beigt darbu" writes of their settings is written
// then too. The program runs on a display of the test's own (Xvfb) and is
// worked there as a person works it.
#include "support/QStringPrinting.h"

#include <QHeaderView>
#include <QSettings>
#include <QTableWidget>

#include <csignal>

#include "app/ProgramOnDisplay.h" // last: the X11 headers' names would shadow others'

namespace {

enum class End {
    Signal,      // SIGTERM, as a logout sends it
    DisplayGone, // the X server ends under the program
};

// Logs in as ADMIN (the first start's own database), types a heading in the
// list generator "No anketas datiem" and closes it with "Aizvērt", opens the
// student list and widens its second column by a hundred pixels. The
// positions within a window are those of its design.
void workInTheProgram(kv::test::XDisplay& x, QProcess& program)
{
    // each window is worked once the program waits for the person
    const auto shown = [&](const QString& title) {
        const QRect at = x.waitForWindow(title, &program);
        if (!at.isEmpty())
            kv::test::waitsInItsLoop(program.processId());
        return at;
    };
    const QRect login = shown(QStringLiteral("Paroles ievads"));
    ASSERT_FALSE(login.isEmpty()) << "no login: " << program.readAllStandardError().toStdString();
    x.click(login.topLeft() + QPoint(283, 105)); // "OK"
    const QRect main = shown(QStringLiteral("Kolvara - A ver."));
    ASSERT_FALSE(main.isEmpty()) << "no main window: " << program.readAllStandardError().toStdString();
    // "Atskaites" → "Brīvās formas atskaites" (its last item) → "No anketas datiem"
    x.click(main.topLeft() + QPoint(190, 8));
    x.press(XK_Up);
    x.press(XK_Right);
    x.press(XK_Return);
    const QString listGenerator = QStringLiteral("Brīvās formas atskaites - Anketas dati");
    const QRect lists = shown(listGenerator);
    ASSERT_FALSE(lists.isEmpty()) << "no list generator";
    x.click(lists.topLeft() + QPoint(940, 24)); // the page "Brīvo atskaišu iestādīšana"
    x.click(lists.topLeft() + QPoint(780, 134)); // the first heading line
    x.type(QStringLiteral("Saraksts"));
    x.click(lists.topLeft() + QPoint(lists.width() - 52, 105)); // "Aizvērt"
    const QDeadlineTimer hidden(kv::test::kProgramWaitMs);
    while (x.isShown(listGenerator) && !hidden.hasExpired())
        QThread::msleep(50);
    ASSERT_FALSE(x.isShown(listGenerator)) << "the list generator was not closed";
    x.click(main.topLeft() + QPoint(37, 40)); // the tool button "Studenti"
    const QRect students = shown(QStringLiteral("Studentu saraksts"));
    ASSERT_FALSE(students.isEmpty()) << "no student list";
    // the border between "Vārds" and "Pers.kods" in the column headers
    x.drag(students.topLeft() + QPoint(204, 76), students.topLeft() + QPoint(304, 76));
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

            kv::test::ProgramOnDisplay run(x, dir, clerk);
            ASSERT_TRUE(run.started());
            QProcess& program = run.process();
            workInTheProgram(x, program);
            if (HasFatalFailure())
                return;
            // the widening taken in before the end comes
            ASSERT_TRUE(kv::test::waitsInItsLoop(program.processId()));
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
