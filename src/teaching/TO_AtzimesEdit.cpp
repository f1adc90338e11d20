#include "teaching/TO_AtzimesEdit.h"

#include "core/DateFormat.h"
#include "core/MyProcLookups.h"
#include "core/MyProcTexts.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/StudentSelector.h"
#include "core/TeachingRights.h"
#include "core/ui/DateField.h"
#include "core/ui/Progress.h"
#include "core/ui/WindowParts.h"
#include "core/ui/WriteFailure.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "teaching/GradeImport.h"
#include "teaching/GradeWindowParts.h"
#include "teaching/TEksLapuSar.h"
#include "teaching/TPatstavDarbiImports.h"
#include "ui_TO_AtzimesEdit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::teaching {

namespace {

using kv::teaching::rights::GradeSheets;

// The grid's columns (their titles are the form's) and whether a user may change them.
struct GridColumn {
    const char* column;
    bool editable;
};

const GridColumn kColumns[] = {
    {"FIO", false},      {"DATUMS", true},    {"TERMINS", true},   {"IESUT_DAT", true},
    {"ATZIME", true},    {"VEIDS", false},    {"MAC_GADS", true},  {"SEMESTRIS", false},
    {"STUDKURSS", false}, {"KREDITPUNKTI", true}, {"MDL_ASSIGN", true},
};

bool isDateColumn(const QString& c)
{
    return c == QLatin1String("DATUMS") || c == QLatin1String("TERMINS") || c == QLatin1String("IESUT_DAT");
}

QString cellText(const QString& column, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (isDateColumn(column))
        return v.toDate().toString(kv::core::kDateFormat);
    if (column == QLatin1String("VEIDS"))
        return kv::core::AssessmentTypeText(v.toInt());
    if (column == QLatin1String("KREDITPUNKTI"))
        return QString::number(v.toDouble(), 'f', 2);
    if (column == QLatin1String("ECTS_PUNKTI"))
        return QString::number(v.toDouble(), 'f', 1);
    return v.toString();
}

void chooseKey(QComboBox* box, int key)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(box->findData(key));
}

void chooseText(QComboBox* box, const QString& text)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(box->findText(text));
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

    auto guarded = [this](auto step) {
        return [this, step] {
            if (m_filling)
                return;
            try {
                step();
            } catch (const kv::db::DbError& e) {
                kv::prompts().failure(QStringLiteral("Vērtējumus neizdevās nolasīt !!!"), e.serverText(), this);
            }
        };
    };
    connect(cmbStudijuProgramma, &QComboBox::activated, this, guarded([this] {
        ProgrammaMainita();
        AtlasitSemestrus();
        AtlasitVertejumus();
    }));
    connect(cmbKurss, &QComboBox::activated, this, guarded([this] {
        KurssMainits();
        AtlasitVertejumus();
    }));
    connect(cmbGrupa, &QComboBox::activated, this, guarded([this] {
        const QSignalBlocker b(cmbIndividPlans);
        kv::core::FillIndividualPlanCombo(cmbIndividPlans, ComboKey(cmbStudijuProgramma), cmbKurss->currentText(),
                                          cmbGrupa->currentText());
        AtlasitLapuNumurus();
        AtlasitVertejumus();
    }));
    connect(cmbIndividPlans, &QComboBox::activated, this, guarded([this] {
        AtlasitLapuNumurus();
        AtlasitVertejumus();
    }));
    connect(cmbMacGads, &QComboBox::activated, this, guarded([this] {
        AtlasitLapuNumurus();
        AtlasitSemestrus();
        AtlasitVertejumus();
    }));
    connect(ISSEMESTRIS, &QComboBox::activated, this, guarded([this] {
        AtlasitLapuNumurus();
        AtlasitVertejumus();
    }));
    connect(cmbStudKurss, &QComboBox::activated, this, guarded([this] {
        AtlasitLapuNumurus();
        AtlasitVertejumus();
        courseChosen();
    }));
    connect(cmbLapasNr, &QComboBox::activated, this, guarded([this] { AtlasitVertejumus(); }));
    connect(chkVisiStudKursi, &QCheckBox::clicked, this, guarded([this] { AtlasitVertejumus(); }));
    connect(chkVisasLapas, &QCheckBox::clicked, this, guarded([this] { AtlasitVertejumus(); }));
    connect(grdVertejumi, &QTableWidget::cellChanged, this, &TO_AtzimesEdit::cellEdited);
    connect(grdVertejumi, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QSignalBlocker b(chkATZ_UZ_DIPLOMA);
        chkATZ_UZ_DIPLOMA->setChecked(row >= 0 && row < m_rows.size()
                                      && m_rows.value(row, QStringLiteral("ATZ_UZ_DIPLOMA")).toString() == QLatin1String("T"));
        showRowFields(row);
    });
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
    if (m_created) {
        refreshLists();
        return;
    }
    m_created = true;
    try {
        create();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Vērtējumus neizdevās nolasīt !!!"), e.serverText(), this);
    }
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

