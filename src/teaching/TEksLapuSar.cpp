/*
 * Lists grade sheets one line each and narrows them by the filter boxes above the list. When the
 * user changes a filter, AtlasitLapas turns the widgets into a SheetListFilter, reads the matching
 * lines and hands them to the grid. The programme box decides what the course-year, group, plan
 * and course boxes offer, so those are refilled before the list is read again. Choosing a line
 * passes its columns to the grade window and closes the dialog. The Moodle buttons write to the
 * sheet of the current line in a unit of work of their own and then reread the list.
 */
#include "teaching/TEksLapuSar.h"

#include "core/AssignmentPicker.h"
#include "core/MyProcLookups.h"
#include "core/PickerLists.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/TeachingRights.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/WriteFailure.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "teaching/GradeSheets.h"
#include "teaching/GradeWindowParts.h"
#include "teaching/TO_AtzimesEdit.h"
#include "core/ValueItems.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::teaching {

namespace {

// The second text of each pair is a column name in the row set of SheetLines. choose() reads
// several of these by name and also needs ISSTUDPROGR, ISSEMESTRIS, ISSTUDKURSS and ISPASNIEDZEJS,
// which are not shown here, so a change to the query has to keep both groups.
const QList<kv::ui::GridColumn>& listColumns()
{
    static const QList<kv::ui::GridColumn> columns = {
        {QStringLiteral("Stud.progr."), QStringLiteral("STUD_PROGR")},
        {QStringLiteral("Kurss"), QStringLiteral("KURSS")},
        {QStringLiteral("Grupa"), QStringLiteral("GRUPA")},
        {QStringLiteral("Individ.plāns"), QStringLiteral("INDIVID_PLANS")},
        {QStringLiteral("Māc. gads"), QStringLiteral("MAC_GADS")},
        {QStringLiteral("Sem."), QStringLiteral("SEMESTRIS")},
        {QStringLiteral("Lapa"), QStringLiteral("LAPAS_NR")},
        {QStringLiteral("Stud.kurss"), QStringLiteral("PRIEKSMETS")},
        {QStringLiteral("Pasniedzējs"), QStringLiteral("PASNIEDZEJS_FIO")},
        {QStringLiteral("Kontroles veids"), QStringLiteral("KONTR_VEIDS")},
        {QStringLiteral("Skaits"), QStringLiteral("SKAITS")},
        {QStringLiteral("Datums"), QStringLiteral("DATUMI")},
        {QStringLiteral("Moodle kods"), QStringLiteral("MOODLE_ID")},
    };
    return columns;
}

// The rows' `shown` column, keyed; the first row chosen.
void fillKeyed(QComboBox* box, const kv::db::RowSet& rs, const QString& shown)
{
    FillKeyedCombo(box, rs, shown);
    const QSignalBlocker block(box);
    // An empty row set leaves the box without a choice (-1) instead of an index with no item
    // behind it.
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

} // namespace

// The grade window is both the parent and the receiver of choose(). The lists are filled and first
// read before the signals are connected, so the filling cannot set off a reload through them.
TEksLapuSar::TEksLapuSar(TO_AtzimesEdit* gradeWindow)
    : QDialog(gradeWindow)
    , m_grades(gradeWindow)
{
    setObjectName(QStringLiteral("TEksLapuSar"));
    setWindowTitle(QStringLiteral("Eksamenācijas lapu saraksts"));
    auto* grid = new QGridLayout;
    int row = 0;
    // Puts a label, a combo box and, when `all` is given, a tick box on the next grid row. `row`
    // is captured by reference and counted up, so the order of the calls below is the order on
    // screen. The tick boxes start ticked, which leaves those filters open at first.
    auto pair = [&](const char* label, const char* name, QCheckBox** all, const char* allName, const char* allText) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid->addWidget(c, row, 1);
        if (all) {
            *all = new QCheckBox(QString::fromUtf8(allText), this);
            (*all)->setObjectName(QString::fromLatin1(allName));
            (*all)->setChecked(true);
            grid->addWidget(*all, row, 2);
        }
        ++row;
        return c;
    };
    cmbStudijuProgramma = pair("Studiju programma", "cmbStudijuProgramma", &chkVisasProgr, "chkVisasProgr", "Visi");
    cmbKurss = pair("Kurss", "cmbKurss", &chkVisiKursi, "chkVisiKursi", "Visi");
    cmbGrupa = pair("Grupa", "cmbGrupa", &chkVisasGrupas, "chkVisasGrupas", "Visas");
    // The plan has no tick box of its own: filter() passes its position and text in each case.
    cmbIndividPlans = pair("Ind.Plans", "cmbIndividPlans", nullptr, nullptr, nullptr);
    cmbMacGads = pair("Mācību gads", "cmbMacGads", &chkVisMacGadi, "chkVisMacGadi", "Visi");
    ISSEMESTRIS = pair("Semestri", "ISSEMESTRIS", &chkVisiSemestri, "chkVisiSemestri", "Visi");
    cmbStudKurss = pair("Studiju kurss", "cmbStudKurss", &chkVisiStudKursi, "chkVisiStudKursi", "Visi");
    cmbDocetajs = pair("Docētajs", "cmbDocetajs", &chkVisiPasniedzeji, "chkVisiPasniedzeji", "Visi");
    shDatums = new kv::ui::DateField(this);
    shDatums->setObjectName(QStringLiteral("shDatums"));
    // Today is just a starting value: the ticked box beside it keeps the date out of the filter
    // until a date is entered or the tick is removed.
    shDatums->setDate(kv::clock::today());
    chkVisiDatumi = new QCheckBox(QStringLiteral("Visi"), this);
    chkVisiDatumi->setObjectName(QStringLiteral("chkVisiDatumi"));
    chkVisiDatumi->setChecked(true);
    grid->addWidget(new QLabel(QStringLiteral("Eksamenācijas datums"), this), row, 0);
    grid->addWidget(shDatums, row, 1);
    grid->addWidget(chkVisiDatumi, row, 2);

