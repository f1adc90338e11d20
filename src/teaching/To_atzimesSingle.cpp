/*
 * Edits one grade of one student on the shared record editor, and offers editGrade as the way to
 * run that dialog and get the stored key back. The caller sets the student, the programme and the
 * key before showing; beforeFill uses them to load the lists and to complete the record. From then
 * on the inputs affect each other: a chosen course brings its points and kind, a teacher the
 * academic post, and a study year its own list of semesters.
 */
#include "teaching/To_atzimesSingle.h"

#include "core/MyProcLookups.h"
#include "core/PickerLists.h"
#include "core/Session.h"
#include "core/TeachingRights.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "teaching/GradeRecord.h"
#include "teaching/GradeSheets.h"
#include "teaching/GradeWindowParts.h"
#include "core/ValueItems.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace kv::teaching {

namespace {

using kv::teaching::rights::GradeSheets;

// Formats with the binder's own number text and two decimals, as the two points fields are bound,
// so a value set from code looks like one loaded from the record.
QString pointsText(double v)
{
    return kv::ui::RecordBinder::numberText(v, 2);
}

} // namespace

// StudentIsn is read when the spec calls the lambda, not now. It has no value yet while the base
// is being constructed, and editGrade sets it only afterwards.
To_atzimesSingle::To_atzimesSingle(QWidget* parent)
    : RecordEditor(GradeEditorSpec([this] { return StudentIsn; }), GradeSheets, parent)
{
    setObjectName(QStringLiteral("To_atzimesSingle"));
    btSave = saveButton();
    btClose = closeButton();
    auto combo = [](const char* name) {
        auto* c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto& b = binder();
    ISSTUDKURSS = combo("ISSTUDKURSS");
    b.comboKey(ISSTUDKURSS, QStringLiteral("ISSTUDKURSS"));
    cmbDocetajs = combo("cmbDocetajs");
    b.comboKey(cmbDocetajs, QStringLiteral("ISPASNIEDZEJS"));
    PASN_AKADEM_AMATS = textField(QStringLiteral("PASN_AKADEM_AMATS"));
    DATUMS = dateField(QStringLiteral("DATUMS"));
    TERMINS = dateField(QStringLiteral("TERMINS"));
    IESUT_DAT = dateField(QStringLiteral("IESUT_DAT"));
    IRTERMINA = new QCheckBox(QStringLiteral("Nokārt.termiņā vai pārskaitīts. Attiecas uz :"));
    b.flag(IRTERMINA, QStringLiteral("IRTERMINA"));
    cmbTermMacGads = combo("cmbTermMacGads");
    b.comboText(cmbTermMacGads, QStringLiteral("TERM_MAC_GADS"));
    ATZIME = combo("ATZIME");
    // The items 0 to 10 are suggestions; the box also takes typed text, which comboInteger binds
    // as an integer.
    ATZIME->setEditable(true);
    for (int i = 0; i <= 10; ++i)
        ATZIME->addItem(QString::number(i));
    b.comboInteger(ATZIME, QStringLiteral("ATZIME"), QStringLiteral("Atzīme"));
    VEIDS = new QButtonGroup(this);
    auto* kindBox = GradeKindBox(this, VEIDS, QStringLiteral("VEIDS"), QStringLiteral("Atzīts"), 5);
    b.choice(VEIDS, QStringLiteral("VEIDS"));
    cmbMacGads = combo("cmbMacGads");
    b.comboText(cmbMacGads, QStringLiteral("MAC_GADS"));
    ISSEMESTRIS = combo("ISSEMESTRIS");
    ISSEMESTRIS->setMaxVisibleItems(20);
    b.comboKey(ISSEMESTRIS, QStringLiteral("ISSEMESTRIS"));
    KREDITPUNKTI = new QLineEdit;
    b.number(KREDITPUNKTI, QStringLiteral("KREDITPUNKTI"), QStringLiteral("Kredītpunkti"), 2);
    ECTS_PUNKTI = new QLineEdit;
    b.number(ECTS_PUNKTI, QStringLiteral("ECTS_PUNKTI"), QStringLiteral("ECTS punkti"), 2);
    // the sheet number is a whole number: the lists, printouts and exam sheets compare it so
    LAPAS_NR = new QLineEdit;
    // Nine digits stay below the largest 32-bit int, 2147483647, so an accepted number can't
    // overflow. The validator belongs to the field and is deleted with it.
    LAPAS_NR->setValidator(new QIntValidator(0, 999999999, LAPAS_NR));
    b.integer(LAPAS_NR, QStringLiteral("LAPAS_NR"), QStringLiteral("Sekmju lapas Nr"));
    ATZ_UZ_DIPLOMA = new QCheckBox(
        QStringLiteral("Atzīmi atspoguļot diplomā (nav obligāti atzīmēt, ja šis ir vienīgais vērtējums)"));
    b.flag(ATZ_UZ_DIPLOMA, QStringLiteral("ATZ_UZ_DIPLOMA"));

    auto* form = new QFormLayout(body());
    form->addRow(QStringLiteral("Studiju kurss"), ISSTUDKURSS);
    form->addRow(QStringLiteral("Docētajs"), cmbDocetajs);
    form->addRow(QStringLiteral("Akadēm.amats"), PASN_AKADEM_AMATS);
    form->addRow(QStringLiteral("Datums"), DATUMS);
    form->addRow(QStringLiteral("Termiņš"), TERMINS);
    form->addRow(QStringLiteral("Iesūtīts"), IESUT_DAT);
    auto* inTime = new QHBoxLayout;
    inTime->addWidget(IRTERMINA);
    inTime->addWidget(cmbTermMacGads);
    form->addRow(inTime);
    form->addRow(QStringLiteral("Atzīme"), ATZIME);
    form->addRow(kindBox);
    form->addRow(QStringLiteral("Mācību gads"), cmbMacGads);
    form->addRow(QStringLiteral("Sem."), ISSEMESTRIS);
    form->addRow(QStringLiteral("Kredītpunkti"), KREDITPUNKTI);
    form->addRow(QStringLiteral("ECTS punkti"), ECTS_PUNKTI);
    form->addRow(QStringLiteral("Sekmju lapas Nr"), LAPAS_NR);
    form->addRow(ATZ_UZ_DIPLOMA);

    // This and the next two connections use activated, which follows the user's choice and not a
    // change made by code. Opening a stored grade therefore keeps its own points, kind and post
    // instead of replacing them with the current defaults.
    connect(ISSTUDKURSS, &QComboBox::activated, this, &To_atzimesSingle::courseChosen);
    connect(cmbDocetajs, &QComboBox::activated, this, [this] {
        try {
            // The post of the chosen teacher replaces whatever stood in the field. If the read
            // fails, the field keeps its text.
            PASN_AKADEM_AMATS->setText(TeacherPost(kv::core::sessionTransaction(), ComboKey(cmbDocetajs)));
        } catch (const kv::db::DbError& e) {
            kv::prompts().failure(QStringLiteral("Docētāja datus neizdevās nolasīt !!!"), e.serverText(), this);
        }
    });
    connect(cmbMacGads, &QComboBox::activated, this, [this] {
        // The chosen semester has to be remembered first, because refreshSemesters rebuilds the
        // list and leaves nothing selected.
        const int chosen = ComboKey(ISSEMESTRIS);
        refreshSemesters(kv::core::CurrentValue(cmbMacGads));
        const QSignalBlocker block(ISSEMESTRIS);
        // Selects the same semester again if the new year offers it. If key 12 isn't in the new
        // list, findData gives -1 and the box stays without a choice.
        ISSEMESTRIS->setCurrentIndex(ISSEMESTRIS->findData(chosen));
    });
}

// Prepares lists and record together: values a grade lacks are written into the record, not into
// the widgets, so the form must be filled from the record after this.
void To_atzimesSingle::beforeFill()
{
    // The name is set only after construction, so the title can't be built in the constructor.
    setWindowTitle(QStringLiteral("Sekmju dati ") + StudentName);
    kv::core::Record& r = editing().record();
    // Only a stored grade counts as Edit. In any other mode the record gets the student the dialog
    // was opened for, while a stored grade keeps the student it has.
    const bool editingStored = editing().mode() == kv::ui::EditMode::Edit;
    if (!editingStored)
        r[QStringLiteral("ISSTUDENTS")] = StudentIsn;
    auto& tr = kv::core::sessionTransaction();
    try {
        // a course of another programme or a former teacher already on the grade stays listed
        FillKeyedCombo(ISSTUDKURSS, CourseList(tr, ProgrammeIsn, r.value(QStringLiteral("ISSTUDKURSS")).toInt()),
                       QStringLiteral("GNOS"));
        // A new grade offers the working teachers, a stored one all of them. The teacher's key
        // already on the record is passed along in both cases.
        FillKeyedCombo(cmbDocetajs, kv::core::TeacherChoices(tr, editingStored ? kv::core::TeacherSet::All : kv::core::TeacherSet::Working,
                                                          r.value(QStringLiteral("ISPASNIEDZEJS")).toInt()),
                       QStringLiteral("FIO"));
        for (QComboBox* years : {cmbMacGads, cmbTermMacGads}) {
            // Keeps the refilling of the two year lists from setting off handlers that listen for
            // index changes.
            const QSignalBlocker block(years);
            kv::core::FillStudyYearCombo(years, 0);
        }
        // the grade's study year, or the latest one
        if (kv::core::FindValue(cmbMacGads, r.value(QStringLiteral("MAC_GADS")).toString()) < 0 && cmbMacGads->count() > 0)
            r[QStringLiteral("MAC_GADS")] = kv::core::ValueAt(cmbMacGads, cmbMacGads->count() - 1);
        // This must follow the fallback above, so that the semesters fit the year the record ends
        // up with. With three years listed and none on the grade, the item at index 2 is taken and
        // its semesters are loaded.
        refreshSemesters(r.value(QStringLiteral("MAC_GADS")).toString());
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Vērtējumu neizdevās nolasīt !!!"), e.serverText(), this);
    }
}

// The list depends on both the programme and the study year, so it is rebuilt whenever the year
// changes.
void To_atzimesSingle::refreshSemesters(const QString& studyYear)
{
    FillKeyedCombo(ISSEMESTRIS, SemesterList(kv::core::sessionTransaction(), ProgrammeIsn, studyYear), QStringLiteral("SHRINDA"));
    // Drops any selection the filling made, so that the first semester isn't taken for the user's
    // choice. Selecting one again is left to the caller.
    ISSEMESTRIS->setCurrentIndex(-1);
}

// Takes over the defaults of the chosen course. They are read completely before any field is
// changed, so a failed read or an unknown course leaves the input as it was.
void To_atzimesSingle::courseChosen()
{
    CourseDefaults d;
    try {
        d = ReadCourseDefaults(kv::core::sessionTransaction(), ComboKey(ISSTUDKURSS));
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Studiju kursa datus neizdevās nolasīt !!!"), e.serverText(), this);
        return;
    }
    if (!d.found)
        return;
    // From here on the defaults replace what the user may have typed.
    KREDITPUNKTI->setText(pointsText(d.credits));
    ECTS_PUNKTI->setText(pointsText(d.ects));
    // A negative kind means the course sets none, and the checked button stays. Otherwise the
    // number is used as a button id of VEIDS and must be one the group has, because button()
    // returns null for an unknown id.
    if (d.kind >= 0)
        VEIDS->button(d.kind)->setChecked(true);
}

int GradeEditorDialog::editGrade(QWidget* owner, int editKey, int programmeIsn, int studentIsn, const QString& studentName)
{
    // The dialog is a child of owner and would be deleted with it if owner went away while exec()
    // runs. QPointer then turns null instead of dangling.
    QPointer<To_atzimesSingle> dialog = new To_atzimesSingle(owner);
    // The key is read from the dialog after it has closed, so closing must not delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // All four values must be set before exec(), since showing the dialog already uses them.
    dialog->EditKey = editKey;
    dialog->ProgrammeIsn = programmeIsn;
    dialog->StudentIsn = studentIsn;
    dialog->StudentName = studentName;
    const int result = dialog->exec();
    // The pointer is tested before the key is read. Cancelling, or losing the dialog, gives 0, so
    // callers can take 0 as "nothing stored".
    const int key = dialog && result == QDialog::Accepted ? dialog->EditKey : 0;
    // Deleting is harmless if the dialog is already gone, as the pointer is null then.
    delete dialog;
    return key;
}

} // namespace kv::teaching
