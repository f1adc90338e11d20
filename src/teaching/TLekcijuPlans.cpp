/*
 * Draws one week of lessons as a timetable, lists the lessons that do not fit the table below it,
 * and starts adding, editing, deleting, copying, export and change mails. loadSemesters fills the
 * year and semester boxes, VeidotNedelas derives m_weeks from them, and VeidotPlanaTabulu reads
 * the chosen week into m_grid and shows it. Cells and the list below refer to lessons by index
 * into m_grid.lessons, so an index is good only until the next rebuild. m_offGridChosen decides
 * whether an action takes its lesson from the list or from the table.
 */
#include "teaching/TLekcijuPlans.h"

#include "core/FileViewing.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/WriteFailure.h"
#include "documents/ReportOutput.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "teaching/Lessons.h"
#include "teaching/TLekcijuIzmainasE_mail.h"
#include "teaching/TLekcijuPlansConfig.h"
#include "teaching/TO_StundasEdit.h"
#include "teaching/TimetableRights.h"
#include "teaching/TimetableExport.h"
#include "core/ValueItems.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::teaching {

namespace {

const QString kRight = QString::fromLatin1(kv::teaching::rights::Timetable);
// the main window's menu item opens the window with this right's view flag
const QString kViewRight = QStringLiteral("29");

void say(QWidget* parent, const QString& text, kv::Prompts::Icon icon = kv::Prompts::Icon::Information)
{
    kv::prompts().message(text, icon, QString(), parent);
}

} // namespace

// Lets the user pick one of several lessons sharing a cell. Returns the position in `texts`, or -1
// when the dialog is cancelled; the first line is chosen beforehand, so OK works at once.
int ChooseLesson(QWidget* parent, const QString& caption, const QStringList& texts)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TStundasIzvele"));
    dialog.setWindowTitle(caption);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstStundas"));
    for (const QString& t : texts)
        kv::core::AddValueItem(list, t);
    list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Izvēlēties"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Atcelt"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Šajā laukā ir vairākas nodarbības. Izvēlieties vienu:")));
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(560, 240);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return list->currentRow();
}

