/*
 * Builds the lesson dialog on the shared record editor: the constructor creates the inputs and
 * binds most of them to fields of the lesson record, and the overridden hooks add what binding
 * alone can't do. beforeFill reloads the lists, because a key can only be shown in a combo that
 * holds it. The time slot is one text on screen but two values in the record, so fillExtra and
 * collectExtra translate between the two. confirmSave has the last word before storing: it looks
 * for clashes and lets the user stop the save.
 */
#include "teaching/TO_StundasEdit.h"

#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "core/ui/DateField.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "teaching/LessonLists.h"
#include "teaching/LessonTime.h"
#include "teaching/TimetableRights.h"
#include "core/ValueItems.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kv::teaching {

namespace {

// A list with an empty first item for "none" (stored as NULL).
void fillKeyed(QComboBox* box, const QList<LessonChoice>& choices)
{
    // Clearing the box and adding its first item change the current index; blocked signals keep
    // these passing states from anyone connected to the box.
    const QSignalBlocker block(box);
    box->clear();
    // The invalid QVariant reads as 0 through toInt(), so code that asks for the key of the empty
    // item gets 0.
    box->addItem(QString(), QVariant());
    for (const LessonChoice& c : choices)
        kv::core::AddValueItem(box, c.text, c.key);
}

} // namespace

// The lambda is handed over while Preset is not yet constructed, so it may only be run after this
// constructor. Reading Preset that late also lets the caller set it once the dialog exists.
TO_StundasEdit::TO_StundasEdit(QWidget* parent)
    : RecordEditor(LessonEditorSpec([this] { return Preset; }), kv::teaching::rights::Timetable, parent)
{
    setObjectName(QStringLiteral("TO_StundasEdit"));
    setWindowTitle(QStringLiteral("Lekcijas/Nodarbības pievienošana/labošana stundu sarakstā"));
    btSave = saveButton();
    btClose = closeButton();
    auto combo = [](const char* name, int rows) {
        auto* c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        c->setMaxVisibleItems(rows);
        c->setMinimumWidth(320);
        return c;
    };
    auto& b = binder();
    shDatums = new kv::ui::DateField;
    shDatums->setObjectName(QStringLiteral("shDatums"));
    b.date(shDatums, QStringLiteral("DATUMS"));
    b.focusTarget(shDatums, QStringLiteral("shDatums"));
    // The slot list is registered for focus only and bound to no field, since one choice stands
    // for both LAIKS_NO and LAIKS_LIDZ.
    shLaiks = combo("shLaiks", 10);
    b.focusTarget(shLaiks, QStringLiteral("shLaiks"));
    ISSTUDPROGR = combo("ISSTUDPROGR", 30);
    b.comboKey(ISSTUDPROGR, QStringLiteral("ISSTUDPROGR"));
    KURSS = combo("KURSS", 10);
    KURSS->setEditable(true); // a new group may have no students yet
    b.comboInteger(KURSS, QStringLiteral("KURSS"), QStringLiteral("Kurss"));
    GRUPA = combo("GRUPA", 10);
    GRUPA->setEditable(true);
    b.comboText(GRUPA, QStringLiteral("GRUPA"), tables::O_STUNDAS().width(QStringLiteral("GRUPA")));
    ISSTUDKURSS = combo("ISSTUDKURSS", 30);
    b.comboKey(ISSTUDKURSS, QStringLiteral("ISSTUDKURSS"));
    ISTEMA = combo("ISTEMA", 30);
    b.comboKey(ISTEMA, QStringLiteral("ISTEMA"));
    ISPASNIEDZEJS = combo("ISPASNIEDZEJS", 30);
    b.comboKey(ISPASNIEDZEJS, QStringLiteral("ISPASNIEDZEJS"));
    ISTELPA = combo("ISTELPA", 30);
    b.comboKey(ISTELPA, QStringLiteral("ISTELPA"));
    PIEZIMES = new QPlainTextEdit;
    PIEZIMES->setMaximumHeight(80);
    b.memo(PIEZIMES, QStringLiteral("PIEZIMES"));

    auto* form = new QFormLayout(body());
    form->addRow(QStringLiteral("Datums"), shDatums);
    form->addRow(QStringLiteral("Laiks :"), shLaiks);
    form->addRow(QStringLiteral("Studiju programma"), ISSTUDPROGR);
    form->addRow(QStringLiteral("Kurss"), KURSS);
    form->addRow(QStringLiteral("Grupa"), GRUPA);
    form->addRow(QStringLiteral("Studiju kurss"), ISSTUDKURSS);
    form->addRow(QStringLiteral("Tēma"), ISTEMA);
    form->addRow(QStringLiteral("Pasniedzējs"), ISPASNIEDZEJS);
    form->addRow(QStringLiteral("Telpa"), ISTELPA);
    form->addRow(QStringLiteral("Piezīmes"), PIEZIMES);

    // a topic belongs to the study course: picking a course offers its topics
    connect(ISSTUDKURSS, &QComboBox::activated, this, [this] {
        // The activated signal comes from the user's choice, not from setCurrentIndex in code, so
        // loading a record doesn't pass here; beforeFill offers the topics in that case.
        try {
            fillTopics(ISSTUDKURSS->currentData().toInt());
        } catch (const kv::db::DbError& e) {
            kv::prompts().failure(QStringLiteral("Tēmas neizdevās nolasīt !!!"), e.serverText(), this);
        }
    });
}