    rdVeids = new QButtonGroup(this);
    auto* kindBox = GradeKindBox(this, rdVeids, QStringLiteral("rdVeids"), QStringLiteral("Visi"), 1);
    // Id 4 is the choice without a restriction: filter() turns an id outside 0 to 3 into -1.
    rdVeids->button(4)->setChecked(true);
    // The date row was added without counting `row` up. After eight pairs `row` is 8, the date
    // stands in row 8, and the box spans 8 + 1 = 9 rows, level with the whole filter block.
    grid->addWidget(kindBox, 0, 3, row + 1, 1);

    grdEksLapuSaraksts = new kv::ui::KeyedGrid(this);
    grdEksLapuSaraksts->setObjectName(QStringLiteral("grdEksLapuSaraksts"));
    grdEksLapuSaraksts->setColumns(listColumns());

    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btOK = button("Izvēlēties", "btOK");
    btClose = button("Aizvērt", "btClose");
    btMoodle = button("Moodle kods", "btMoodle");
    btDelMoodle = button("Dzēst Moodle kodu", "btDelMoodle");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btOK);
    buttons->addWidget(btMoodle);
    buttons->addWidget(btDelMoodle);
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(grdEksLapuSaraksts, 1);
    layout->addLayout(buttons);
    resize(1100, 650);

    // the e-learning codes need a picker and the right to edit grades
    const bool canLink = m_grades->canEdit() || kv::core::HasRight(kv::teaching::rights::GradeSheets, kv::core::Edit);
    // Linking needs a provider of assignments, clearing does not, so without a picker the clearing
    // button can still be enabled.
    btMoodle->setEnabled(canLink && kv::core::AssignmentPickers() != nullptr);
    btDelMoodle->setEnabled(canLink);

    auto& tr = kv::core::sessionTransaction();
    try {
        m_filling = true;
        fillKeyed(ISSEMESTRIS, SemesterList(tr, -1, {}), QStringLiteral("SHRINDA"));
        // fillKeyed has just chosen the first semester; this takes the choice back, so the box
        // opens empty beside its ticked "Visi".
        ISSEMESTRIS->setCurrentIndex(-1);
        {
            const QSignalBlocker b(cmbMacGads);
            kv::core::FillStudyYearCombo(cmbMacGads, 0);
        }
        // The programme comes first, because AtjaunotFiltrus reads its key to fill the dependent
        // boxes.
        fillKeyed(cmbStudijuProgramma, ProgrammeList(tr), QStringLiteral("SHOWN"));
        AtjaunotFiltrus();
        fillKeyed(cmbDocetajs, kv::core::TeacherChoices(tr, kv::core::TeacherSet::Working), QStringLiteral("FIO"));
        m_filling = false;
        AtlasitLapas();
    } catch (const kv::db::DbError& e) {
        // The flag must fall on failure too: reload returns at once while it is set, and the
        // filters would stay dead for the life of the dialog.
        m_filling = false;
        kv::prompts().failure(QStringLiteral("Sarakstu neizdevās nolasīt !!!"), e.serverText(), this);
    }

    // The shared end of the filter signals. It takes no arguments, so it can be connected to
    // signals with different parameters.
    auto reload = [this] {
        if (m_filling)
            return;
        // a date that is no date filters nothing: it is refused first
        if (!chkVisiDatumi->isChecked() && !shDatums->verify())
            return;
        // AtlasitLapas lets a DbError through, and an exception must not travel on into Qt's
        // signal delivery, so it is turned into a message here.
        try {
            AtlasitLapas();
        } catch (const kv::db::DbError& e) {
            kv::prompts().failure(QStringLiteral("Sarakstu neizdevās nolasīt !!!"), e.serverText(), this);
        }
    };
    // Makes a slot for one filter: picking a value means the user wants to filter by it, so the
    // "all" tick goes first and filter() then takes the value into account.
    auto untickAndReload = [reload](QCheckBox* box) {
        return [box, reload] {
            box->setChecked(false);
            reload();
        };
    };
    // The dependent boxes are refilled between the untick and the reload, so that filter() reads
    // values belonging to the new programme.
    connect(cmbStudijuProgramma, &QComboBox::activated, this, [this, reload] {
        chkVisasProgr->setChecked(false);
        AtjaunotFiltrus();
        reload();
    });
    connect(cmbKurss, &QComboBox::activated, this, [this, reload] {
        chkVisiKursi->setChecked(false);
        refreshGroups();
        reload();
    });
    // Of the other boxes only the plans depend on the group, so the groups themselves are not
    // refilled, which would lose the choice just made.
    connect(cmbGrupa, &QComboBox::activated, this, [this, reload] {
        chkVisasGrupas->setChecked(false);
        const QSignalBlocker b(cmbIndividPlans);
        kv::core::FillIndividualPlanCombo(cmbIndividPlans, ComboKey(cmbStudijuProgramma), kv::core::CurrentValue(cmbKurss), kv::core::CurrentValue(cmbGrupa));
        reload();
    });
    connect(cmbIndividPlans, &QComboBox::activated, this, reload);
    connect(cmbMacGads, &QComboBox::activated, this, untickAndReload(chkVisMacGadi));
    connect(ISSEMESTRIS, &QComboBox::activated, this, untickAndReload(chkVisiSemestri));
    connect(cmbStudKurss, &QComboBox::activated, this, untickAndReload(chkVisiStudKursi));
    connect(cmbDocetajs, &QComboBox::activated, this, untickAndReload(chkVisiPasniedzeji));
    connect(shDatums, &kv::ui::DateField::dateEntered, this, untickAndReload(chkVisiDatumi));
    // clicked, unlike toggled, is not sent for setChecked. The slots above can therefore clear a
    // tick without causing a second reading.
    for (QCheckBox* b : {chkVisasProgr, chkVisiKursi, chkVisasGrupas, chkVisMacGadi, chkVisiSemestri, chkVisiStudKursi,
                         chkVisiPasniedzeji, chkVisiDatumi})
        connect(b, &QCheckBox::clicked, this, reload);
    connect(rdVeids, &QButtonGroup::idClicked, this, reload);
    connect(btOK, &QPushButton::clicked, this, &TEksLapuSar::choose);
    connect(grdEksLapuSaraksts, &kv::ui::KeyedGrid::chosen, this, &TEksLapuSar::choose);
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btMoodle, &QPushButton::clicked, this, &TEksLapuSar::linkAssignment);
    connect(btDelMoodle, &QPushButton::clicked, this, &TEksLapuSar::clearAssignment);
}