void TO_AtzimesEdit::refreshLists()
{
    // The window lives for the whole run: what was added meanwhile (a
    // programme, study year, semester, group, teacher or course, here or by
    // another workstation) is offered when it is opened again. Every choice
    // that still exists stays; one that is gone gives way to the first.
    try {
        auto& tr = kv::core::sessionTransaction();
        const int programme = ComboKey(cmbStudijuProgramma);
        const QString year = cmbMacGads->currentText();
        const QString courseYear = cmbKurss->currentText();
        const QString group = cmbGrupa->currentText();
        const QString plan = cmbIndividPlans->currentText();
        const int teacher = ComboKey(cmbDocetajs);
        const int course = ComboKey(cmbStudKurss);
        m_filling = true;
        {
            const QSignalBlocker b(cmbMacGads);
            kv::core::FillStudyYearCombo(cmbMacGads, 0);
            if (cmbMacGads->findText(year) >= 0)
                chooseText(cmbMacGads, year);
        }
        FillKeyedCombo(cmbStudijuProgramma, ProgrammeList(tr), QStringLiteral("GNOS"));
        // a refilled list stands on its first entry
        if (cmbStudijuProgramma->findData(programme) >= 0)
            chooseKey(cmbStudijuProgramma, programme);
        FillKeyedCombo(cmbDocetajs, TeacherList(tr, false), QStringLiteral("FIO"));
        if (cmbDocetajs->findData(teacher) >= 0)
            chooseKey(cmbDocetajs, teacher);
        AtlasitSemestrus();
        {
            const QSignalBlocker b(cmbKurss);
            kv::core::FillCourseCombo(cmbKurss, ComboKey(cmbStudijuProgramma), false);
            if (cmbKurss->findText(courseYear) >= 0)
                chooseText(cmbKurss, courseYear);
        }
        {
            const QSignalBlocker b1(cmbGrupa), b2(cmbIndividPlans);
            kv::core::FillGroupCombo(cmbGrupa, ComboKey(cmbStudijuProgramma), cmbKurss->currentText(), false, false);
            if (cmbGrupa->findText(group) >= 0)
                chooseText(cmbGrupa, group);
            kv::core::FillIndividualPlanCombo(cmbIndividPlans, ComboKey(cmbStudijuProgramma), cmbKurss->currentText(),
                                              cmbGrupa->currentText());
            cmbIndividPlans->setCurrentIndex(std::max(0, cmbIndividPlans->findText(plan)));
        }
        RefillCourses(cmbStudKurss, ComboKey(cmbStudijuProgramma), course);
        m_filling = false;
        AtlasitLapuNumurus();
        AtlasitVertejumus();
        // a course that is gone: the first one is shown as if chosen
        if (ComboKey(cmbStudKurss) != course)
            courseChosen();
    } catch (const kv::db::DbError& e) {
        m_filling = false;
        kv::prompts().failure(QStringLiteral("Vērtējumus neizdevās nolasīt !!!"), e.serverText(), this);
    }
}

void TO_AtzimesEdit::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        readRights();
}

void TO_AtzimesEdit::create()
{
    auto& tr = kv::core::sessionTransaction();
    m_filling = true;
    shDatums->setDate(kv::clock::today());
    {
        const QSignalBlocker b(cmbMacGads);
        kv::core::FillStudyYearCombo(cmbMacGads, 0);
    }
    FillKeyedCombo(cmbStudijuProgramma, ProgrammeList(tr), QStringLiteral("GNOS"));
    cmbStudijuProgramma->setCurrentIndex(cmbStudijuProgramma->count() > 0 ? 0 : -1);
    AtlasitSemestrus();
    chooseKey(ISSEMESTRIS, 0);
    ProgrammaMainita();
    FillKeyedCombo(cmbDocetajs, TeacherList(tr, false), QStringLiteral("FIO"));
    m_filling = false;
    AtlasitVertejumus();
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
    showRowFields(grdVertejumi->currentRow());
}

