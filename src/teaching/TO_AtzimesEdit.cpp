#include "teaching/TO_AtzimesEdit.h"

#include "core/Rights.h"
#include "core/Session.h"
#include "core/TeachingRights.h"
#include "core/WindowPlacement.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/WindowParts.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "teaching/GradeWindowParts.h"
#include "teaching/TEksLapuSar.h"
#include "teaching/TPatstavDarbiImports.h"
#include "ui_TO_AtzimesEdit.h"
#include "core/ValueItems.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kv::teaching {

namespace {

using kv::teaching::rights::GradeSheets;
using Change = GradeSheetFilters::Change;

// A keyed list shown with its `shown` column, the row of `key` chosen (none when it is not listed).
void showKeyed(QComboBox* box, const kv::db::RowSet& rows, const QString& shown, int key)
{
    FillKeyedCombo(box, rows, shown);
    const QSignalBlocker block(box);
    box->setCurrentIndex(key != 0 ? box->findData(key) : -1);
}

// A list of texts, `chosen` chosen; a box the user types into shows it even when it is not listed.
void showTexts(QComboBox* box, const QStringList& items, const QString& chosen)
{
    const QSignalBlocker block(box);
    box->clear();
    kv::core::AddValueItems(box, items);
    box->setCurrentIndex(int(items.indexOf(chosen)));
    if (box->isEditable() && box->currentIndex() < 0)
        box->setEditText(chosen);
}

} // namespace