TLekcijuPlans::TLekcijuPlans(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TLekcijuPlans"));
    setWindowTitle(QStringLiteral("Lekciju / Nodarbību plānošana"));
    // With Qt::Window the dialog is an independent window in spite of its parent.
    setWindowFlags(Qt::Window);

    auto* views = new QGroupBox(QStringLiteral("Dati :"));
    auto* viewsLayout = new QHBoxLayout(views);
    rdDati = new QButtonGroup(this);
    // The position in this list becomes the button id, which VeidotPlanaTabulu casts to GridView.
    // The order must therefore follow the values of that enum.
    const QStringList viewNames = {QStringLiteral("Lekcijas/Nodarbības"), QStringLiteral("Pasniedzēji"),
                                   QStringLiteral("Telpas")};
    for (int i = 0; i < viewNames.size(); ++i) {
        auto* b = new QRadioButton(viewNames.at(i));
        rdDati->addButton(b, i);
        viewsLayout->addWidget(b);
    }
    rdDati->button(0)->setChecked(true);
    cmbMacGads = new QComboBox;
    cmbMacGads->setObjectName(QStringLiteral("cmbMacGads"));
    cmbSemestris = new QComboBox;
    cmbSemestris->setObjectName(QStringLiteral("cmbSemestris"));
    cmbNedela = new QComboBox;
    cmbNedela->setObjectName(QStringLiteral("cmbNedela"));
    cmbNedela->setMaxVisibleItems(50);
    shDatumi = new QLabel;
    shDatumi->setObjectName(QStringLiteral("shDatumi"));
    auto* top = new QHBoxLayout;
    top->addWidget(views);
    top->addWidget(new QLabel(QStringLiteral("Mācību gads :")));
    top->addWidget(cmbMacGads);
    top->addWidget(new QLabel(QStringLiteral("semestris :")));
    top->addWidget(cmbSemestris);
    top->addWidget(new QLabel(QStringLiteral("Nedēļa :")));
    top->addWidget(cmbNedela);
    top->addWidget(shDatumi);
    top->addStretch();

    grdTabula = new QTableWidget;
    grdTabula->setObjectName(QStringLiteral("grdTabula"));
    grdTabula->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTabula->verticalHeader()->hide();
    grdTabula->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdTabula->setWordWrap(true);
    // The table and the list below are both watched for focus, so that eventFilter can note which
    // of them the user turned to last.
    grdTabula->installEventFilter(this);
    lstArpus = new QListWidget;
    lstArpus->setObjectName(QStringLiteral("lstArpus"));
    lstArpus->setMaximumHeight(90);
    lstArpus->installEventFilter(this);
    auto* offLabel = new QLabel(QStringLiteral("Nodarbības ārpus tabulas (laiks nav starp stundu laikiem vai diena nav darba diena):"));
    offLabel->setObjectName(QStringLiteral("lblArpus"));

    auto button = [](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption);
        b->setObjectName(name);
        return b;
    };
    btNew = button(QStringLiteral("btNew"), QStringLiteral("Pievienot"));
    btEdit = button(QStringLiteral("btEdit"), QStringLiteral("Labot"));
    btDelete = button(QStringLiteral("btDelete"), QStringLiteral("Dzēst"));
    btKopet = button(QStringLiteral("btKopet"), QStringLiteral("Kopēt semestrim"));
    btUzExcel = button(QStringLiteral("btUzExcel"), QStringLiteral("Uz EXCEL"));
    btConfig = button(QStringLiteral("btConfig"), QStringLiteral("Parametri"));
    btIzmainasE_mail = button(QStringLiteral("btIzmainasE_mail"), QStringLiteral("Izmaiņas"));
    btClose = button(QStringLiteral("btClose"), QStringLiteral("Aizvērt"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btNew, btEdit, btDelete, btKopet, btUzExcel, btConfig, btIzmainasE_mail})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdTabula, 1);
    layout->addWidget(offLabel);
    layout->addWidget(lstArpus);
    layout->addLayout(buttons);
    resize(1100, 700);

    connect(rdDati, &QButtonGroup::idClicked, this, [this] { VeidotPlanaTabulu(); });
    // another year or semester: a new week list and its first week at once
    connect(cmbMacGads, &QComboBox::activated, this, [this] { VeidotNedelas(); VeidotPlanaTabulu(); });
    connect(cmbSemestris, &QComboBox::activated, this, [this] { VeidotNedelas(); VeidotPlanaTabulu(); });
    // activated is sent for the user's choice and not for setCurrentIndex, so VeidotNedelas can
    // refill this box without setting off a rebuild.
    connect(cmbNedela, &QComboBox::activated, this, [this] { VeidotPlanaTabulu(); });
    connect(btNew, &QPushButton::clicked, this, &TLekcijuPlans::newLesson);
    connect(btEdit, &QPushButton::clicked, this, &TLekcijuPlans::editLesson);
    connect(btDelete, &QPushButton::clicked, this, &TLekcijuPlans::deleteLesson);
    connect(btKopet, &QPushButton::clicked, this, &TLekcijuPlans::copyWeek);
    connect(btUzExcel, &QPushButton::clicked, this, &TLekcijuPlans::exportCsv);
    connect(btConfig, &QPushButton::clicked, this, &TLekcijuPlans::showConfig);
    connect(btIzmainasE_mail, &QPushButton::clicked, this, &TLekcijuPlans::showChanges);
    // Hiding keeps the window with its chosen semester, week and grid for the next showing.
    connect(btClose, &QPushButton::clicked, this, &QWidget::hide);
    connect(grdTabula, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_canEdit)
            editLesson();
    });
    // Sets the flag itself before editing, so that editLesson takes the lesson from this list and
    // not from the current table cell.
    connect(lstArpus, &QListWidget::itemDoubleClicked, this, [this] {
        m_offGridChosen = true;
        if (m_canEdit)
            editLesson();
    });
}

TLekcijuPlans::~TLekcijuPlans() = default;

// Sets the buttons from the rights. Copying a week adds lessons, so it follows the right to add.
// The actions ask HasRight again when they run, so the button state is not their sole check.
void TLekcijuPlans::readRights()
{
    using namespace kv::core;
    m_canEdit = HasRight(kRight, Edit);
    m_canNew = HasRight(kRight, New);
    m_canDelete = HasRight(kRight, Delete);
    btEdit->setEnabled(m_canEdit);
    btNew->setEnabled(m_canNew);
    btKopet->setEnabled(m_canNew);
    btDelete->setEnabled(m_canDelete);
}