GradeFilter TO_AtzimesEdit::filter() const
{
    GradeFilter f;
    f.programme = ComboKey(cmbStudijuProgramma);
    f.courseYear = cmbKurss->currentText();
    f.group = cmbGrupa->currentText();
    f.planIndex = std::max(0, cmbIndividPlans->currentIndex());
    f.planText = cmbIndividPlans->currentText();
    f.studyYear = cmbMacGads->currentText();
    f.semester = ComboKey(ISSEMESTRIS);
    f.allSheets = chkVisasLapas->isChecked();
    f.sheetText = cmbLapasNr->currentText();
    f.allCourses = chkVisiStudKursi->isChecked();
    f.course = ComboKey(cmbStudKurss);
    return f;
}

NewGradeRow TO_AtzimesEdit::newRow() const
{
    NewGradeRow r;
    r.course = ComboKey(cmbStudKurss);
    r.teacher = ComboKey(cmbDocetajs);
    r.studyYear = cmbMacGads->currentText();
    r.date = shDatums->date();
    r.semester = ComboKey(ISSEMESTRIS);
    r.kind = std::max(0, rdVeids->checkedId());
    r.sheetNo = SheetNumberOf(cmbLapasNr->currentText());
    r.diploma = chkATZ_UZ_DIPLOMA->isChecked();
    return r;
}

void TO_AtzimesEdit::ProgrammaMainita()
{
    const bool was = m_filling;
    m_filling = true;
    {
        const QSignalBlocker b1(cmbKurss);
        kv::core::FillCourseCombo(cmbKurss, ComboKey(cmbStudijuProgramma), false);
    }
    KurssMainits();
    RefillCourses(cmbStudKurss, ComboKey(cmbStudijuProgramma));
    auto& tr = kv::core::sessionTransaction();
    const int teacher = TeacherNamed(tr, ReadCourseDefaults(tr, ComboKey(cmbStudKurss)).teachers);
    if (teacher > 0 && cmbDocetajs->findData(teacher) >= 0)
        chooseKey(cmbDocetajs, teacher);
    m_filling = was;
}

void TO_AtzimesEdit::KurssMainits()
{
    RefillGroupsAndPlans(cmbGrupa, cmbIndividPlans, ComboKey(cmbStudijuProgramma), cmbKurss->currentText());
    AtlasitLapuNumurus();
}

void TO_AtzimesEdit::AtlasitLapuNumurus()
{
    const QSignalBlocker b(cmbLapasNr);
    const QString before = cmbLapasNr->currentText();
    const QStringList numbers = SheetNumbers(kv::core::sessionTransaction(), filter());
    cmbLapasNr->clear();
    cmbLapasNr->addItems(numbers);
    if (before.isEmpty())
        cmbLapasNr->setCurrentIndex(0);
    else
        cmbLapasNr->setCurrentText(before);
}

void TO_AtzimesEdit::AtlasitSemestrus()
{
    const int chosen = ComboKey(ISSEMESTRIS);
    FillKeyedCombo(ISSEMESTRIS, SemesterList(kv::core::sessionTransaction(), ComboKey(cmbStudijuProgramma), cmbMacGads->currentText()),
              QStringLiteral("SHRINDA"));
    // the chosen semester stays even when the new list no longer holds it
    chooseKey(ISSEMESTRIS, chosen);
}

void TO_AtzimesEdit::AtlasitVertejumus()
{
    m_rows = GradeRows(kv::core::sessionTransaction(), filter());
    fillGrid();
}

int TO_AtzimesEdit::rowKey(int row) const
{
    return m_rows.value(row, QStringLiteral("ISN")).toInt();
}