void TEksLapuSar::refreshGroups()
{
    // Takes the programme and course year shown in the boxes even while their "all" boxes are
    // ticked; the ticks matter to filter() alone.
    RefillGroupsAndPlans(cmbGrupa, cmbIndividPlans, ComboKey(cmbStudijuProgramma), kv::core::CurrentValue(cmbKurss));
}

// Refills what hangs on the programme. The course years go first, because refreshGroups reads the
// year from cmbKurss; in the other order the groups would be looked up for the year left from the
// previous programme.
void TEksLapuSar::AtjaunotFiltrus()
{
    {
        const QSignalBlocker b(cmbKurss);
        kv::core::FillCourseCombo(cmbKurss, ComboKey(cmbStudijuProgramma), false);
    }
    refreshGroups();
    fillKeyed(cmbStudKurss, CourseList(kv::core::sessionTransaction(), ComboKey(cmbStudijuProgramma)), QStringLiteral("GNOS"));
}

// A ticked "all" box leaves its field at the SheetListFilter default. Groups work differently: the
// group text is passed in any case and allGroups tells whether all are wanted.
SheetListFilter TEksLapuSar::filter() const
{
    SheetListFilter f;
    if (!chkVisasProgr->isChecked())
        f.programme = ComboKey(cmbStudijuProgramma);
    if (!chkVisiKursi->isChecked())
        f.courseYear = kv::core::CurrentValue(cmbKurss);
    f.allGroups = chkVisasGrupas->isChecked();
    f.group = kv::core::CurrentValue(cmbGrupa);
    // An empty plan box has index -1, which becomes 0 here; index 2 stays 2.
    f.planIndex = std::max(0, cmbIndividPlans->currentIndex());
    f.planText = kv::core::CurrentValue(cmbIndividPlans);
    if (!chkVisMacGadi->isChecked())
        f.studyYear = kv::core::CurrentValue(cmbMacGads);
    if (!chkVisiSemestri->isChecked())
        f.semester = ComboKey(ISSEMESTRIS);
    if (!chkVisiStudKursi->isChecked())
        f.course = ComboKey(cmbStudKurss);
    if (!chkVisiPasniedzeji->isChecked())
        f.teacher = ComboKey(cmbDocetajs);
    if (!chkVisiDatumi->isChecked())
        f.date = shDatums->date();
    const int kind = rdVeids->checkedId();
    // Kind 2 stays 2, while 4 ("Visi") and -1 (no button checked) both become -1.
    f.kind = kind >= 0 && kind <= 3 ? kind : -1;
    return f;
}