void TLekcijuPlans::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they need no new check or reading.
    if (event->spontaneous())
        return;
    if (!kv::core::HasRight(kViewRight, kv::core::View)) {
        // hiding from inside the show event would leave the window half shown
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
        say(this, QStringLiteral("Jums nav tiesību atvērt šo logu !!!"), kv::Prompts::Icon::Warning);
        return;
    }
    // The rights are read at each showing that gets this far, the data at the first one alone.
    readRights();
    if (m_loaded)
        return;
    m_loaded = true;
    try {
        // The order matters: the week list is made from the year and semester boxes, and the table
        // from the week list.
        loadSemesters();
        VeidotNedelas();
        VeidotPlanaTabulu();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Lekciju plānu neizdevās nolasīt !!!"), e.serverText(), this);
    }
}

// Moving the focus to a button changes nothing here, so "Labot" or "Dzēst" still acts on whichever
// of the two had the focus last. The event is passed on in each case, so both widgets handle it as
// usual.
bool TLekcijuPlans::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == lstArpus)
            m_offGridChosen = true;
        else if (watched == grdTabula)
            m_offGridChosen = false;
    }
    return QDialog::eventFilter(watched, event);
}

// Fills the year and semester boxes and picks the semester that DefaultSemester finds for today. A
// negative answer means none was found, and the boxes keep the choice they got while being filled.
void TLekcijuPlans::loadSemesters()
{
    m_semesters = ReadSemesters(kv::core::sessionTransaction());
    cmbMacGads->clear();
    kv::core::AddValueItems(cmbMacGads, SemesterYears(m_semesters));
    cmbSemestris->clear();
    cmbSemestris->addItems(SemesterNumbers(m_semesters));
    const int chosen = DefaultSemester(m_semesters, kv::clock::today());
    if (chosen >= 0) {
        cmbMacGads->setCurrentIndex(kv::core::FindValue(cmbMacGads, m_semesters.at(chosen).year));
        // The semester box holds plain numbers as text, so number 2 is looked up as "2".
        cmbSemestris->setCurrentIndex(cmbSemestris->findText(QString::number(m_semesters.at(chosen).number)));
    }
}

// Rebuilds m_weeks and the week box together, so that a position in the box is an index into
// m_weeks. It does not redraw the table; callers do that next.
void TLekcijuPlans::VeidotNedelas()
{
    const QDate today = kv::clock::today();
    m_weeks = SemesterWeeks(m_semesters, kv::core::CurrentValue(cmbMacGads), cmbSemestris->currentText(), today);
    cmbNedela->clear();
    int current = 0;
    for (int i = 0; i < m_weeks.size(); ++i) {
        // The box shows positions counted from 1: the entry "3" stands for m_weeks.at(2).
        cmbNedela->addItem(QString::number(i + 1));
        if (m_weeks.at(i).contains(today))
            current = i;
    }
    // the week of today when the semester holds it, else its first week
    cmbNedela->setCurrentIndex(current);
}

// An empty week box has index -1. It becomes 0 here, which fits the substitute week that
// VeidotPlanaTabulu puts into an empty m_weeks.
int TLekcijuPlans::currentWeek() const
{
    const int i = cmbNedela->currentIndex();
    return i < 0 || i >= m_weeks.size() ? 0 : i;
}