TO_AtzimesEdit::TO_AtzimesEdit(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TO_AtzimesEdit>())
{
    ui->setupUi(this);
    cmbStudijuProgramma = ui->cmbStudijuProgramma;
    cmbKurss = ui->cmbKurss;
    cmbGrupa = ui->cmbGrupa;
    cmbIndividPlans = ui->cmbIndividPlans;
    cmbMacGads = ui->cmbMacGads;
    ISSEMESTRIS = ui->ISSEMESTRIS;
    cmbStudKurss = ui->cmbStudKurss;
    chkVisiStudKursi = ui->chkVisiStudKursi;
    cmbLapasNr = ui->cmbLapasNr;
    chkVisasLapas = ui->chkVisasLapas;
    cmbDocetajs = ui->cmbDocetajs;
    shDatums = ui->shDatums;
    chkATZ_UZ_DIPLOMA = ui->chkATZ_UZ_DIPLOMA;
    KREDITPUNKTI = ui->KREDITPUNKTI;
    ECTS_PUNKTI = ui->ECTS_PUNKTI;
    TERMINS = ui->TERMINS;
    IESUT_DAT = ui->IESUT_DAT;
    grdVertejumi = ui->grdVertejumi;
    btAddLapa = ui->btAddLapa;
    btAddStudent = ui->btAddStudent;
    btDelete = ui->btDelete;
    btClose = ui->btClose;
    DatuimportsnoCSVfaila1 = ui->DatuimportsnoCSVfaila1;
    Importsnoemail1 = ui->Importsnoemail1;
    Eksamenancijaslapusaraksts1 = ui->Eksamenancijaslapusaraksts1;
    reportItems = {ui->Vrtjumulapa1, ui->Semestravrtjumulapabezatzimm1, ui->Semestravrtjumulapaaratzmm1,
                   ui->Kursanoslgumavrtjumulapa1, ui->Kursanoslgumavrtejumulapabezatzimmarpielaianaskolonnu1,
                   ui->Kursanoslgumavrtjumulapaaratzmm1, ui->EksmenalapanosagatavesEksamenalapadoc1,
                   ui->IndividuleksamencijaslapanosagatavesIndividEksamenlapadoc1, ui->Studentusekmesparstudijukursiem1,
                   ui->SekmesparstudijukursiemuzSekmesStudijuKursoscsv1, ui->Studentureitingsvismstudijuprogrammm1};
    shDatums->setDate(kv::clock::today());
    // the kind buttons are the grade windows' shared ones
    rdVeids = new QButtonGroup(this);
    auto* kindPlace = new QVBoxLayout(ui->kindPlace);
    kindPlace->setContentsMargins(0, 0, 0, 0);
    kindPlace->addWidget(GradeKindBox(this, rdVeids, QStringLiteral("rdVeids"), QStringLiteral("Atzīts "), 2));
    rdVeids->button(0)->setChecked(true);

    // the sheet printouts: kind, marks in words, admission column
    const struct {
        QAction* item;
        int kind;
        bool marks, admission;
    } sheets[] = {{ui->Vrtjumulapa1, 1, false, false},
                  {ui->Semestravrtjumulapabezatzimm1, 1, false, true},
                  {ui->Semestravrtjumulapaaratzmm1, 1, true, false},
                  {ui->Kursanoslgumavrtjumulapa1, 2, false, false},
                  {ui->Kursanoslgumavrtejumulapabezatzimmarpielaianaskolonnu1, 2, false, true},
                  {ui->Kursanoslgumavrtjumulapaaratzmm1, 2, true, false}};
    for (const auto& sh : sheets)
        connect(sh.item, &QAction::triggered, this, [this, sh] { printSheet(sh.kind, sh.marks, sh.admission); });
    connect(ui->EksmenalapanosagatavesEksamenalapadoc1, &QAction::triggered, this, [this] { makeExamSheet(false); });
    connect(ui->IndividuleksamencijaslapanosagatavesIndividEksamenlapadoc1, &QAction::triggered, this,
            [this] { makeExamSheet(true); });
    connect(ui->Studentusekmesparstudijukursiem1, &QAction::triggered, this, &TO_AtzimesEdit::printCourseResults);
    connect(ui->SekmesparstudijukursiemuzSekmesStudijuKursoscsv1, &QAction::triggered, this,
            &TO_AtzimesEdit::writeResultsWorkbook);
    connect(ui->Studentureitingsvismstudijuprogrammm1, &QAction::triggered, this, &TO_AtzimesEdit::writeRatingWorkbook);

    // each choice refills what it makes stale (the model's rule) and shows the rows
    const struct {
        QComboBox* box;
        Change change;
    } lists[] = {{cmbStudijuProgramma, Change::Programme}, {cmbMacGads, Change::StudyYear}, {ISSEMESTRIS, Change::Semester},
                 {cmbKurss, Change::CourseYear},           {cmbGrupa, Change::Group},        {cmbIndividPlans, Change::Plan},
                 {cmbStudKurss, Change::Course}};
    for (const auto& l : lists)
        connect(l.box, &QComboBox::activated, this, [this, change = l.change] {
            takeChoices();
            filtersChanged(change);
        });
    // the sheet number and the two "all" boxes only narrow the rows
    const auto narrowed = [this] {
        try {
            AtlasitVertejumus();
        } catch (const kv::db::DbError& e) {
            kv::prompts().failure(QStringLiteral("Vērtējumus neizdevās nolasīt !!!"), e.serverText(), this);
        }
    };
    connect(cmbLapasNr, &QComboBox::activated, this, narrowed);
    connect(chkVisiStudKursi, &QCheckBox::clicked, this, narrowed);
    connect(chkVisasLapas, &QCheckBox::clicked, this, narrowed);
    setUpGrid();
    for (QLineEdit* e : {KREDITPUNKTI, ECTS_PUNKTI, TERMINS, IESUT_DAT})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { rowFieldEdited(e); });
    connect(btAddLapa, &QPushButton::clicked, this, &TO_AtzimesEdit::addSheet);
    connect(btAddStudent, &QPushButton::clicked, this, &TO_AtzimesEdit::addStudents);
    connect(btDelete, &QPushButton::clicked, this, &TO_AtzimesEdit::deleteSelected);
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);
    connect(DatuimportsnoCSVfaila1, &QAction::triggered, this, &TO_AtzimesEdit::importCsv);
    connect(Importsnoemail1, &QAction::triggered, this, &TO_AtzimesEdit::showEmailImport);
    connect(Eksamenancijaslapusaraksts1, &QAction::triggered, this, &TO_AtzimesEdit::showSheetList);
}