void TO_AtzimesEdit::fillGrid()
{
    const QSignalBlocker b(grdVertejumi);
    grdVertejumi->setRowCount(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r) {
        const bool late = IsLate(m_rows.value(r, QStringLiteral("TERMINS")), m_rows.value(r, QStringLiteral("IESUT_DAT")));
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            const QString column = QString::fromLatin1(kColumns[c].column);
            auto* item = new QTableWidgetItem(cellText(column, m_rows.value(r, column)));
            if (!kColumns[c].editable)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (late)
                item->setForeground(Qt::red);
            const bool right = column == QLatin1String("ATZIME") || column == QLatin1String("KREDITPUNKTI")
                               || column == QLatin1String("SEMESTRIS") || column == QLatin1String("MDL_ASSIGN");
            item->setTextAlignment(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
            grdVertejumi->setItem(r, c, item);
        }
    }
    grdVertejumi->resizeColumnsToContents();
    showRowFields(grdVertejumi->currentRow());
}

void TO_AtzimesEdit::cellEdited(int row, int column)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= int(std::size(kColumns)))
        return;
    const QString name = QString::fromLatin1(kColumns[column].column);
    const QString typed = grdVertejumi->item(row, column)->text();
    const FieldPost outcome = postField(row, name, typed.trimmed());
    if (outcome != FieldPost::Stored) {
        m_typedNotStored = true;
        const QSignalBlocker b(grdVertejumi);
        if (row < m_rows.size())
            grdVertejumi->item(row, column)->setText(cellText(name, m_rows.value(row, name)));
        if (outcome == FieldPost::TextRefused) {
            // once the grid has closed the editor: the cell opens again with what was typed
            QMetaObject::invokeMethod(
                this,
                [this, row, column, typed] {
                    if (row < grdVertejumi->rowCount())
                        kv::ui::EditCellAgain(grdVertejumi, grdVertejumi->model()->index(row, column), typed);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    const int current = row;
    AtlasitVertejumus();
    if (current < grdVertejumi->rowCount())
        grdVertejumi->setCurrentCell(current, column);
}

TO_AtzimesEdit::FieldPost TO_AtzimesEdit::postField(int row, const QString& name, const QString& text)
{
    auto refuse = [this](const QString& message, FieldPost outcome = FieldPost::NotStored) {
        kv::prompts().message(message, kv::Prompts::Icon::Warning, {}, this);
        return outcome;
    };
    if (!m_canEdit || !kv::core::HasRight(GradeSheets, kv::core::Edit))
        return refuse(QStringLiteral("Jums nav tiesību labot vērtējumus !!!"));
    const GradeCellValue cell = ReadGradeCell(name, text);
    if (!cell.ok)
        return refuse(cell.message, FieldPost::TextRefused);
    GradePost outcome = GradePost::Stored;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        outcome = PostGradeChange(uow.transaction(), rowKey(row), {{name, cell.value}}, {{name, m_rows.value(row, name)}});
        if (outcome == GradePost::Stored)
            uow.commit();
    } catch (const kv::db::DbError& e) {
        // the unit of work took the log row with it
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e),
                                   QStringLiteral("Vērtējumu neizdevās saglabāt !!!"));
        return FieldPost::NotStored;
    }
    if (outcome == GradePost::Stored)
        return FieldPost::Stored;
    // the user sees what is stored now
    refuse(outcome == GradePost::Changed ? GradeChangedMeanwhileMessage : kv::ui::RowGoneMessage);
    const int column = grdVertejumi->currentColumn();
    AtlasitVertejumus();
    if (row < grdVertejumi->rowCount())
        grdVertejumi->setCurrentCell(row, std::max(column, 0));
    return FieldPost::NotStored;
}

void TO_AtzimesEdit::showRowFields(int row)
{
    m_refusedBox = nullptr;
    const bool has = row >= 0 && row < m_rows.size();
    for (QLineEdit* e : {KREDITPUNKTI, ECTS_PUNKTI, TERMINS, IESUT_DAT}) {
        const QSignalBlocker b(e);
        e->setText(has ? cellText(e->objectName(), m_rows.value(row, e->objectName())) : QString());
        e->setReadOnly(!has || !m_canEdit);
    }
}