// Reads the chosen week and redraws the table and the list under it from m_grid. It runs after
// each change of view, year, semester or week and after adding, editing or deleting, so it also
// brings in what others have saved meanwhile.
void TLekcijuPlans::VeidotPlanaTabulu()
{
    // Clearing the table loses the current cell, so its place is remembered for the end of the
    // method.
    const int oldRow = grdTabula->currentRow(), oldColumn = grdTabula->currentColumn();
    // Without weeks a single-day week of today stands in, so that m_weeks.at() below has something
    // to return.
    if (m_weeks.isEmpty())
        m_weeks = {Week{kv::clock::today(), kv::clock::today()}};
    const Week week = m_weeks.at(currentWeek());
    shDatumi->setText(week.first.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ")
                      + week.last.toString(QStringLiteral("dd.MM.yyyy")));
    // No checked button gives -1, which is bounded to 0, the lessons view.
    const GridView view = static_cast<GridView>(qBound(0, rdDati->checkedId(), 2));
    auto& tr = kv::core::sessionTransaction();
    try {
        // The reading is finished before the table is cleared. On failure m_grid and the table
        // both stay as they were, and the cells still match the lessons behind them.
        m_grid = BuildWeekGrid(view, week, ReadTimetableSettings(tr), ReadWeekLessons(tr, view, week));
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Lekciju plānu neizdevās nolasīt !!!"), e.serverText(), this);
        return;
    }

    grdTabula->clear();
    grdTabula->setRowCount(int(m_grid.rows.size()));
    // Column 0 carries the row texts, so column c of m_grid is column c + 1 of the table: five
    // grid columns make six here. selectCell and currentGridColumn convert between the two.
    grdTabula->setColumnCount(1 + int(m_grid.columns.size()));
    QStringList headings = {QString()};
    for (const GridColumn& c : m_grid.columns)
        headings << kv::core::ShownText(c.heading);
    grdTabula->setHorizontalHeaderLabels(headings);
    QFont bold = grdTabula->font();
    bold.setBold(true);
    const QBrush headingBrush(QColor(225, 225, 225));
    for (int r = 0; r < m_grid.rows.size(); ++r) {
        const GridRow& row = m_grid.rows.at(r);
        auto* first = new QTableWidgetItem(kv::core::ShownText(row.text));
        first->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        first->setBackground(headingBrush);
        if (row.dayHeading)
            first->setFont(bold);
        grdTabula->setItem(r, 0, first);
        for (int c = 0; c < m_grid.columns.size(); ++c) {
            auto* item = new QTableWidgetItem(kv::core::ShownText(m_grid.cellText(r, c)));
            if (row.dayHeading)
                item->setBackground(headingBrush);
            // The tip describes each lesson of the cell in the words also used by the list below
            // the table and by ChooseLesson.
            QStringList tips;
            for (int i : m_grid.cellLessons(r, c))
                tips << kv::core::ShownText(OffGridText(m_grid.lessons.at(i))); // a line per lesson
            item->setToolTip(tips.join(u'\n'));
            grdTabula->setItem(r, c + 1, item);
        }
    }
    grdTabula->setColumnWidth(0, 175);
    for (int c = 1; c <= m_grid.columns.size(); ++c)
        grdTabula->setColumnWidth(c, 180);
    // Done after the widths are set, because the height of wrapped text depends on the column
    // width.
    grdTabula->resizeRowsToContents();

    lstArpus->clear();
    // Lines are added in the order of m_grid.offGrid; chosenLesson uses the line number as an
    // index into it.
    for (int i : m_grid.offGrid)
        kv::core::AddValueItem(lstArpus, OffGridText(m_grid.lessons.at(i)));
    const bool anyOff = !m_grid.offGrid.isEmpty();
    lstArpus->setVisible(anyOff);
    findChild<QLabel*>(QStringLiteral("lblArpus"))->setVisible(anyOff);
    // Without this reset the actions would go on looking for their lesson in a hidden, empty list
    // and find none.
    if (!anyOff)
        m_offGridChosen = false;

    // The old cell is bounded to the new size: row 12 of a table that now has 10 rows becomes row
    // 9, and -1 (no cell before) becomes 0.
    if (grdTabula->rowCount() > 0)
        grdTabula->setCurrentCell(qBound(0, oldRow, grdTabula->rowCount() - 1),
                                  qBound(0, oldColumn, grdTabula->columnCount() - 1));
}

// Takes a column of m_grid, where -1 means the column of row texts. The flag is cleared by hand,
// because making a cell current does not give the table the focus.
void TLekcijuPlans::selectCell(int row, int column)
{
    m_offGridChosen = false;
    grdTabula->setCurrentCell(row, column + 1);
}

// The counterpart of selectCell for the list: later actions take their lesson from here until the
// table is chosen again.
void TLekcijuPlans::selectOffGrid(int index)
{
    m_offGridChosen = true;
    lstArpus->setCurrentRow(index);
}

int TLekcijuPlans::currentGridRow() const
{
    return grdTabula->currentRow();
}

// Gives -1 for the column of row texts and -2 when no cell is current (-1 less 1), so a test for
// less than 0 covers both.
int TLekcijuPlans::currentGridColumn() const
{
    return grdTabula->currentColumn() - 1;
}