TO_AtzimesEdit::~TO_AtzimesEdit()
{
    // the dialog's own destructor hides it, which takes the focus out of a box
    // or a cell editor when this class's members are already gone: nothing of
    // this class may answer then
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void TO_AtzimesEdit::reject()
{
    // the close box, "Aizvērt", Escape and the end of work: a value typed
    // into a box of the row or a cell and not left yet is stored first, as
    // leaving it stores it (the focus does not always leave it before the
    // window goes); one the rules refuse keeps the window open where it stands
    if (isVisible() && !storeTyped())
        return;
    QDialog::reject();
}

bool TO_AtzimesEdit::storeTyped()
{
    m_typedNotStored = false;
    const QList<QLineEdit*> boxes{KREDITPUNKTI, ECTS_PUNKTI, TERMINS, IESUT_DAT};
    if (auto* box = qobject_cast<QLineEdit*>(focusWidget()); box && boxes.contains(box))
        rowFieldEdited(box);
    if (!m_typedNotStored)
        kv::ui::CommitOpenCell(grdVertejumi);
    return !m_typedNotStored;
}

void TO_AtzimesEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!kv::core::HasRight(GradeSheets, kv::core::View)) {
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
        kv::prompts().message(QStringLiteral("Jums nav tiesību atvērt šo logu !!!"), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    readRights();
    // The window lives for the whole run: shown again, every list is read
    // anew (a programme, study year, semester, group, teacher or course added
    // meanwhile, here or by another workstation, is offered) and every
    // choice that still exists stays.
    if (m_created)
        takeChoices();
    filtersChanged(m_created ? Change::Reopened : Change::Opened);
    m_created = true;
}

void TO_AtzimesEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter finishes the field it is pressed in (a sheet number chooses the
    // sheet, a box stores its value) and presses no button of the window; a
    // button with the focus takes its Enter itself before it comes here
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TO_AtzimesEdit::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        readRights();
}

void TO_AtzimesEdit::readRights()
{
    using namespace kv::core;
    m_canEdit = HasRight(GradeSheets, Edit);
    m_canCreate = HasRight(GradeSheets, New);
    m_canDelete = HasRight(GradeSheets, Delete);
    btAddLapa->setEnabled(m_canCreate);
    btAddStudent->setEnabled(m_canCreate);
    DatuimportsnoCSVfaila1->setEnabled(m_canCreate);
    Importsnoemail1->setEnabled(m_canCreate);
    btDelete->setEnabled(m_canDelete);
    grdVertejumi->setEditTriggers(m_canEdit ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                  | QAbstractItemView::AnyKeyPressed
                                            : QAbstractItemView::NoEditTriggers);
    // what is typed into a box of the row stays (a message read meanwhile
    // activates the window again): only whether it may be typed into follows
    allowRowFields();
}

void TO_AtzimesEdit::takeChoices()
{
    GradeChoices& c = m_filters.choices;
    c.programme = ComboKey(cmbStudijuProgramma);
    c.studyYear = kv::core::CurrentValue(cmbMacGads);
    c.semester = ComboKey(ISSEMESTRIS);
    c.courseYear = kv::core::CurrentValue(cmbKurss);
    c.group = kv::core::CurrentValue(cmbGrupa);
    c.plan = kv::core::CurrentValue(cmbIndividPlans);
    c.course = ComboKey(cmbStudKurss);
    c.allCourses = chkVisiStudKursi->isChecked();
    c.sheetText = kv::core::CurrentValue(cmbLapasNr);
    c.allSheets = chkVisasLapas->isChecked();
    c.teacher = ComboKey(cmbDocetajs);
}

void TO_AtzimesEdit::showFilters()
{
    const GradeLists& l = m_filters.lists();
    const GradeChoices& c = m_filters.choices;
    showKeyed(cmbStudijuProgramma, l.programmes, QStringLiteral("SHOWN"), c.programme);
    showTexts(cmbMacGads, l.studyYears, c.studyYear);
    showKeyed(ISSEMESTRIS, l.semesters, QStringLiteral("SHRINDA"), c.semester);
    showTexts(cmbKurss, l.courseYears, c.courseYear);
    showTexts(cmbGrupa, l.groups, c.group);
    showTexts(cmbIndividPlans, l.plans, c.plan);
    showKeyed(cmbStudKurss, l.courses, QStringLiteral("SHOW"), c.course);
    chkVisiStudKursi->setChecked(c.allCourses);
    showTexts(cmbLapasNr, l.sheetNumbers, c.sheetText);
    chkVisasLapas->setChecked(c.allSheets);
    showKeyed(cmbDocetajs, l.teachers, QStringLiteral("FIO"), c.teacher);
}

void TO_AtzimesEdit::filtersChanged(GradeSheetFilters::Change change)
{
    try {
        m_filters.refill(kv::core::sessionTransaction(), change);
        showFilters();
        if (const int kind = m_filters.courseKind(); kind >= 0)
            rdVeids->button(kind)->setChecked(true);
        AtlasitVertejumus();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Vērtējumus neizdevās nolasīt !!!"), e.serverText(), this);
    }
}

GradeFilter TO_AtzimesEdit::filter()
{
    takeChoices();
    return m_filters.filter();
}

NewGradeRow TO_AtzimesEdit::newRow()
{
    takeChoices();
    const GradeChoices& c = m_filters.choices;
    NewGradeRow r;
    r.course = c.course;
    r.teacher = c.teacher;
    r.studyYear = c.studyYear;
    r.date = shDatums->date();
    r.semester = c.semester;
    r.kind = std::max(0, rdVeids->checkedId());
    r.sheetNo = SheetNumberOf(c.sheetText);
    r.diploma = chkATZ_UZ_DIPLOMA->isChecked();
    return r;
}

void TO_AtzimesEdit::selectSheet(int programme, const QString& courseYear, const QString& group, const QString& plan,
                                 const QString& studyYear, int semester, int course, const QString& sheetNo, int teacher)
{
    takeChoices();
    GradeChoices& c = m_filters.choices;
    c.programme = programme;
    c.courseYear = courseYear;
    c.group = group;
    c.plan = plan; // none: every plan
    c.studyYear = studyYear;
    c.semester = semester;
    c.allCourses = false;
    c.course = course;
    c.allSheets = false;
    c.sheetText = sheetNo;
    c.teacher = teacher; // a former teacher's sheet shows him all the same
    filtersChanged(Change::SheetPushed);
}

void TO_AtzimesEdit::focusField(const QString& name)
{
    if (QWidget* w = findChild<QWidget*>(name))
        w->setFocus();
}

bool TO_AtzimesEdit::askYes(const QString& question)
{
    return kv::prompts().ask(question, kv::Prompts::Buttons::YesNo, {}, kv::Prompts::Icon::Question, this)
           == kv::Prompts::Answer::Yes;
}

void TO_AtzimesEdit::showEmailImport()
{
    if (!kv::core::HasRight(GradeSheets, kv::core::New))
        return;
    if (!m_emailImport)
        m_emailImport = new TPatstavDarbiImports(this);
    m_emailImport->exec();
}

void TO_AtzimesEdit::showSheetList()
{
    if (!m_sheetList) {
        m_sheetList = new TEksLapuSar(this);
        // made wide for its many columns: no wider than the screen has room for
        kv::core::PlaceWindow(m_sheetList, this, kv::core::Placement::OverOwner);
    }
    m_sheetList->show();
    m_sheetList->raise();
}

} // namespace kv::teaching