void TO_AtzimesEdit::rowFieldEdited(QLineEdit* box)
{
    const int row = grdVertejumi->currentRow();
    if (row < 0 || row >= m_rows.size() || box->isReadOnly())
        return;
    if (m_telling)
        return; // the box lost the focus to our own message, or to the box a refusal put it back into
    const QString name = box->objectName();
    const QString text = box->text().trimmed();
    if (text == cellText(name, m_rows.value(row, name)))
        return; // nothing changed: nothing is written
    if (box == m_refusedBox && text == m_refusedText) {
        // left again as it was refused (and told): the stored value shows
        showRowFields(row);
        return;
    }
    FieldPost outcome = FieldPost::NotStored;
    {
        const QScopedValueRollback telling(m_telling, true);
        outcome = postField(row, name, text);
        if (outcome == FieldPost::TextRefused) {
            // the box keeps what was typed, ready to be corrected
            box->setFocus();
            box->selectAll();
        }
    }
    switch (outcome) {
    case FieldPost::Stored:
        break;
    case FieldPost::TextRefused:
        m_typedNotStored = true;
        m_refusedBox = box;
        m_refusedText = text;
        return;
    case FieldPost::NotStored:
        m_typedNotStored = true;
        showRowFields(row);
        return;
    }
    const int column = grdVertejumi->currentColumn();
    AtlasitVertejumus();
    if (row < grdVertejumi->rowCount())
        grdVertejumi->setCurrentCell(row, std::max(column, 0));
}

void TO_AtzimesEdit::courseChosen()
{
    auto& tr = kv::core::sessionTransaction();
    const CourseDefaults d = ReadCourseDefaults(tr, ComboKey(cmbStudKurss));
    if (d.found && d.kind >= 0)
        rdVeids->button(d.kind)->setChecked(true);
    const int teacher = TeacherNamed(tr, d.teachers);
    if (teacher > 0 && cmbDocetajs->findData(teacher) >= 0)
        chooseKey(cmbDocetajs, teacher);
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

void TO_AtzimesEdit::addSheet()
{
    if (!kv::core::HasRight(GradeSheets, kv::core::New))
        return;
    const NewGradeRow row = newRow();
    if (const auto refusal = CheckNewRows(row, cmbLapasNr->currentText(), true)) {
        kv::prompts().message(refusal->message, kv::Prompts::Icon::Warning, {}, this);
        return focusField(refusal->field);
    }
    if (!shDatums->verify())
        return;
    if (!askYes(QStringLiteral("Vai tiešām vēlaties pievienot jaunu lapu ?")))
        return;
    const GradeFilter f = filter();
    if (!addRows([&](kv::db::Transaction& tr) { return CreateSheet(tr, f, row); }, QStringLiteral("Lapu neizdevās pievienot !!!"),
                 QStringLiteral("Lapai netika pievienoti:\n"), true))
        return;
    AtlasitLapuNumurus();
    AtlasitVertejumus();
}

bool TO_AtzimesEdit::addRows(const std::function<AddRowsResult(kv::db::Transaction&)>& add, const QString& failure,
                             const QString& skippedHeading, bool busy)
{
    // the hourglass only while the rows are written, never over a message
    const auto endBusy = [&busy] {
        if (busy)
            QApplication::restoreOverrideCursor();
        busy = false;
    };
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto guard = qScopeGuard(endBusy);
    AddRowsResult result;
    std::optional<kv::ui::WriteFailure> failed;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        result = add(uow.transaction());
        if (!result.refusal)
            uow.commit();
    } catch (const kv::db::DbError& e) {
        failed = kv::ui::DescribeFailure(e);
    }
    endBusy();
    if (failed) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, *failed, failure);
        return false;
    }
    if (result.refusal) {
        kv::prompts().message(result.refusal->message, kv::Prompts::Icon::Warning, {}, this);
        focusField(result.refusal->field);
        return false;
    }
    if (!result.skipped.isEmpty())
        kv::prompts().message(skippedHeading + result.skipped.join(u'\n'), kv::Prompts::Icon::Information, {}, this);
    return true;
}

void TO_AtzimesEdit::addStudents()
{
    if (!kv::core::HasRight(GradeSheets, kv::core::New))
        return;
    const NewGradeRow row = newRow();
    if (const auto refusal = CheckNewRows(row, cmbLapasNr->currentText(), false)) {
        kv::prompts().message(refusal->message, kv::Prompts::Icon::Warning, {}, this);
        return focusField(refusal->field);
    }
    if (!shDatums->verify())
        return;
    QList<int> keys;
    for (const QString& k : kv::core::SelectStudentKeys(this, {ComboKey(cmbStudijuProgramma), cmbKurss->currentText(), cmbGrupa->currentText()})
                                  .split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int key = k.trimmed().toInt(&ok);
        if (ok)
            keys << key;
    }
    if (!keys.isEmpty()) {
        const GradeFilter f = filter();
        if (!addRows([&](kv::db::Transaction& tr) { return AddPickedStudents(tr, keys, f, row); },
                     QStringLiteral("Studentus neizdevās pievienot !!!"), QStringLiteral("Netika pievienoti:\n")))
            return;
    }
    AtlasitVertejumus();
}