// Reads the lines before touching the grid, so a failed reading leaves the previous list standing.
// The DbError goes on to the caller, which picks the message.
void TEksLapuSar::AtlasitLapas()
{
    kv::db::RowSet lines;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        lines = SheetLines(kv::core::sessionTransaction(), filter());
    } catch (...) {
        // Override cursors are stacked for the whole application. Without this restore an
        // exception would leave the wait cursor on in all its windows.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // the line that was current stays current
    grdEksLapuSaraksts->setRows(std::move(lines), grdEksLapuSaraksts->currentKey());
}

// Returns a reference, not a copy: do not keep it across AtlasitLapas, which gives the grid new
// rows.
const kv::db::RowSet& TEksLapuSar::lines() const
{
    return grdEksLapuSaraksts->rows()->rowSet();
}

// Hands the current line to the grade window. Programme, semester, course and teacher go as
// integer keys, while course year, group, plan, study year and sheet number go as the text of the
// line. Without a current line the dialog stays open.
void TEksLapuSar::choose()
{
    if (grdEksLapuSaraksts->currentKey() <= 0)
        return;
    auto v = [&](const char* c) { return grdEksLapuSaraksts->currentValue(QString::fromLatin1(c)); };
    m_grades->selectSheet(v("ISSTUDPROGR").toInt(), v("KURSS").toString(), v("GRUPA").toString(), v("INDIVID_PLANS").toString(),
                          v("MAC_GADS").toString(), v("ISSEMESTRIS").toInt(), v("ISSTUDKURSS").toInt(), v("LAPAS_NR").toString(),
                          v("ISPASNIEDZEJS").toInt());
    close();
}

// Collects the key from the columns of the line that is current at the time of the call.
SheetKey TEksLapuSar::currentSheet() const
{
    return SheetKeyOfLine([this](const QString& column) { return grdEksLapuSaraksts->currentValue(column); });
}

void TEksLapuSar::linkAssignment()
{
    kv::core::AssignmentPicker* picker = kv::core::AssignmentPickers();
    if (grdEksLapuSaraksts->currentKey() <= 0 || !picker || !kv::core::HasRight(kv::teaching::rights::GradeSheets, kv::core::Edit))
        return;
    // Taken before the picker opens, so the codes go to the sheet that was current at the click.
    const SheetKey sheet = currentSheet();
    const kv::core::AssignmentChoice choice = picker->pickAssignment(this);
    try {
        // Without a positive gradeId nothing is written, but the list is still read again.
        if (choice.gradeId > 0) {
            // Both codes are set in one unit; a throw from SetAssignmentCodes skips the commit and
            // ends in the message below.
            kv::db::UnitOfWork uow(kv::core::sessionConnection());
            SetAssignmentCodes(uow.transaction(), sheet, choice.assignId, choice.gradeId);
            uow.commit();
        }
        AtlasitLapas();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e),
                                   QStringLiteral("Moodle kodu neizdevās saglabāt !!!"));
    }
}

void TEksLapuSar::clearAssignment()
{
    if (grdEksLapuSaraksts->currentKey() <= 0 || !kv::core::HasRight(kv::teaching::rights::GradeSheets, kv::core::Edit))
        return;
    // The key is fixed before the question is asked, so the answer concerns the sheet that was
    // current at the click.
    const SheetKey sheet = currentSheet();
    if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties dzēst Moodle kodu ?"), kv::Prompts::Buttons::YesNo, {},
                          kv::Prompts::Icon::Question, this) != kv::Prompts::Answer::Yes)
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        // Clearing uses the same call as linking, with 0 for both the assignment and the grade
        // code.
        SetAssignmentCodes(uow.transaction(), sheet, 0, 0);
        uow.commit();
        AtlasitLapas();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e),
                                   QStringLiteral("Moodle kodu neizdevās dzēst !!!"));
    }
}

} // namespace kv::teaching