// Gives an index into m_grid.lessons, -1 when there is no lesson at the chosen place, or -2 when
// the user cancelled the choice among several. Callers keep the two apart: -1 brings a message, -2
// ends silently.
int TLekcijuPlans::chosenLesson(const QString& verb)
{
    if (m_offGridChosen) {
        const int at = lstArpus->currentRow();
        return at >= 0 && at < m_grid.offGrid.size() ? m_grid.offGrid.at(at) : -1;
    }
    const QList<int> lessons = m_grid.cellLessons(currentGridRow(), currentGridColumn());
    // With one lesson there is nothing to ask, and with none the default of value() gives -1.
    if (lessons.size() <= 1)
        return lessons.value(0, -1);
    QStringList texts;
    for (int i : lessons)
        texts << OffGridText(m_grid.lessons.at(i));
    const int picked = ChooseLesson(this, verb, texts);
    // The answer is a position in `texts`, which follows `lessons`: with lessons 2 and 5, picking
    // position 1 gives 5.
    return picked < 0 ? -2 : lessons.at(picked);
}

// Made at first use and kept. newLesson relies on that, since the Preset left in the editor feeds
// the next new lesson.
TO_StundasEdit* TLekcijuPlans::editor()
{
    if (!m_editor)
        m_editor = new TO_StundasEdit(this);
    return m_editor;
}

// exportCsv asks this window for its options even if the user has not opened it, so it may be
// created without being shown.
TLekcijuPlansConfig* TLekcijuPlans::config()
{
    if (!m_config)
        m_config = new TLekcijuPlansConfig(this);
    return m_config;
}

// The same window is used again each time, so a sending started in it is still known when it is
// reopened.
TLekcijuIzmainasE_mail* TLekcijuPlans::changesWindow()
{
    if (!m_changes)
        m_changes = new TLekcijuIzmainasE_mail(this);
    return m_changes;
}

void TLekcijuPlans::newLesson()
{
    if (!kv::core::HasRight(kRight, kv::core::New))
        return;
    TO_StundasEdit* ed = editor();
    // The editor is shared with editLesson, so the key left from an earlier edit must go;
    // otherwise that lesson would open instead of a new one.
    ed->EditKey = 0;
    // While the list below has the choice, no table cell counts, and -1 is passed for both row and
    // column.
    const int row = m_offGridChosen ? -1 : currentGridRow();
    const int column = m_offGridChosen ? -1 : currentGridColumn();
    const int cell = m_grid.cellLessons(row, column).value(0, -1);
    // The previous Preset goes in and the result replaces it, so NewLessonFromGrid can combine the
    // earlier values with the chosen place. `cell` is the first lesson there, or -1.
    ed->Preset = NewLessonFromGrid(m_grid, row, column, cell, ed->Preset);
    ed->exec();
    VeidotPlanaTabulu();
}

void TLekcijuPlans::editLesson()
{
    if (!kv::core::HasRight(kRight, kv::core::Edit))
        return;
    const int lesson = chosenLesson(QStringLiteral("Labot"));
    if (lesson == -2)
        return;
    if (lesson < 0) {
        say(this, QStringLiteral("Nav datu, ko labot !!!"));
        return;
    }
    TO_StundasEdit* ed = editor();
    // The index is turned into the lesson's own key here, because the rebuild after the editor
    // closes replaces m_grid.
    ed->EditKey = m_grid.lessons.at(lesson).isn;
    ed->exec();
    VeidotPlanaTabulu();
}

void TLekcijuPlans::deleteLesson()
{
    if (!kv::core::HasRight(kRight, kv::core::Delete))
        return;
    // The column of row texts holds no lessons, so it gets its own message instead of the general
    // one about missing data.
    if (!m_offGridChosen && currentGridColumn() < 0) {
        say(this, QStringLiteral("Šis ir nedzēšamais lauks !!!"));
        return;
    }
    const int lesson = chosenLesson(QStringLiteral("Dzēst"));
    if (lesson == -2)
        return;
    if (lesson < 0) {
        say(this, QStringLiteral("Nav datu, ko dzēst !!!"));
        return;
    }
    // Any answer other than Ok, closing the question included, leaves the lesson alone.
    if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties dzēst ierakstu ?"), kv::Prompts::Buttons::OkCancel,
                          QString(), kv::Prompts::Icon::Question, this, kv::Prompts::Answer::Cancel)
        != kv::Prompts::Answer::Ok)
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        // False means the lesson was no longer there, for instance deleted from another
        // workstation since the grid was read. That is told as a message and not treated as a
        // failure.
        const bool deleted = DeleteLesson(uow.transaction(), m_grid.lessons.at(lesson).isn);
        uow.commit();
        if (!deleted)
            say(this, QStringLiteral("Šī nodarbība jau ir dzēsta !!!"));
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Delete, kv::ui::DescribeFailure(e),
                                   QStringLiteral("Nodarbību neizdevās dzēst !!!"));
    }
    // Rebuilt after a failure as well, so the table shows what the database now holds.
    VeidotPlanaTabulu();
}