void TO_AtzimesEdit::deleteSelected()
{
    if (!kv::core::HasRight(GradeSheets, kv::core::Delete))
        return;
    if (!askYes(QStringLiteral("Vai tiešām vēlaties dzēst iezīmētos no saraksta ?")))
        return;
    QList<int> keys;
    const QModelIndexList rows = grdVertejumi->selectionModel()->selectedRows();
    for (const QModelIndex& i : rows)
        keys << rowKey(i.row());
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        DeleteGradeRows(uow.transaction(), keys);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Delete, kv::ui::DescribeFailure(e),
                                   QStringLiteral("Vērtējumus neizdevās dzēst !!!"));
    }
    AtlasitVertejumus();
}

void TO_AtzimesEdit::importCsv()
{
    if (!kv::core::HasRight(GradeSheets, kv::core::New))
        return;
    auto settings = kv::settings::kolvara();
    const QString last = settings->value(QStringLiteral("Atzimes/AtzimesCSV")).toString();
    const QString path = kv::prompts().openFile(QStringLiteral("Izvelaties CSV failu, no kura  importet"),
                                                last.isEmpty() ? QString() : QFileInfo(last).absolutePath(),
                                                QStringLiteral("CSV faili (*.csv *.CSV)"), this);
    if (!path.isEmpty()) {
        settings->setValue(QStringLiteral("Atzimes/AtzimesCSV"), path);
        kv::ui::ImportReport report;
        {
            // the progress goes before the result is shown
            kv::ui::DialogProgress progress(this, QStringLiteral("Vērtējumu imports"));
            report = ImportGradeFile(path, progress);
        }
        kv::ui::ShowImportResult(report, GradeImportWording(), this);
    }
    AtlasitLapuNumurus();
    AtlasitVertejumus();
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
    if (!m_sheetList)
        m_sheetList = new TEksLapuSar(this);
    m_sheetList->show();
    m_sheetList->raise();
}

void TO_AtzimesEdit::selectSheet(int programme, const QString& courseYear, const QString& group, const QString& plan,
                                 const QString& studyYear, int semester, int course, const QString& sheetNo, int teacher)
{
    m_filling = true;
    try {
        chooseKey(cmbStudijuProgramma, programme);
        ProgrammaMainita();
        chooseText(cmbKurss, courseYear);
        KurssMainits();
        chooseText(cmbGrupa, group);
        {
            const QSignalBlocker b(cmbIndividPlans);
            kv::core::FillIndividualPlanCombo(cmbIndividPlans, programme, cmbKurss->currentText(), cmbGrupa->currentText());
            cmbIndividPlans->setCurrentIndex(plan.isEmpty() ? 0 : cmbIndividPlans->findText(plan));
        }
        chooseText(cmbMacGads, studyYear);
        AtlasitSemestrus();
        chooseKey(ISSEMESTRIS, semester);
        chkVisiStudKursi->setChecked(false);
        chooseKey(cmbStudKurss, course);
        chkVisasLapas->setChecked(false);
        // the sheet numbers of the pushed semester and year, so the sheet is found
        AtlasitLapuNumurus();
        chooseText(cmbLapasNr, sheetNo);
        if (cmbDocetajs->findData(teacher) < 0) {
            // a former teacher's sheet: the teacher is shown all the same
            const QString name = kv::db::Query::scalar(kv::core::sessionTransaction(),
                QStringLiteral("SELECT UZVARDS || ' ' || VARDS FROM N_PASNIEDZEJS WHERE ISN = :ISN"),
                {{QStringLiteral("ISN"), teacher}}).toString();
            const QSignalBlocker b(cmbDocetajs);
            cmbDocetajs->addItem(name, teacher);
        }
        chooseKey(cmbDocetajs, teacher);
        m_filling = false;
        AtlasitVertejumus();
    } catch (const kv::db::DbError& e) {
        m_filling = false;
        kv::prompts().failure(QStringLiteral("Vērtējumus neizdevās nolasīt !!!"), e.serverText(), this);
    }
}

} // namespace kv::teaching