void TO_StundasEdit::fillTopics(int course)
{
    // The topics are read before fillKeyed clears the box, so a failed read leaves the former list
    // in place. After a successful one the box stands on its empty item.
    fillKeyed(ISTEMA, LessonTopics(kv::core::sessionTransaction(), course));
}

void TO_StundasEdit::beforeFill()
{
    QStringList slots;
    kv::core::LessonTimes(slots);
    shLaiks->clear();
    shLaiks->addItems(slots);
    auto& tr = kv::core::sessionTransaction();
    try {
        // fillKeyed empties its box itself; these two are filled without it and would otherwise
        // keep the entries of the previous showing.
        for (QComboBox* box : {KURSS, GRUPA})
            box->clear();
        kv::core::AddValueItems(KURSS, LessonCourseYears(tr));
        kv::core::AddValueItems(GRUPA, LessonGroups(tr));
        fillKeyed(ISSTUDPROGR, LessonProgrammes(tr));
        fillKeyed(ISSTUDKURSS, LessonStudyCourses(tr));
        fillKeyed(ISPASNIEDZEJS, LessonTeachers(tr));
        fillKeyed(ISTELPA, LessonRooms(tr));
        // the topics of the lesson's own course (the preset one for a new lesson)
        fillTopics(editing().record().value(QStringLiteral("ISSTUDKURSS")).toInt());
    } catch (const kv::db::DbError& e) {
        // The lists are read one after another, so those before the failing one are already new
        // while the rest keep their former content. The method still returns normally.
        kv::prompts().failure(QStringLiteral("Sarakstus neizdevās nolasīt !!!"), e.serverText(), this);
    }
}

void TO_StundasEdit::fillExtra(const kv::core::Record& r)
{
    // a lesson whose times are no slot of the settings shows no slot: the user picks one
    const double from = r.value(QStringLiteral("LAIKS_NO")).toDouble(), to = r.value(QStringLiteral("LAIKS_LIDZ")).toDouble();
    // A NULL start reads as 0.0. findText gives -1 when no entry equals the text exactly, so
    // SlotText has to write a slot just as LessonTimes lists it.
    shLaiks->setCurrentIndex(MinutesOf(from) > 0 ? shLaiks->findText(SlotText(from, to)) : -1);
}

// The reverse of fillExtra. Both times are set together or both become NULL, so a record never
// leaves here with only one of them.
void TO_StundasEdit::collectExtra(kv::core::Record& r)
{
    double from = 0, to = 0;
    if (shLaiks->currentIndex() >= 0 && ParseSlotText(shLaiks->currentText(), &from, &to)) {
        r[QStringLiteral("LAIKS_NO")] = from;
        r[QStringLiteral("LAIKS_LIDZ")] = to;
    } else {
        r[QStringLiteral("LAIKS_NO")] = QVariant();
        r[QStringLiteral("LAIKS_LIDZ")] = QVariant();
    }
}

void TO_StundasEdit::afterPrepare()
{
    shLaiks->setFocus();
}

bool TO_StundasEdit::confirmSave()
{
    QStringList questions;
    try {
        // The check works on the record, not on the widgets, so the input must have been collected
        // into it before this runs.
        questions = ClashQuestions(kv::core::sessionTransaction(), LessonOf(editing().record()));
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Nodarbības neizdevās pārbaudīt !!!"), e.serverText(), this);
        // If clashes can't be checked, the lesson is not stored.
        return false;
    }
    // The first answer other than Yes ends the loop and the remaining questions are not asked. No
    // is passed as the preset answer, and an empty list lets the save go on without asking.
    for (const QString& q : questions)
        if (kv::prompts().ask(q, kv::Prompts::Buttons::YesNo, QString(), kv::Prompts::Icon::Question, this,
                              kv::Prompts::Answer::No)
            != kv::Prompts::Answer::Yes)
            return false;
    return true;
}

} // namespace kv::teaching
