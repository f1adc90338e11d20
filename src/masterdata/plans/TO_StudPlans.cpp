/*
 * Runs the window that shows a student's study plan beside the courses it lacks and moves courses
 * between the two. The filter combos become a PlanStudentFilter, its students fill one grid, and
 * the student under the cursor decides what the plan grid and the course grid show. Nothing is
 * written here directly: each write goes through m_work, and the grids are then read again from
 * the database. Reads run inside safely, so a failed one leaves the window open. Rights are taken
 * anew whenever the window is shown or becomes active.
 */
#include "masterdata/plans/TO_StudPlans.h"

#include "ui_TO_StudPlans.h"

#include "core/Registry.h"

#include "core/MyProcLookups.h"
#include "core/Rights.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/WindowParts.h"
#include "masterdata/plans/PlanRowsModel.h"
#include "masterdata/plans/StudyPlans.h"
#include "platform/prompts/Prompts.h"
#include "masterdata/MasterRights.h"
#include "core/WindowGuard.h"
#include "core/ValueItems.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <algorithm>

namespace kv::masterdata {

namespace {

// A database error while reading lists is shown, and the window goes on.
template <typename F>
void safely(QWidget* parent, F&& work)
{
    // Only DbError is caught; other exceptions pass through. The work stops at the failing read:
    // what was filled before it stays, and the steps after it are not run.
    try {
        work();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Neizdevās nolasīt datus !!!"), e.serverText(), parent);
    }
}

// Needs rows with SHOWN and ISN. The first entry becomes current, or none for an empty set, which
// comboKey then reports as 0. Setting the index from code does not emit activated, so filling a
// combo never starts the filter handlers.
void fillKeyCombo(QComboBox* box, const kv::db::RowSet& rows)
{
    box->clear();
    for (int i = 0; i < rows.size(); ++i)
        kv::core::AddValueItem(box, rows.value(i, QStringLiteral("SHOWN")).toString(), rows.value(i, QStringLiteral("ISN")).toInt());
    box->setCurrentIndex(rows.isEmpty() ? -1 : 0);
}

int comboKey(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

} // namespace

// Builds and connects the widgets but reads no list; that waits for loadOnce, after the right to
// view has been checked.
TO_StudPlans::TO_StudPlans(QWidget* owner)
    : QWidget(owner, Qt::Window)
    , ui(std::make_unique<Ui::TO_StudPlans>())
{
    ui->setupUi(this);
    m_programme = ui->cmbStudijuProgramma;
    m_course = ui->cmbKurss;
    m_group = ui->cmbGrupa;
    m_individualPlan = ui->cmbIndividPlans;
    m_studyYear = ui->cmbMacGads;
    m_transfer = ui->chkParskaitisana;
    m_transferProgramme = ui->cmbParskStudProgr;
    m_students = ui->grdStudentuSar;
    m_plan = ui->grdAtlasitie;
    m_courses = ui->grdNeatlasitie;
    m_into = ui->btParvietotUz;
    m_outOf = ui->btParvietotNo;
    m_search = ui->shMeklet;
    buildMenus();
    // buildMenus only makes the bar a child of this window, so it must have run before the bar can
    // be found here. The layout then keeps room for it above the other widgets.
    layout()->setMenuBar(findChild<QMenuBar*>());
    connectFilters();

    m_students->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_students->setColumns({{QStringLiteral("Studenta Uzvards, vards"), QStringLiteral("NAME")}});
    m_planModel = new PlanRowsModel(m_plan);
    m_planModel->setColumns({
        {QStringLiteral("Atlasītie studiju kursi"), QStringLiteral("STUDKURSS")},
        {QStringLiteral("Mācību gads"), QStringLiteral("MAC_GADS")},
        {QStringLiteral("Sem."), QStringLiteral("SEMESTRIS"), kv::ui::AlignRight},
        {QStringLiteral("Kredītp."), QStringLiteral("KREDITPUNKTI"), kv::ui::AlignRight},
        {QStringLiteral("ECT"), QStringLiteral("ECTS_PUNKTI"), kv::ui::AlignRight},
        {QStringLiteral("Pārskaitīts - mācību iestāde"), QStringLiteral("PARS_SKOLA")},
        {QStringLiteral("Pārsk.dok.nr."), QStringLiteral("PARS_NR")},
        {QStringLiteral("Pārsk.dat."), QStringLiteral("PARS_DAT"), kv::ui::AlignLeft, kv::ui::CellFormat::Date},
    });
    // The model hands over the typed text together with `read`, the value the cell showed before,
    // so that the write can tell whether the stored value has changed meanwhile.
    m_planModel->edited = [this](int key, const QString& field, const QString& text, const QVariant& read) {
        planEdited(key, field, text, read);
    };
    m_plan->setModel(m_planModel);
    m_plan->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_plan->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_plan->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_plan->verticalHeader()->setVisible(false);
    m_plan->horizontalHeader()->setStretchLastSection(true);
    // With this policy the context menu consists of the actions added to the grid itself, which
    // buildPlanMenu does next.
    m_plan->setContextMenuPolicy(Qt::ActionsContextMenu);
    buildPlanMenu();
    m_courses->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_courses->setColumns({{QStringLiteral("Neatlasitie studiju kursi"), QStringLiteral("GNOS")},
                           {QStringLiteral("KP"), QStringLiteral("KREDITPUNKTI"), kv::ui::AlignRight,
                            kv::ui::CellFormat::Fixed1}});

    connect(ui->btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_into, &QPushButton::clicked, this, &TO_StudPlans::moveInto);
    connect(m_outOf, &QPushButton::clicked, this, &TO_StudPlans::moveOutOf);
    connect(ui->btReverss, &QPushButton::clicked, this, &TO_StudPlans::reverse);
    connect(m_search, &QLineEdit::textEdited, this, &TO_StudPlans::search);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_courses->setFocus(); });
    connect(m_students, &kv::ui::KeyedGrid::currentKeyChanged, this, [this] { safely(this, [this] { RefreshPlanGrids(); }); });
    // WidgetShortcut limits Ctrl+Delete to the time the plan grid itself has the focus, so the
    // keys keep their usual meaning in the search box. The row under the cursor is deleted,
    // whereas moveOutOf takes the whole selection.
    auto* del = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), m_plan, nullptr, nullptr, Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, [this] {
        const int key = m_planModel->keyOf(m_plan->currentIndex());
        if (m_work.deletePlanRow(key))
            safely(this, [this] { RefreshPlanGrids(); });
    });

    // Comes last because it switches the buttons, the plan model and m_writeActions, all of which
    // must exist and be filled by now.
    refreshRights();
}

