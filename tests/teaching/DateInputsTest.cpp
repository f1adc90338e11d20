// Every date input of the timetable and the grade windows takes the typed
// dates of the one table (support/DateInputs.h) or refuses them with "Nav
// korekts datums !!!".

#include "GradeFixture.h"
#include "support/DateInputs.h"

#include "core/ui/KeyedGrid.h"
#include "teaching/TEksLapuSar.h"
#include "teaching/TO_AtzimesEdit.h"
#include "teaching/TO_StundasEdit.h"
#include "teaching/To_atzimesSingle.h"

#include <QCheckBox>
#include <QComboBox>

using namespace kv::teaching;
using kv::test::DateInput;
using kv::ui::DateField;

namespace kv::test {

class TeachingDateInputs : public GradeTest {};

// Each input is described by how to open its window, find the date field, leave the field and read
// back what was taken. DriveTypedDates then puts all of them through the same typed dates. To
// cover another date input, add an entry to the list.
TEST_F(TeachingDateInputs, EveryDateInputTakesTheTypedDatesOrRefusesThem)
{
    const int ieva = student("Ieva", "Kalna");
    const int room = addRoom("101");
    Lesson l;
    l.programme = programme;
    l.courseYear = 1;
    l.group = "A";
    l.studyCourse = course;
    l.teacher = teacher;
    l.room = room;
    l.date = QDate(2025, 2, 3);
    l.from = 8.30;
    l.to = 10.05;
    const int lesson = addLesson(l);
    // The deadline cases share this one grade row and set it back each time they open the window.
    const int mark = grade(ieva, sem1, "1", teacher);
    // the deadline before each typing: what a refusal leaves stored
    const QDate before(2000, 1, 1);

    // the current row's deadline box of the grade window, left by `leave`
    const auto deadlineBox = [this, mark, before](const char* name, std::function<void(QWidget*, DateField*)> leave) {
        return DateInput{name,
                         [this, mark, before] {
                             // Puts the known deadline back before the window reads the row.
                             // Otherwise a date accepted in one typing would still be stored at
                             // the next and make a refusal look like an acceptance.
                             exec("UPDATE O_ATZIMES SET TERMINS = :D WHERE ISN = :I", {{"D", before}, {"I", mark}});
                             auto w = std::make_unique<TO_AtzimesEdit>();
                             w->show();
                             choose(*w);
                             // Makes the first row of the grid current, since the deadline box
                             // edits the current row. An index can only be taken once choose() has
                             // filled the grid.
                             w->grdVertejumi->setCurrentIndex(w->grdVertejumi->model()->index(0, 4));
                             return std::shared_ptr<QWidget>(std::move(w));
                         },
                         [](QWidget* w) { return qobject_cast<DateField*>(static_cast<TO_AtzimesEdit*>(w)->TERMINS); },
                         leave,
                         [mark, before](QWidget*) -> std::optional<QDate> {
                             // Reads the table and not the box, so a date counts as taken only
                             // when it has been stored.
                             const QDate stored =
                                 scalar("SELECT TERMINS FROM O_ATZIMES WHERE ISN = :I", {{"I", mark}}).toDate();
                             // An unchanged deadline is reported as no date. For that reason 1
                             // January 2000 itself cannot serve as a typed date here: storing it
                             // would look like a refusal.
                             if (stored == before)
                                 return std::nullopt;
                             return stored;
                         },
                         true};
    };

    // A lesson must have a date, so leaving this field empty is an error with a message of its
    // own, unlike the fields where empty is allowed.
    DateInput lessonDate = EditorDateInput<TO_StundasEdit>("Nodarbība", lesson, "shDatums", "O_STUNDAS", "DATUMS");
    lessonDate.optional = false;
    lessonDate.emptyMessage = QStringLiteral("Nav ievadīts datums !!!");

    // the sheet list belongs to a grade window
    TO_AtzimesEdit grades;
    // Each sheet list is constructed with a pointer to this window, so it is declared outside the
    // table and outlives every list opened from it.
    grades.show();

    const DateInput inputs[] = {
        lessonDate,
        EditorDateInput<To_atzimesSingle>("Sekmju dati", mark, "DATUMS", "O_ATZIMES", "DATUMS",
                                          [this, ieva](To_atzimesSingle* e) {
                                              // The editor does not get the student from the grade
                                              // key alone; the test supplies what a calling window
                                              // would.
                                              e->ProgrammeIsn = programme;
                                              e->StudentIsn = ieva;
                                              e->StudentName = "Ieva Kalna";
                                          }),
        deadlineBox("Vērtējuma termiņš", [](QWidget*, DateField* f) { QTest::keyClick(f, Qt::Key_Tab); }), // left
        deadlineBox("Vērtējuma termiņš (Enter)", PressEnter),
        {"Eksamenācijas lapu saraksts",
         [&grades] {
             auto list = std::make_unique<TEksLapuSar>(&grades);
             list->show();
             return std::unique_ptr<QWidget>(std::move(list));
         },
         [](QWidget* w) { return static_cast<TEksLapuSar*>(w)->shDatums; },
         PressEnter,
         [](QWidget* w) -> std::optional<QDate> {
             auto* list = static_cast<TEksLapuSar*>(w);
             // While the box for all dates is checked the list ignores its date field, so the
             // field's content must not be reported as taken.
             if (list->chkVisiDatumi->isChecked())
                 return std::nullopt; // the date does not filter yet
             return list->filter().date;
         }},
    };
    for (const DateInput& input : inputs)
        DriveTypedDates(input, prompts);
}

// The date of a new grade sheet: the rows "Pievienot lapu" adds carry it.
TEST_F(TeachingDateInputs, TheDateOfANewSheetIsTypedLikeEveryDate)
{
    // The sheet is filled from the students of the chosen group, so without this student the
    // button would have no row to add and each date would look refused.
    student("Ieva", "Kalna");
    int sheet = 0;
    const DateInput input{
        "Jauna eksamenācijas lapa",
        [this, &sheet] {
            exec("DELETE FROM O_ATZIMES"); // a student has one row of a course in a semester
            auto w = std::make_unique<TO_AtzimesEdit>();
            w->show();
            choose(*w);
            // Each opening uses the next sheet number, and the read-back below searches by that
            // same number, so rows of an earlier typing cannot be taken for new ones.
            w->cmbLapasNr->setCurrentText(QString::number(++sheet));
            return std::unique_ptr<QWidget>(std::move(w));
        },
        [](QWidget* w) { return static_cast<TO_AtzimesEdit*>(w)->shDatums; },
        [this](QWidget* w, DateField*) {
            // The answer must be waiting before the click, because the question is asked while
            // click() is still running.
            prompts.answers = {kv::Prompts::Answer::Yes};
            static_cast<TO_AtzimesEdit*>(w)->btAddLapa->click();
        },
        [&sheet](QWidget*) -> std::optional<QDate> {
            // One row is enough, as the rows added by one click carry the same date. If the date
            // was refused no row exists, and the empty result is reported as no date.
            const QVariant d = scalar("SELECT FIRST 1 DATUMS FROM O_ATZIMES WHERE LAPAS_NR = :N", {{"N", sheet}});
            if (d.isNull() || !d.isValid())
                return std::nullopt;
            return d.toDateTime().date();
        }};
    DriveTypedDates(input, prompts);
}

} // namespace kv::test
