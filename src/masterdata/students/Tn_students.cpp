/*
 * Edits one student record in a tabbed card. exec() fills the choice lists and then lets
 * RecordEditor run the card, with fillExtra(), collectExtra() and afterPrepare() handling what the
 * binder does not. The photo and scans bypass the binder and work directly on editing().record().
 * User changes set Edited, while m_loading keeps the card's own filling from counting as one.
 * saveCard() puts its question before trySave() and announces the save only after it succeeds.
 */
#include "masterdata/students/Tn_students.h"
#include "masterdata/MasterRights.h"

#include "core/GridLayouts.h"
#include "core/MyProcLookups.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/WriteFailure.h"
#include "masterdata/imports/StudentPhotoImport.h"
#include "masterdata/students/PictureBox.h"
#include "masterdata/students/StudentArchiveTab.h"
#include "masterdata/students/StudentAutoInvoiceTab.h"
#include "masterdata/students/StudentRecordTabs.h"
#include "masterdata/StudentTables.h"
#include "masterdata/students/TShowScan.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "core/ValueItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace kv::masterdata {

using kv::core::Record;

namespace {

const QString kCaption = QStringLiteral("Studenta dati");
// Serves as the object name and as the key of the stored column layout, so changing it loses the
// users' saved column settings.
const QString kWindowName = QStringLiteral("Tn_students");

// Selects the item with that text, adding it first when the list lacks it,
// so a stored value outside the list is shown and kept.
void selectKeeping(QComboBox* combo, const QString& text)
{
    // An empty value clears the choice; without this an empty item would be added to the list.
    if (text.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    // A text the list lacks is appended and selected at the last index: with three items it
    // becomes index 3.
    int i = kv::core::FindValue(combo, text);
    if (i < 0) {
        kv::core::AddValueItem(combo, text);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

} // namespace

// Creates the state first and delegates, because the base class needs it for its spec before any
// member of this class exists.
Tn_students::Tn_students(QWidget* parent)
    : Tn_students(std::make_shared<StudentSaveState>(), parent)
{
}

// The base is initialised before the members, so the spec gets its own share of the state before
// std::move empties the parameter.
Tn_students::Tn_students(std::shared_ptr<StudentSaveState> state, QWidget* parent)
    : RecordEditor(StudentEditorSpec(state), rights::Students, parent)
    , m_state(std::move(state))
    , m_tabs(new QTabWidget(body()))
    , m_orders(new StudentOrdersTab)
    , m_grades(new StudentGradesTab)
    , m_plan(new StudentPlanTab)
    , m_archive(new StudentArchiveTab)
    , m_autoInvoices(new StudentAutoInvoiceTab)
{
    setObjectName(kWindowName);
    setWindowTitle(kCaption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setDiscardQuestion(QStringLiteral("Ir veiktas korekcijas studenta kartiņā.\n Vai saglabāt izmaiņas ?"));
    auto* anketa = new QWidget;
    anketa->setObjectName(QStringLiteral("tsAnketa"));
    m_form = BuildStudentForm(anketa, binder());
    // This page has to stay at index 0: exec() opens the card there and watchChanges() looks for
    // the fields in widget(0).
    m_tabs->addTab(anketa, QStringLiteral("Anketa"));
    m_tabs->addTab(m_orders, QStringLiteral("Rīkojumi"));
    m_tabs->addTab(m_grades, QStringLiteral("Sekmes"));
    m_tabs->addTab(m_plan, QStringLiteral("Studiju plāns"));
    m_tabs->addTab(m_archive, QStringLiteral("Arhīva dokumenti"));
    m_tabs->addTab(m_autoInvoices, QStringLiteral("Automātiskie rēķini"));
    (new QVBoxLayout(body()))->addWidget(m_tabs);
    // the three columns of the form side by side where the screen allows
    const QRect avail = screen()->availableGeometry();
    resize(std::min(1440, avail.width() - 40), std::min(920, avail.height() - 60));

    // the save also asks about a repeated personal code and mails a new web password
    disconnect(saveButton(), nullptr, this, nullptr);
    // The disconnect above drops the connections the button already had to this object; otherwise
    // one click would run those as well as saveCard().
    connect(saveButton(), &QPushButton::clicked, this, [this] { saveCard(); });
    // Connected after the tabs are added, because the first addTab() already changes the current
    // tab and would call showTab() too early.
    connect(m_tabs, &QTabWidget::currentChanged, this, &Tn_students::showTab);
    connect(m_form.photo, &PictureBox::loadRequested, this, &Tn_students::loadPhoto);
    connect(m_form.photo, &PictureBox::deleteRequested, this, &Tn_students::deletePhoto);
    connect(m_form.webPasswordButton, &QPushButton::clicked, this, &Tn_students::newWebPassword);
    // Scan kinds count from 1 and buttons from 0, so button 0 opens kind 1. colourScanButtons()
    // relies on the same shift.
    for (int i = 0; i < m_form.scanButtons.size(); ++i)
        connect(m_form.scanButtons[i], &QPushButton::clicked, this, [this, i] { showScan(i + 1); });
    // activated fires on the user's choice only, so setting these boxes from code does not reload
    // the semesters; fillExtra() does that itself.
    connect(m_form.programme, &QComboBox::activated, this, &Tn_students::refreshSemesters);
    connect(m_form.studyYear, &QComboBox::activated, this, &Tn_students::refreshSemesters);
    watchChanges();
    // the grades list keeps its own layout under the card's name
    kv::core::LoadGridColumns(m_orders->grid(), kWindowName);
}

// The child widgets are deleted later, by the base destructor, so the orders grid still exists
// here.
Tn_students::~Tn_students()
{
    saveLayout();
}

void Tn_students::saveLayout()
{
    kv::core::SaveGridColumns(m_orders->grid(), kWindowName);
}

// QDialog's accept() and reject() both end here, so this one check covers closing with and without
// saving. When leaveEditing() answers false the card stays open.
void Tn_students::done(int result)
{
    // an archive document being entered is never lost by closing the card
    if (!m_archive->leaveEditing())
        return;
    RecordEditor::done(result);
}

// Connects the widgets that exist at this moment, so it has to run after the form is built; a
// field created later would not mark the card.
void Tn_students::watchChanges()
{
    // every change the user makes on "Anketa" marks the card
    QWidget* page = m_tabs->widget(0);
    for (auto* e : page->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, &Tn_students::markEdited);
    // QPlainTextEdit has no signal for typing alone: textChanged also fires when code sets the
    // text, which is why markEdited() checks m_loading.
    for (auto* m : page->findChildren<QPlainTextEdit*>())
        connect(m, &QPlainTextEdit::textChanged, this, &Tn_students::markEdited);
    for (auto* c : page->findChildren<QComboBox*>())
        connect(c, &QComboBox::activated, this, &Tn_students::markEdited);
    for (auto* b : page->findChildren<QCheckBox*>())
        connect(b, &QCheckBox::clicked, this, &Tn_students::markEdited);
    for (auto* r : page->findChildren<QRadioButton*>())
        connect(r, &QRadioButton::clicked, this, &Tn_students::markEdited);
}

int Tn_students::exec()
{
    m_loading = true;
    {
        // Without the blocker, going back to the first tab would call showTab() while the card may
        // still hold the previous student.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(0);
    }
    m_form.educationPages->setCurrentIndex(0);
    try {
        FillStudentFormLists(m_form);
    } catch (const kv::db::DbError& e) {
        // Cleared on this path too, or markEdited() would go on ignoring changes. The card is not
        // opened with incomplete lists.
        m_loading = false;
        kv::prompts().failure(QStringLiteral("Studenta kartiņas sarakstus neizdevās nolasīt !!!"), e.serverText(), this);
        return QDialog::Rejected;
    }
    m_loading = false;
    return RecordEditor::exec();
}

// Fills the controls the binder does not handle by itself. StudentOpened() comes first, and the
// values below are read from the editor's record after it, not from the argument.
void Tn_students::fillExtra(const Record&)
{
    m_loading = true;
    StudentOpened(editing(), *m_state);
    if (editing().mode() == kv::ui::EditMode::Copy)
        binder().fill(editing().record()); // without the columns a copy leaves out
    const Record& r = editing().record();
    m_form.level->setCurrentIndex(EducationLevelShown(r.value(QStringLiteral("IEPR_IZGLIT"))));
    m_form.level2->setCurrentIndex(EducationLevelShown(r.value(QStringLiteral("IEPR_IZGLIT2"))));
    selectKeeping(m_form.studyYear, r.value(QStringLiteral("MAC_GADS")).toString().trimmed());
    selectKeeping(m_form.course, r.value(QStringLiteral("KURSS")).isValid() ? r.value(QStringLiteral("KURSS")).toString() : QString());
    selectKeeping(m_form.language, r.value(QStringLiteral("APMAC_VALODA")).toString());
    for (auto it = m_form.charFlags.cbegin(); it != m_form.charFlags.cend(); ++it)
        it.value()->setChecked(FlagIsOn(r.value(it.key()), FlagKind::Text));
    for (auto it = m_form.intFlags.cbegin(); it != m_form.intFlags.cend(); ++it)
        it.value()->setChecked(FlagIsOn(r.value(it.key()), FlagKind::Number));
    // Reads the programme and study-year boxes, so it has to follow the filling of both.
    refreshSemesters();
    m_form.photo->showBytes(r.value(QStringLiteral("FOTO_SCAN")).toByteArray());
    colourScanButtons();
    m_loading = false;
}

// Writes to the record it is given and leaves the widgets alone; saveCard() depends on that when
// it calls this on a trial copy. Each conversion gets the loaded value together with the state of
// the control.
void Tn_students::collectExtra(Record& record)
{
    // the columns set here are not bound, so the record still holds what was loaded
    const Record original = record;
    record[QStringLiteral("IEPR_IZGLIT")] = EducationLevelToStore(original.value(QStringLiteral("IEPR_IZGLIT")), m_form.level->currentIndex());
    record[QStringLiteral("IEPR_IZGLIT2")] = EducationLevelToStore(original.value(QStringLiteral("IEPR_IZGLIT2")), m_form.level2->currentIndex());
    const QString year = kv::core::CurrentValue(m_form.studyYear);
    // No chosen year is stored as null, not as an empty text.
    record[QStringLiteral("MAC_GADS")] = year.isEmpty() ? QVariant() : QVariant(year);
    for (auto it = m_form.charFlags.cbegin(); it != m_form.charFlags.cend(); ++it)
        record[it.key()] = FlagToStore(original.value(it.key()), FlagKind::Text, it.value()->isChecked());
    for (auto it = m_form.intFlags.cbegin(); it != m_form.intFlags.cend(); ++it)
        record[it.key()] = FlagToStore(original.value(it.key()), FlagKind::Number, it.value()->isChecked());
}

// Applies the save right to the controls and starts the card as unchanged. Controls outside the
// binder are switched one by one, so a new unbound control needs its own line here.
void Tn_students::afterPrepare()
{
    const bool editable = saveAllowed();
    binder().setReadOnly(!editable);
    m_form.photo->setEditable(editable);
    m_form.webPasswordButton->setEnabled(editable);
    m_form.level->setEnabled(editable);
    m_form.level2->setEnabled(editable);
    m_form.studyYear->setEnabled(editable);
    for (QCheckBox* b : m_form.charFlags)
        b->setEnabled(editable);
    // The AKAD_ATV box stays disabled even for a user who may save; it only shows the stored
    // value.
    for (auto it = m_form.intFlags.cbegin(); it != m_form.intFlags.cend(); ++it)
        it.value()->setEnabled(editable && it.key() != QLatin1String("AKAD_ATV"));
    // Reset for each opening, because one card object can serve many students. The plain caption
    // also removes the mark that markEdited() appended.
    Edited = false;
    setWindowTitle(kCaption);
}

void Tn_students::markEdited()
{
    if (m_loading)
        return;
    // The title is extended at the first change only; later changes find Edited set, so the suffix
    // is not repeated.
    if (!Edited)
        setWindowTitle(windowTitle() + QStringLiteral(" - Laboti dati"));
    Edited = true;
}

// Tries the form on a copy of the record first, so the question about the code comes before
// anything is written. Where the copy fails a field or a check, the question is skipped and
// trySave() runs straight away.
bool Tn_students::saveCard()
{
    if (!saveAllowed())
        return false;
    // the repeated personal code is asked about once the card's own checks pass
    Record probe = editing().record();
    QString message;
    // An empty answer from collect() means that no field was refused.
    if (binder().collect(probe, &message).isEmpty()) {
        collectExtra(probe);
        bool passes = true;
        for (const kv::ui::FieldCheck& c : editing().spec().checks)
            if (c.fails && c.fails(probe)) {
                passes = false;
                break;
            }
        try {
            // The order of the conditions matters: the database is asked only when the checks
            // pass, and the user only when the code is taken. Any answer but Yes returns to the
            // code field with nothing saved.
            if (passes
                && kv::core::PersonalCodeTaken(probe.value(QStringLiteral("PERS_KODS")).toString(), editing().key())
                && kv::prompts().ask(QStringLiteral("Atkārtojas personas kodi !\n Vai tiešām vēlaties saglabāt ?"),
                                     kv::Prompts::Buttons::YesNo, {}, kv::Prompts::Icon::Question, this)
                       != kv::Prompts::Answer::Yes) {
                binder().focus(QStringLiteral("PERS_KODS"));
                return false;
            }
        } catch (const kv::db::DbError& e) {
            // A failed lookup stops the save, since the code could not be compared; it is reported
            // like a failed save.
            kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e));
            return false;
        }
    }
    if (!trySave())
        return false;
    // Reached only after success, so a failed save leaves the card marked as changed.
    Edited = false;
    // only now, with the row committed, does the password travel
    AnnounceStudentSaved(*m_state, parentWidget());
    return true;
}

// Photo, scan and password changes are made from code and set Edited by hand, so the flag counts
// beside the base class's own check.
bool Tn_students::hasUnsavedChanges()
{
    return Edited || RecordEditor::hasUnsavedChanges();
}

void Tn_students::newWebPassword()
{
    if (!saveAllowed())
        return;
    const auto password = NewWebPassword(m_form.webPassword->text());
    // No value comes back when the present text stands in the way; the field is left as it is and
    // gets the focus with the message.
    if (!password) {
        kv::prompts().message(ClearOldPasswordMessage, kv::Prompts::Icon::Warning, {}, this);
        binder().focus(QStringLiteral("WWW_PASWORD"));
        return;
    }
    // setText() does not emit textEdited, so the change has to be marked explicitly.
    m_form.webPassword->setText(*password);
    markEdited();
}

void Tn_students::loadPhoto()
{
    if (!saveAllowed())
        return;
    QString path;
    const QByteArray jpeg = AskForPicture(this, QStringLiteral("Kur atrodas studenta fotogrāfija ?"), StudentPhotoFolder(), &path);
    // No picture chosen: the present photo, the folder and the Edited flag stay as they were.
    if (jpeg.isEmpty())
        return;
    // Remembers the folder of the chosen file, which the next picture dialog starts from.
    SetStudentPhotoFolder(QFileInfo(path).absolutePath());
    // Goes only into the record in memory; the database gets it with the save.
    editing().record()[QStringLiteral("FOTO_SCAN")] = jpeg;
    m_form.photo->showBytes(jpeg);
    markEdited();
}

void Tn_students::deletePhoto()
{
    if (!saveAllowed())
        return;
    // A null value clears the column when the card is saved; until then the stored photo remains.
    editing().record()[QStringLiteral("FOTO_SCAN")] = QVariant();
    m_form.photo->showBytes({});
    markEdited();
}

// Made on first use and then reused, so `changed` is connected once. The card is its parent and
// deletes it.
TShowScan* Tn_students::scanViewer()
{
    if (!m_viewer) {
        m_viewer = new TShowScan(this);
        connect(m_viewer, &TShowScan::changed, this, &Tn_students::markEdited);
    }
    return m_viewer;
}

void Tn_students::showScan(int kind)
{
    TShowScan* viewer = scanViewer();
    viewer->ScanKind = kind;
    // The viewer works on the card's own record, not on a copy. The pointer and the right are set
    // anew for each showing, as the card may have moved to another student.
    viewer->CardRecord = &editing().record();
    viewer->Editable = saveAllowed();
    viewer->exec();
    // The viewer may have added or removed a scan, so the colours are worked out again.
    colourScanButtons();
}

void Tn_students::colourScanButtons()
{
    for (int i = 0; i < m_form.scanButtons.size(); ++i) {
        const ScanKind* kind = FindScanKind(i + 1);
        // A kind that is not found counts as nothing stored, so its button stays uncoloured.
        const bool stored = kind && !editing().record().value(kind->column).toByteArray().isEmpty();
        QPushButton* b = m_form.scanButtons[i];
        b->setProperty("kv_stored", stored);
        b->setStyleSheet(stored ? QStringLiteral("color: red") : QString());
    }
}

void Tn_students::refreshSemesters()
{
    QComboBox* box = m_form.semester;
    // Read before clear(), which drops the choice. The box comes first and the record's value is
    // used only when nothing is chosen. If 15 was chosen and the new list lacks it, findData()
    // gives -1 and the box shows nothing, so the next refresh starts from the record again.
    const QVariant chosen = box->currentIndex() >= 0 ? box->currentData()
                                                     : editing().record().value(QStringLiteral("ISSEMESTRIS"));
    box->clear();
    try {
        for (const SemesterChoice& s :
             SemesterChoices(m_form.programme->currentData().toInt(), kv::core::CurrentValue(m_form.studyYear)))
            kv::core::AddValueItem(box, s.text, s.isn);
    } catch (const kv::db::DbError& e) {
        // After a failed query the box may be left empty; the card stays usable.
        kv::prompts().failure(QStringLiteral("Semestru sarakstu neizdevās nolasīt !!!"), e.serverText(), this);
    }
    // the stored semester stays as it is, also when the new list lacks it
    box->setCurrentIndex(chosen.isValid() ? box->findData(chosen.toInt()) : -1);
}

// Loads a tab when the user turns to it, and again on each return, so opening the card costs no
// queries for these tabs. "Anketa" matches no branch, being filled with the card.
void Tn_students::showTab(int index)
{
    const Record& r = editing().record();
    CardStudent student{editing().key(), r.value(QStringLiteral("ISSTUDPROGR")).toInt(),
                        r.value(QStringLiteral("VARDS")).toString() + u' ' + r.value(QStringLiteral("UZVARDS")).toString()};
    QWidget* page = m_tabs->widget(index);
    if (page == m_orders)
        m_orders->reload(student);
    else if (page == m_grades)
        m_grades->reload(student);
    else if (page == m_plan)
        m_plan->reload(student);
    else if (page == m_archive)
        m_archive->reload(student);
    else if (page == m_autoInvoices)
        m_autoInvoices->reload(student);
}

} // namespace kv::masterdata