TO_StudPlans::~TO_StudPlans() = default;

// The flag is set before the reads, so they run at most once in the window's life, however often
// it is shown. The programmes come first because the other filter combos are filled for the chosen
// programme.
void TO_StudPlans::loadOnce()
{
    if (m_loaded)
        return;
    m_loaded = true;
    safely(this, [this] {
        fillProgrammes();
        kv::core::FillStudyYearCombo(m_studyYear, 0);
        if (m_studyYear->count() > 0)
            m_studyYear->setCurrentIndex(0);
        FillFilterCombos();
        RefreshStudents();
    });
}

// A choice refills what depends on it: the course refills groups, plans and students, the group
// refills plans and students, and the transfer programme only the plan and course grids. These
// handlers use activated, which answers the user alone, so a refill from code does not set off a
// chain of further reads.
void TO_StudPlans::connectFilters()
{
    connect(m_programme, &QComboBox::activated, this, [this] { safely(this, [this] { FillFilterCombos(); }); });
    connect(m_course, &QComboBox::activated, this, [this] {
        safely(this, [this] {
            // The group combo has to be refilled before the plan combo, whose content depends on
            // the group now current.
            kv::core::FillGroupCombo(m_group, comboKey(m_programme), kv::core::CurrentValue(m_course), false, false);
            kv::core::FillIndividualPlanCombo(m_individualPlan, comboKey(m_programme), kv::core::CurrentValue(m_course),
                                              kv::core::CurrentValue(m_group));
            RefreshStudents();
        });
    });
    connect(m_group, &QComboBox::activated, this, [this] {
        safely(this, [this] {
            kv::core::FillIndividualPlanCombo(m_individualPlan, comboKey(m_programme), kv::core::CurrentValue(m_course),
                                              kv::core::CurrentValue(m_group));
            RefreshStudents();
        });
    });
    connect(m_individualPlan, &QComboBox::activated, this, [this] { safely(this, [this] { RefreshStudents(); }); });
    // Unlike activated, toggled also fires when code changes the box. FillFilterCombos relies on
    // this when it unticks it.
    connect(m_transfer, &QCheckBox::toggled, this, [this](bool on) { safely(this, [this, on] { transferToggled(on); }); });
    connect(m_transferProgramme, &QComboBox::activated, this, [this] { safely(this, [this] { RefreshPlanGrids(); }); });
}