// Copies the chosen week to other weeks of the semester and reports the outcome in one message:
// what was copied, which weeks were passed over and how many lessons had no day to go to.
void TLekcijuPlans::copyWeek()
{
    if (!kv::core::HasRight(kRight, kv::core::New))
        return;
    if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties kopēt nedēļu pārējām semestra nedēļām ?"),
                          kv::Prompts::Buttons::YesNo, QString(), kv::Prompts::Icon::Question, this,
                          kv::Prompts::Answer::No)
        != kv::Prompts::Answer::Yes)
        return;
    // Judged by the grid as last read; CopyWeek itself gets the weeks and the position of the
    // source week, not these lessons.
    if (m_grid.lessons.isEmpty()) {
        say(this, QStringLiteral("Šajā nedēļā nav nodarbību, ko kopēt !!!"));
        return;
    }
    CopyWeekResult r;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        // All weeks are written in one unit of work. A throw skips the commit, which is what the
        // message about nothing being saved rests on.
        r = CopyWeek(uow.transaction(), m_weeks, currentWeek());
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e),
                                   QStringLiteral("Nedēļu neizdevās nokopēt; nekas nav saglabāts !!!"));
        return;
    }
    // Twelve lessons copied into three weeks read as "Nokopētas nodarbības: 12 (nedēļās: 3)"; the
    // two additions below appear just when they have something to tell.
    QString text = r.lessonsCopied > 0
        ? QStringLiteral("Dati nokopēti !!!\nNokopētas nodarbības: %1 (nedēļās: %2).").arg(r.lessonsCopied).arg(r.weeksFilled)
        : QStringLiteral("Nekas nav nokopēts: semestrī nav tukšu nedēļu, kurās kopēt !!!");
    if (!r.skippedWeeks.isEmpty()) {
        QStringList weeks;
        for (int w : r.skippedWeeks)
            weeks << QString::number(w);
        text += QStringLiteral("\nIzlaistas nedēļas, kurās jau ir nodarbības: ") + weeks.join(QStringLiteral(", ")) + u'.';
    }
    if (r.lessonsLeftOut > 0)
        text += QStringLiteral("\nNodarbības, kuru nedēļas diena neietilpst semestrī, nav kopētas: %1.").arg(r.lessonsLeftOut);
    say(this, text);
}

// Writes the grid as it is shown, so the file follows the chosen week and view. The output path is
// settled first, and a refused path ends the export before the database is read.
void TLekcijuPlans::exportCsv()
{
    const QString failed = QStringLiteral("Failu NODARBIBAS.CSV neizdevās izveidot !!!");
    const kv::settings::Checked<QString> path = kv::documents::ReportOutputPath(TimetableCsvName);
    if (!path) {
        kv::prompts().failure(kv::documents::OutputRefusedText(failed, path.refusal()), {}, this);
        return;
    }
    try {
        // The grid's lessons supply the keys, and ReadExportLessons fetches the data for the file
        // by them.
        QList<int> keys;
        for (const WeekLesson& l : m_grid.lessons)
            keys << l.isn;
        const QStringList lines =
            TimetableCsvLines(m_grid, config()->options(), ReadExportLessons(kv::core::sessionTransaction(), keys));
        // A returned text is the reason the file could not be written; an empty result means
        // success. Database errors take the other way, through the catch below.
        if (const auto why = WriteTimetableCsv(*path, lines)) {
            kv::prompts().failure(*why, {}, this);
            return;
        }
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(failed, e.serverText(), this);
        return;
    }
    say(this, kv::core::FileMadeText(QStringLiteral("Fails NODARBIBAS.CSV izveidots !"), *path));
}

void TLekcijuPlans::showConfig()
{
    config()->exec();
}

void TLekcijuPlans::showChanges()
{
    changesWindow()->exec();
}

} // namespace kv::teaching
