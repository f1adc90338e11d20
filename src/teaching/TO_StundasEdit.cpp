#include "teaching/TO_StundasEdit.h"

#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "core/ui/WriteFailure.h"
#include "platform/clock/Clock.h"
#include "platform/prompts/Prompts.h"
#include "teaching/LessonLists.h"
#include "teaching/LessonTime.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::teaching {

namespace {

// A list with an empty first item for "none" (key 1).
void fillKeyed(QComboBox* box, const QList<LessonChoice>& choices)
{
    box->clear();
    box->addItem(QString(), 1);
    for (const LessonChoice& c : choices)
        box->addItem(c.text, c.key);
}

void selectKey(QComboBox* box, int key)
{
    const int at = box->findData(key);
    box->setCurrentIndex(at < 0 ? 0 : at);
}

int keyOf(const QComboBox* box)
{
    return box->currentIndex() < 0 ? 1 : box->currentData().toInt();
}

void setText(QComboBox* box, const QString& text)
{
    const int at = box->findText(text);
    if (at >= 0)
        box->setCurrentIndex(at);
    else
        box->setEditText(text);
}

} // namespace

TO_StundasEdit::TO_StundasEdit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TO_StundasEdit"));
    setWindowTitle(QStringLiteral("Lekcijas/Nodarbības pievienošana/labošana stundu sarakstā"));
    shDatums = new QDateEdit;
    shDatums->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    shDatums->setCalendarPopup(true);
    shLaiks = new QComboBox;
    ISSTUDPROGR = new QComboBox;
    ISSTUDPROGR->setMaxVisibleItems(30);
    KURSS = new QComboBox;
    KURSS->setEditable(true); // a new group may have no students yet
    GRUPA = new QComboBox;
    GRUPA->setEditable(true);
    GRUPA->lineEdit()->setMaxLength(30);
    ISSTUDKURSS = new QComboBox;
    ISSTUDKURSS->setMaxVisibleItems(30);
    ISTEMA = new QComboBox;
    ISTEMA->setMaxVisibleItems(30);
    ISPASNIEDZEJS = new QComboBox;
    ISPASNIEDZEJS->setMaxVisibleItems(30);
    ISTELPA = new QComboBox;
    ISTELPA->setMaxVisibleItems(30);
    PIEZIMES = new QPlainTextEdit;
    PIEZIMES->setMaximumHeight(80);
    for (QWidget* w : std::initializer_list<QWidget*>{shDatums, shLaiks, ISSTUDPROGR, KURSS, GRUPA, ISSTUDKURSS, ISTEMA,
                                                      ISPASNIEDZEJS, ISTELPA, PIEZIMES})
        w->setMinimumWidth(320);
    shDatums->setObjectName(QStringLiteral("shDatums"));
    shLaiks->setObjectName(QStringLiteral("shLaiks"));
    ISSTUDPROGR->setObjectName(QStringLiteral("ISSTUDPROGR"));
    KURSS->setObjectName(QStringLiteral("KURSS"));
    GRUPA->setObjectName(QStringLiteral("GRUPA"));
    ISSTUDKURSS->setObjectName(QStringLiteral("ISSTUDKURSS"));
    ISTEMA->setObjectName(QStringLiteral("ISTEMA"));
    ISPASNIEDZEJS->setObjectName(QStringLiteral("ISPASNIEDZEJS"));
    ISTELPA->setObjectName(QStringLiteral("ISTELPA"));
    PIEZIMES->setObjectName(QStringLiteral("PIEZIMES"));

    auto* form = new QFormLayout;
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
    btSave = new QPushButton(QStringLiteral("Saglabāt"));
    btSave->setObjectName(QStringLiteral("btSave"));
    btClose = new QPushButton(QStringLiteral("Aizvērt"));
    btClose->setObjectName(QStringLiteral("btClose"));
    connect(btSave, &QPushButton::clicked, this, [this] { trySave(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSave);
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // a topic belongs to the study course: picking a course offers its topics
    connect(ISSTUDKURSS, &QComboBox::activated, this, [this] { fillTopics(keyOf(ISSTUDKURSS), 1); });
}

int TO_StundasEdit::exec()
{
    if (!prepare())
        return QDialog::Rejected;
    return QDialog::exec();
}

void TO_StundasEdit::fillLists()
{
    QStringList lessonSlots;
    kv::core::LessonTimes(lessonSlots);
    shLaiks->clear();
    shLaiks->addItems(lessonSlots);

    auto& tr = kv::core::sessionTransaction();
    KURSS->clear();
    KURSS->addItems(LessonCourseYears(tr));
    GRUPA->clear();
    GRUPA->addItems(LessonGroups(tr));
    fillKeyed(ISSTUDPROGR, LessonProgrammes(tr));
    fillKeyed(ISSTUDKURSS, LessonStudyCourses(tr));
    fillKeyed(ISPASNIEDZEJS, LessonTeachers(tr));
    fillKeyed(ISTELPA, LessonRooms(tr));
}

void TO_StundasEdit::fillTopics(int course, int selected)
{
    fillKeyed(ISTEMA, LessonTopics(kv::core::sessionTransaction(), course));
    selectKey(ISTEMA, selected);
}

void TO_StundasEdit::showLesson(const Lesson& l)
{
    if (l.date.isValid())
        shDatums->setDate(l.date);
    // a lesson whose times are no slot of the settings shows no slot: the user picks one
    shLaiks->setCurrentIndex(MinutesOf(l.from) > 0 ? shLaiks->findText(SlotText(l.from, l.to)) : -1);
    selectKey(ISSTUDPROGR, l.programme);
    setText(KURSS, l.courseYear > 0 ? QString::number(l.courseYear) : QString());
    setText(GRUPA, l.group);
    selectKey(ISSTUDKURSS, l.studyCourse);
    fillTopics(l.studyCourse, l.topic);
    selectKey(ISPASNIEDZEJS, l.teacher);
    selectKey(ISTELPA, l.room);
    PIEZIMES->setPlainText(l.notes);
}

bool TO_StundasEdit::prepare()
{
    m_savedKey = 0;
    fillLists();
    if (EditKey > 0) {
        const std::optional<Lesson> stored = LoadLesson(kv::core::sessionTransaction(), EditKey);
        if (!stored) {
            kv::prompts().message(QStringLiteral("Nodarbība vairs nav atrodama !!!"), kv::Prompts::Icon::Warning,
                                  QString(), parentWidget());
            return false;
        }
        m_original = *stored;
    } else {
        m_original = Preset;
        m_original.isn = 0;
        if (!m_original.date.isValid())
            m_original.date = kv::clock::today();
    }
    showLesson(m_original);
    shLaiks->setFocus();
    return true;
}

Lesson TO_StundasEdit::lesson() const
{
    Lesson l = m_original;
    l.isn = EditKey > 0 ? EditKey : 0;
    l.date = shDatums->date();
    double from = 0, to = 0;
    if (shLaiks->currentIndex() >= 0 && ParseSlotText(shLaiks->currentText(), &from, &to)) {
        l.from = from;
        l.to = to;
    } else {
        l.from = l.to = 0;
    }
    l.programme = keyOf(ISSTUDPROGR);
    bool ok = false;
    const int year = KURSS->currentText().trimmed().toInt(&ok);
    l.courseYear = ok && year > 0 ? year : 0;
    l.group = GRUPA->currentText().trimmed();
    l.studyCourse = keyOf(ISSTUDKURSS);
    l.topic = keyOf(ISTEMA);
    l.teacher = keyOf(ISPASNIEDZEJS);
    l.room = keyOf(ISTELPA);
    l.notes = PIEZIMES->toPlainText();
    return l;
}

QWidget* TO_StundasEdit::field(const QString& name) const
{
    return findChild<QWidget*>(name);
}

bool TO_StundasEdit::trySave()
{
    const Lesson l = lesson();
    LessonSaveResult r;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        r = SaveLesson(uow.transaction(), l, m_original, [this](const QString& question) {
            return kv::prompts().ask(question, kv::Prompts::Buttons::YesNo, QString(), kv::Prompts::Icon::Question, this,
                                     kv::Prompts::Answer::No)
                == kv::Prompts::Answer::Yes;
        });
        if (r.outcome == LessonSaveResult::Saved)
            uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e),
                                   QStringLiteral("Nodarbību neizdevās saglabāt !!!"));
        return false;
    }
    switch (r.outcome) {
    case LessonSaveResult::Saved:
        m_savedKey = r.key;
        accept();
        return true;
    case LessonSaveResult::Refused:
        kv::prompts().message(r.refusal.message, kv::Prompts::Icon::Information, QString(), this);
        if (QWidget* w = field(r.refusal.field))
            w->setFocus();
        return false;
    case LessonSaveResult::Changed: {
        kv::prompts().message(r.message, kv::Prompts::Icon::Warning, QString(), this);
        // show what is stored now
        const std::optional<Lesson> stored = LoadLesson(kv::core::sessionTransaction(), EditKey);
        if (!stored) {
            reject();
            return false;
        }
        m_original = *stored;
        showLesson(m_original);
        return false;
    }
    case LessonSaveResult::Declined:
        return false;
    }
    return false;
}

} // namespace kv::teaching