void TO_StudPlans::buildMenus()
{
    auto* bar = new QMenuBar(this);
    QMenu* reports = bar->addMenu(QStringLiteral("Atskaites"));
    QAction* print = reports->addAction(QStringLiteral("Studiju plānu atskaite"));
    print->setObjectName(QStringLiteral("Studijuplnuatskaite1"));
    // Checked once, while the window is built: a printout registered later would not enable the
    // action.
    print->setEnabled(kv::core::Registry::instance().hasPrintout(kv::core::printout_ids::StudyPlans));
    connect(print, &QAction::triggered, this, [this] {
        kv::core::PrintoutRequest r;
        r.studentKeys = SelectedKeys(m_students);
        r.parent = this;
        kv::core::Registry::instance().openPrintout(kv::core::printout_ids::StudyPlans, r);
    });
}

void TO_StudPlans::buildPlanMenu()
{
    // Actions added with `writes` set are collected in m_writeActions, which refreshRights enables
    // or disables; the others stay enabled whatever the rights.
    const auto add = [this](const char* name, const QString& text, bool writes) {
        auto* a = new QAction(text, m_plan);
        a->setObjectName(QLatin1String(name));
        m_plan->addAction(a);
        if (writes)
            m_writeActions << a;
        return a;
    };
    connect(add("Iezmtosieliktatmi1", QStringLiteral("Iezīmētos ielikt atmiņā"), false), &QAction::triggered, this,
            [this] { m_work.remember(SelectedKeys(m_plan)); });
    connect(add("Pievienotstudijukursusnoatmias1", QStringLiteral("Pievienot studiju kursus no atmiņas"), true),
            &QAction::triggered, this, [this] {
                // The copy takes no row keys, because it works with what "remember" put aside
                // earlier, possibly while another student was current. Only a result above 0
                // causes a new read.
                if (m_work.copyToStudent(currentStudent()) > 0)
                    safely(this, [this] { RefreshPlanGrids(); });
            });
    connect(add("Pievienotvisaigrupai1", QStringLiteral("Pievienot visai grupai studiju kursus no atmiņas"), true),
            &QAction::triggered, this, [this] {
                // The group means every student listed under the present filter, not just the
                // selected ones.
                if (m_work.copyToGroup(AllKeys(m_students->rows())) > 0)
                    safely(this, [this] { RefreshPlanGrids(); });
            });
    connect(add("Noatlastiemstudijukursiem1", QStringLiteral("No atlasītiem studiju kursiem izveidot eksamenācijas lapas"),
                false),
            &QAction::triggered, this, [this] { m_work.createExamSheets(SelectedKeys(m_plan)); });
}

// The transfer combo stays empty until its box is ticked, when transferToggled fills it for the
// programme chosen by then.
void TO_StudPlans::fillProgrammes()
{
    fillKeyCombo(m_programme, PlanProgrammes());
    m_transferProgramme->clear();
}

void TO_StudPlans::FillFilterCombos()
{
    // A ticked transfer belongs to the programme chosen before. Its handler runs at once, within
    // setChecked, and has its own safely, so a failed read there does not stop the refill below.
    if (m_transfer->isChecked())
        m_transfer->setChecked(false); // runs its own handling: the grids return to the programme's courses
    const int programme = comboKey(m_programme);
    kv::core::FillCourseCombo(m_course, programme, false);
    kv::core::FillGroupCombo(m_group, programme, kv::core::CurrentValue(m_course), false, false);
    kv::core::FillIndividualPlanCombo(m_individualPlan, programme, kv::core::CurrentValue(m_course), kv::core::CurrentValue(m_group));
}

void TO_StudPlans::RefreshStudents()
{
    PlanStudentFilter f;
    f.programmeIsn = comboKey(m_programme);
    f.course = kv::core::CurrentValue(m_course);
    f.group = kv::core::CurrentValue(m_group);
    // An empty combo has index -1, which becomes 0, every plan. Index 1 means no individual plan,
    // and from 2 on planName names the plan.
    f.planIndex = std::max(0, m_individualPlan->currentIndex());
    f.planName = kv::core::CurrentValue(m_individualPlan);
    // The current key is passed along so that the cursor can stay on the same student if the new
    // filter still lists him. The plan grids are reread explicitly, whether or not the current
    // student changed.
    m_students->setRows(PlanStudents(f), m_students->currentKey());
    RefreshPlanGrids();
}

// Affects only the list of missing courses; students and plan rows do not depend on the transfer
// programme. With the box ticked and no transfer programme to choose, the result is 0.
int TO_StudPlans::coursesProgramme() const
{
    return m_transfer->isChecked() ? comboKey(m_transferProgramme) : comboKey(m_programme);
}

void TO_StudPlans::RefreshPlanGrids()
{
    const int student = currentStudent();
    // The key must be taken before setRows replaces the rows. If that row is gone afterwards, for
    // instance moved out of the plan, the cursor goes to the first row.
    const int planKey = m_planModel->keyOf(m_plan->currentIndex());
    m_planModel->setRows(PlanRows(student));
    const QModelIndex at = m_planModel->indexOfKey(planKey);
    m_plan->setCurrentIndex(at.isValid() ? at : m_planModel->index(0, 0));
    m_courses->setRows(CoursesNotInPlan(student, coursesProgramme()), m_courses->currentKey());
}

