/*
 * Builds the menus and the tool bar, opens the chosen windows through the Registry and ends the
 * program in an orderly way. Each menu item and tool button is an action kept by name in
 * m_controls; those that open a window also have an entry in m_items with the window's id and
 * arguments. startup() has to run once the session data is filled in, as it reads the user and
 * database names and then enables the actions by rights. The quit command, the close box and the
 * desktop's Quit all meet in endWork(), with m_ending keeping it from running twice.
 */
#include "core/windows/TMainForm.h"

#include "core/GridLayouts.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/Startup.h"
#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/windows/TStartForm.h"
#include "platform/db/Connection.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

namespace kv::core {

namespace {
// The arguments that tell the one Classifier window which table to show; the menu items for
// classifiers share the window id and differ only in this map.
QVariantMap table(const char* name)
{
    return {{QStringLiteral("TableName"), QString::fromLatin1(name)}};
}
} // namespace

TMainForm::TMainForm(TStartForm* splash)
    : QMainWindow(nullptr)
    , m_splash(splash)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(DesignCaption);
    // The menus come first: addTool() copies the entries that addItem() has put into m_items.
    buildMenus();
    buildToolBar();
    // the desktop's end of the program comes to the application object
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

// Every action goes into m_controls, so that the rights reach it. Only one with a window id gets
// an entry in m_items and is connected here; for an item without an id the caller connects the
// returned action itself, as is done for "Beigt darbu".
QAction* TMainForm::addItem(QMenu* menu, const QString& name, const QString& caption, const QString& windowId,
                            const QVariantMap& args)
{
    auto* a = menu->addAction(caption);
    a->setObjectName(name);
    m_controls.insert(name, a);
    if (!windowId.isEmpty()) {
        m_items.insert(name, Item{windowId, args});
        // Only the name is captured; the id and the arguments are looked up in m_items when the
        // item is chosen.
        connect(a, &QAction::triggered, this, [this, name] { openItem(name); });
    }
    return a;
}

void TMainForm::buildMenus()
{
    using namespace kv::ids;
    QMenuBar* bar = menuBar();
    QMenu* dati = bar->addMenu(QStringLiteral("&Dati"));
    QMenu* saraksti = dati->addMenu(QStringLiteral("Saraksti"));
    addItem(saraksti, "Studijuprogrammas1", QStringLiteral("Studiju programmas / Studiju kursi /  Tēmas"), Programmes);
    addItem(saraksti, "Pavles1", QStringLiteral("Rīkojumu formulējumi"), Classifier, table("N_PAVELES"));
    addItem(saraksti, "Semestri1", QStringLiteral("Semestri"), Classifier, table("N_SEMESTRI"));
    addItem(saraksti, "Studijuplni1", QStringLiteral("Studiju plāni"), StudyPlans);
    addItem(saraksti, "Lietotjugrupas1", QStringLiteral("Lietotāju grupas"), Classifier, table("N_USERGROUP"));
    addItem(saraksti, "Studenti1", QStringLiteral("Studenti"), Students);
    addItem(saraksti, "Pasniedzji1", QStringLiteral("Pasniedzēji"), Teachers);
    addItem(saraksti, "Rajoni1", QStringLiteral("Novadi/Pagasti"), Classifier, table("N_RAJONS"));
    addItem(saraksti, "LekcijuNodarbbutelpas1", QStringLiteral("Lekciju/Nodarbību telpas"), Classifier, table("N_TELPA"));
    addItem(saraksti, "Mcbumaksunosaukumi1", QStringLiteral("Mācību maksu nosaukumi"), Classifier, table("N_PRECE"));
    addItem(dati, "Vrtjumalapuaizpildana1", QStringLiteral("Vērtējuma lapu aizpildīšana"), GradeSheets);
    addItem(dati, "PavlesR1", QStringLiteral("Rīkojumi"), Orders);
    addItem(dati, "LekcijuNorarbbuplnoana1", QStringLiteral("Lekciju/Nodarbību plānošana"), Timetable);
    dati->addSeparator();
    addItem(dati, "RekiniParStudijam1", QStringLiteral("Rēķini par studijām"), Invoices);
    addItem(dati, "Studijuapmaksas1", QStringLiteral("Studiju apmaksas"), Payments);
    dati->addSeparator();
    // Has no window id, so addItem() leaves it unconnected and the connection to endWork() is made
    // by hand.
    QAction* quit = addItem(dati, "Beigtdarbu1", QStringLiteral("Beigt darbu"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit, &QAction::triggered, this, &TMainForm::endWork);

    QMenu* mat = bar->addMenu(QStringLiteral("Mācību materiāli"));
    addItem(mat, "Materiali1", QStringLiteral("Mācību materiāli"), Materials);
    addItem(mat, "Testtusastdana1", QStringLiteral("Testu sastādīšana"), TestAuthoring);
    addItem(mat, "Tests1", QStringLiteral("Tests"), TestTaking);

    QMenu* ats = bar->addMenu(QStringLiteral("&Atskaites"));
    addItem(ats, "Atskaitesformas1", QStringLiteral("Testu atskaites"), TestReports);
    addItem(ats, "Studentuatskaites1", QStringLiteral("Studentu atskaites"), StudentReports);
    addItem(ats, "Koledasprskats1", QStringLiteral("Pārskats KOLEDŽA-2"), Koledza2);
    addItem(ats, "Statistikasatskaites1", QStringLiteral("Statistikas atskaites"), Statistics);
    QMenu* brivas = ats->addMenu(QStringLiteral("Brīvās formas atskaites"));
    // For these reports the table is part of the window id itself (the prefix followed by
    // "D_STUDENTS", say), not an argument as with the classifiers.
    const QString lg = QString::fromLatin1(ListGenPrefix);
    addItem(brivas, "Noanketasdatiem1", QStringLiteral("No anketas datiem"), lg + "D_STUDENTS");
    addItem(brivas, "Nopavlm1", QStringLiteral("No rīkojumiem"), lg + "D_PAVELE_DT");
    addItem(brivas, "Notestiem1", QStringLiteral("No testiem"), lg + "D_TEST_RESULT");
    addItem(brivas, "Noopercijuprotokola1", QStringLiteral("No operāciju protokola"), lg + "D_OPERACIJAS");
    addItem(brivas, "Noielogoansprotokola1", QStringLiteral("No ielogošanās protokola"), lg + "D_LOGON");
    addItem(brivas, "Noizraksttajiemriniem1", QStringLiteral("No izrakstītajiem rēķiniem"), lg + "D_PAVOUT_DT");
    addItem(brivas, "Noievadtajmapmaksm1", QStringLiteral("No ievadītajām apmaksām"), lg + "D_APMAKS_DT");
    addItem(brivas, "Nostudijuplniem1", QStringLiteral("No studiju plāniem"), lg + "D_STUDPLANI");

    QMenu* serv = bar->addMenu(QStringLiteral("&Serviss"));
    addItem(serv, "Sistmasiestdana1", QStringLiteral("S&istēmas iestatīšana"), SystemSettings);
    addItem(serv, "Lietotjutiesbas1", QStringLiteral("Lietotāju tiesības"), UserRights);
    addItem(serv, "TestuMaterilupiekuvesperiodi1", QStringLiteral("Testu / Materiālu piekļuves  periodi"), AccessPeriods);
    addItem(serv, "Datuarhivana1", QStringLiteral("Datu arhivēšana"), Backup);
    addItem(serv, "DiplomuLgumuteksturediana1", QStringLiteral("Diplomu / Līgumu tekstu rediģēšana"), TemplateTexts);
    QAction* reset = addItem(serv, "Saglabtoaiuplatumudzanalogos1", QStringLiteral("Saglabāto aiļu platumu dzēšana logos"));
    connect(reset, &QAction::triggered, this, &TMainForm::resetLayouts);
    addItem(serv, "DatueksportsuzKontiro1", QStringLiteral("Datu eksports uz Kontiro"), AccountingExport);
    addItem(serv, "DatuapmaiaarMoodleWebsistmu1", QStringLiteral("Datu apmaiņa ar Moodle Web sistēmu"), Moodle);
    addItem(serv, "DatueksportsuzVIISsistmu1", QStringLiteral("Datu eksports uz VIIS sistēmu"), ViisExport);

    QMenu* help = bar->addMenu(QStringLiteral("&Palīgs"));
    QAction* about = addItem(help, "Parsistmu1", QStringLiteral("Par sistēmu"));
    connect(about, &QAction::triggered, this, [this] {
        // The start window doubles as the "about" window. It is only hidden by closeSplash(), not
        // destroyed, so it can be shown again; without one the item does nothing.
        if (m_splash) {
            m_splash->show();
            m_splash->raise();
        }
    });
}

// A button with the effect of the menu item `sameAs`, which must be registered already: its entry
// is copied under the button's own name. With an empty or unknown `sameAs` the button is left
// unconnected, for the caller to connect. The tool bar is found by its object name, so
// buildToolBar() has to set that before the first call.
void TMainForm::addTool(const QString& name, const QString& caption, const QString& sameAs)
{
    QToolBar* tb = findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    m_controls.insert(name, a);
    if (m_items.contains(sameAs)) {
        m_items.insert(name, m_items.value(sameAs));
        connect(a, &QAction::triggered, this, [this, name] { openItem(name); });
    }
    tb->addAction(a);
}

void TMainForm::buildToolBar()
{
    auto* tb = addToolBar(QStringLiteral("ToolBar1"));
    tb->setObjectName(QStringLiteral("ToolBar1"));
    tb->setMovable(false);
    tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tb->setMinimumHeight(42);
    addTool("spStudenti", QStringLiteral("Studenti"), "Studenti1");
    addTool("btVertejumi", QStringLiteral("Vērtējumi"), "Vrtjumalapuaizpildana1");
    addTool("spPaveles", QStringLiteral("Rīkojumi"), "PavlesR1");
    tb->addSeparator();
    addTool("spMateriali", QStringLiteral("Mācību materiāli"), "Materiali1");
    addTool("spTests", QStringLiteral("Tests"), "Tests1");
    // An empty widget that takes all the spare width and so pushes the minimize and quit buttons
    // to the far end of the bar.
    auto* spacer = new QWidget(tb);
    spacer->setObjectName(QStringLiteral("Splitter2"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tb->addWidget(spacer);
    addTool("spMimimizet", QStringLiteral("Samazināt"), {});
    connect(control("spMimimizet"), &QAction::triggered, this, [this] {
        closeSplash();
        showMinimized();
    });
    addTool("spCancel", QStringLiteral("Beigt darbu"), {});
    connect(control("spCancel"), &QAction::triggered, this, &TMainForm::endWork);
}

QAction* TMainForm::control(const QString& name) const
{
    // Null for an unknown name; value() adds no entry to the hash.
    return m_controls.value(name);
}

void TMainForm::closeSplash()
{
    if (m_splash)
        m_splash->hide();
}

void TMainForm::choose(const QString& name)
{
    // An unknown name or a disabled item is passed over without a message, so a window closed to
    // the user by rights does not open this way either.
    if (QAction* a = control(name); a && a->isEnabled())
        a->trigger();
}

void TMainForm::openItem(const QString& name)
{
    closeSplash();
    // A copy, so the database path added below goes with this opening only and the entry in
    // m_items stays as built. The path is read at each opening because the menus are built without
    // knowing the database.
    Item item = m_items.value(name);
    if (item.windowId == QLatin1String(kv::ids::Backup))
        item.args.insert(QStringLiteral("DatabasePath"), MainFormDati().STUDENTS_DB.databaseName());
    // This runs as a slot, and Qt does not support exceptions passing through its event loop; a
    // window that fails to open is therefore told here and the main window goes on.
    try {
        Registry::instance().openWindow(item.windowId, this, item.args);
    } catch (const std::exception& e) {
        kv::prompts().failure(QStringLiteral("Logu neizdevās atvērt !!!"), QString::fromUtf8(e.what()), this);
    }
}

bool TMainForm::endWork()
{
    closeSplash();
    // Nobody waits for a program that ends: what the windows write as they
    // close waits for another Kolvara's lock on the settings only as every
    // end does, and no longer than that in all, up to the process's end.
    const kv::settings::BoundedLockWaits bounded;
    // the windows the user may have worked in, the most recently used first
    QList<QWidget*> open;
    // The active window goes first, so a question about unsaved edits comes from the window the
    // user is looking at.
    if (QWidget* active = QApplication::activeWindow(); active && active != this && active->isVisible())
        open << active;
    // The rest follow in the order Qt lists them. The main window is left out because its own
    // closing comes back here through closeEvent().
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w != m_splash && w->isVisible() && !open.contains(w))
            open << w;
    for (QWidget* w : open) {
        if (!w->isVisible())
            continue; // closed with another one
        // Brought to the front before it is closed, so that whatever it asks is seen together with
        // the window it concerns.
        w->raise();
        w->activateWindow();
        // A window still visible counts as kept open even if close() reports success. Windows
        // closed before it stay closed; m_ending is still false, so a later attempt starts anew
        // with those that remain.
        if (!w->close() || w->isVisible())
            return false; // the user kept it open (or its save failed): the program goes on
    }
    // Set before quit(): the Quit event and the closing of the main window that may follow find it
    // set and go through, where they would otherwise start endWork() again.
    m_ending = true;
    QApplication::quit();
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // During an end already agreed to, the window simply closes; otherwise the close box starts
    // the whole sequence, and a window kept open keeps this one open too.
    if (m_ending || endWork())
        event->accept();
    else
        event->ignore();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // A Quit the program did not ask for itself (it asks through endWork()):
    // the desktop's session manager ends the program after it has asked it
    // to save. It ends the way "Beigt darbu" does, the windows closed in
    // that order and within its bound, or not at all when one stays open.
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || m_ending)
        return QMainWindow::eventFilter(watched, event);
    // The flag is set only after endWork() has succeeded, so an end that was refused leaves
    // EndedBySession() false.
    if (endWork())
        m_endedBySession = true;
    else
        event->ignore();
    // The event stops here either way: after a success endWork() has already asked for the quit
    // itself, and after a refusal the application must not act on this one.
    return true;
}

void TMainForm::resetLayouts()
{
    closeSplash();
    // Any answer other than Yes, closing the box included, leaves the saved layouts as they are.
    if (kv::prompts().ask(QStringLiteral("Vai dzēst saglabātos aiļu platumus un logu izmērus ?"), Prompts::Buttons::YesNo,
                          QStringLiteral("KOLVARA-A"), Prompts::Icon::Question, this)
        != Prompts::Answer::Yes)
        return;
    std::optional<kv::settings::Refusal> refused;
    {
        // The inner block ends the life of this object before a box is shown; the result is
        // declared outside so that it outlasts the block. An empty result means the layouts were
        // cleared.
        const kv::settings::CallerTellsRefusals toldHere;
        refused = ClearGridLayouts();
    }
    if (refused) {
        kv::prompts().failure(QStringLiteral("Aiļu platumu un logu izmēru iestādījumi netika izdzēsti !!!\n")
                                  + kv::settings::refusalMessage(*refused),
                              {}, this);
        return;
    }
    kv::prompts().message(QStringLiteral("Aiļu platumu un logu izmēru iestādījumi izdzēsti !!!"), Prompts::Icon::Information,
                          {}, this);
}

// Works out every action's state from the start, so it can be called again after the rights
// change. An action outside the guarded set is on unless its window is missing; a guarded one must
// also be among those allowed. A tool button is judged by its own name, not by that of the menu
// item it copies: "spStudenti" is looked up as such, beside "Studenti1".
void TMainForm::ApplyUserRights()
{
    const TMainFormDati& s = MainFormDati();
    const QSet<QString> guarded = GuardedControls();
    const QSet<QString> allowed = EnabledGuardedControls(s.UserName, s.UserRights);
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const QString& name = it.key();
        bool on = !guarded.contains(name) || allowed.contains(name);
        // a window not built into this program stays closed
        if (m_items.contains(name))
            on = on && Registry::instance().hasWindow(m_items.value(name).windowId);
        it.value()->setEnabled(on);
    }
}

bool TMainForm::startup()
{
    // Stays false until the start-up work is through, so a second run that fails does not keep the
    // true of an earlier one.
    StartupDone = false;
    if (const QScreen* scr = QApplication::primaryScreen()) {
        const QRect g = scr->availableGeometry();
        // Full width, but only as high as the menu and the tool bar need. setGeometry() places the
        // area inside the window frame, while move() places the frame, so the move brings the
        // frame's corner to the corner of the usable screen.
        setGeometry(g.left(), g.top(), g.width(), minimumSizeHint().height());
        move(g.topLeft());
    }
    const TMainFormDati& s = MainFormDati();
    // Built from DesignCaption and not from the present title, so a repeated start does not add
    // the user and the database twice.
    const QString caption = DesignCaption + QStringLiteral("     Lietotājs : ") + s.UserName
        + QStringLiteral("     Datu bāze: ") + s.DatabaseDisplayName;
    setWindowTitle(caption);
    QApplication::setApplicationDisplayName(QString());
    try {
        // A failure here ends startup() before the rights are applied, with StartupDone still
        // false.
        RunStartupWork();
    } catch (const std::exception& e) {
        kv::prompts().failure(QStringLiteral("Kļūda sākot darbu !!!"), QString::fromUtf8(e.what()), this);
        return false;
    }
    StartupDone = true;
    ApplyUserRights();
    return true;
}

} // namespace kv::core