// Ticking lists the transfer programmes of the current base programme before the grids are read,
// since coursesProgramme takes its key from that combo. After unticking, the old entries stay in
// the disabled combo but are ignored.
void TO_StudPlans::transferToggled(bool on)
{
    m_transferProgramme->setEnabled(on);
    if (on)
        fillKeyCombo(m_transferProgramme, TransferProgrammes(comboKey(m_programme)));
    RefreshPlanGrids();
}

int TO_StudPlans::currentStudent() const
{
    return m_students->currentKey();
}

void TO_StudPlans::refreshRights()
{
    const bool edit = StudyPlanWork::mayEdit();
    m_into->setEnabled(edit);
    m_outOf->setEnabled(edit);
    m_planModel->setEditable(edit);
    for (QAction* a : m_writeActions)
        a->setEnabled(edit);
}

void TO_StudPlans::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window, and
    // need neither a new check nor a load.
    if (event->spontaneous())
        return;
    refreshRights();
    if (!kv::core::AllowShowing(this, rights::StudyPlans))
        return;
    loadOnce(); // nothing is read for a user the window turns away
}

void TO_StudPlans::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ActivationChange arrives on losing the activation as well as on gaining it; only the gain
    // matters here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshRights();
}

// Takes all selected courses at once, for the year in the study-year combo. Rereading both grids
// is what makes the courses leave one and appear in the other.
void TO_StudPlans::moveInto()
{
    if (m_work.moveIntoPlan(currentStudent(), SelectedKeys(m_courses), kv::core::CurrentValue(m_studyYear)))
        safely(this, [this] { RefreshPlanGrids(); });
}

void TO_StudPlans::moveOutOf()
{
    if (m_work.moveOutOfPlan(SelectedKeys(m_plan)))
        safely(this, [this] { RefreshPlanGrids(); });
}

void TO_StudPlans::reverse()
{
    auto* model = m_courses->rows();
    if (model->rowCount() == 0)
        return;
    // Toggling the full range inverts the selection: of rows A, B and C with only B selected, A
    // and C end up selected. The check above is needed because an empty grid has no corner cells
    // to span.
    const QItemSelection all(model->index(0, 0), model->index(model->rowCount() - 1, model->columnCount() - 1));
    m_courses->selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

// Typing "Matx" when no course starts so falls back to "Mat", which keeps the cursor near the last
// match after a mistyped key. Only one character is given up, and a single typed character has no
// fallback.
void TO_StudPlans::search(const QString& text)
{
    // the first course starting with the text; else with the text before the last key
    if (!m_courses->searchPrefix({QStringLiteral("GNOS")}, text) && text.size() > 1)
        m_courses->searchPrefix({QStringLiteral("GNOS")}, text.chopped(1));
}

void TO_StudPlans::planEdited(int key, const QString& field, const QString& text, const QVariant& read)
{
    // the view is still closing its editor: write and re-read after it
    QMetaObject::invokeMethod(
        this,
        [this, key, field, text, read] {
            // Everything is captured by value, since this runs after planEdited has returned; with
            // `this` as context, Qt drops the call if the window is destroyed first. The rows are
            // reread whether or not the write succeeded, so the grid shows what is stored. Only
            // then is the editor reopened, on the fresh rows.
            bool textRefused = false;
            m_work.editPlanCell(key, field, text, read, &textRefused);
            safely(this, [this, key] { reloadPlanKeeping(key); });
            if (textRefused) // the message named the problem: the typed text waits to be corrected
                kv::ui::EditCellAgain(m_plan, planCell(key, field), text);
        },
        Qt::QueuedConnection);
}

// Finds the column by field name, so it follows the order given to setColumns: "MAC_GADS" is
// column 1 there. An unknown field or a row that is gone gives an invalid index.
QModelIndex TO_StudPlans::planCell(int key, const QString& field) const
{
    const QList<kv::ui::GridColumn>& columns = m_planModel->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].field == field)
            return m_planModel->indexOfKey(key).siblingAtColumn(c);
    return {};
}

// Lighter than RefreshPlanGrids: the course grid is left alone, and the cursor is not sent to the
// first row when the key is gone.
void TO_StudPlans::reloadPlanKeeping(int key)
{
    m_planModel->setRows(PlanRows(currentStudent()));
    const QModelIndex at = m_planModel->indexOfKey(key);
    if (at.isValid())
        m_plan->setCurrentIndex(at);
}

} // namespace kv::masterdata
