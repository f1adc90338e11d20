// Every date input of the classifier and teacher windows takes the typed
// dates of the one table (support/DateInputs.h) or refuses them with "Nav
// korekts datums !!!".

#include "MasterDataFixture.h"
#include "support/DateInputs.h"

#include "masterdata/Tn_pasniedzejs.h"
#include "masterdata/Tn_semestri.h"
#include "masterdata/Tn_studprogrEdit.h"

using namespace kv::masterdata;
using kv::test::DateInput;
using kv::ui::DateField;

namespace kv::test {

class MasterDateInputs : public MasterDataTest {};

// One semester, one programme and one teacher are stored first, then each date input is described
// by how its window opens, which field takes the date, how it is stored and how it reads back.
// DriveTypedDates runs the whole table of typed dates on every description.
TEST_F(MasterDateInputs, EveryDateInputTakesTheTypedDatesOrRefusesThem)
{
    const int programme = addProgramme("Datorika", "D1", "DAT");
    const int semester = addSemester("2025/2026", 1, "Rudens", programme);
    exec("UPDATE N_SEMESTRI SET DATUMS_NO = '2025-09-01', DATUMS_LIDZ = '2030-01-31' WHERE ISN = :S", {{"S", semester}});
    const int teacher = addTeacher("Rūta", "Vītola");
    // MATCHING (ISN) makes row 10 hold these times whether or not the database already has a row
    // with that key.
    exec("UPDATE OR INSERT INTO N_ISI (ISN, LAIKS1_NO, LAIKS1_LIDZ) VALUES (10, 9.00, 10.30) MATCHING (ISN)");

    // the period's start; its end is far enough for every start typed
    DateInput semesterStart = EditorDateInput<Tn_semestri>("Semestris", semester, "DatNo", "N_SEMESTRI", "DATUMS_NO");
    // A semester cannot do without its start, so an empty field is refused too, with the period's
    // message.
    semesterStart.optional = false;
    semesterStart.emptyMessage = QStringLiteral("Nav korekti semestra laika periodi !!!");

    const DateInput inputs[] = {
        semesterStart,
        EditorDateInput<Tn_studprogrEdit>("Studiju programma", programme, "AKREDIT_NO", "N_STUDPROGR", "AKREDIT_NO"),
        {"Pasniedzēja bloķētie datumi",
         [teacher] {
             // Each opening begins with nothing blocked. Otherwise a date stored for an earlier
             // typed text would be read back as the result of a refused one.
             exec("UPDATE N_PASNIEDZEJS SET NELASA_DATUMS = NULL WHERE ISN = :T", {{"T", teacher}});
             auto card = std::make_unique<Tn_pasniedzejs>();
             card->EditKey = teacher;
             card->prepare();
             card->show();
             return std::unique_ptr<QWidget>(std::move(card));
         },
         [](QWidget* w) { return w->findChild<DateField*>("edDatums"); },
         [](QWidget* w, DateField*) { static_cast<Tn_pasniedzejs*>(w)->addBlockedDate(); },
         [teacher](QWidget*) -> std::optional<QDate> {
             // "dd.MM.yyyy|9.00 - 10.30|"
             const QString blocked = scalar("SELECT NELASA_DATUMS FROM N_PASNIEDZEJS WHERE ISN = :T", {{"T", teacher}}).toString();
             // Nothing stored means the typed date was refused.
             if (blocked.isEmpty())
                 return std::nullopt;
             // The date is the part before the first bar: "05.03.2026|9.00 - 10.30|" gives 5 March
             // 2026.
             return QDate::fromString(blocked.section(u'|', 0, 0), QStringLiteral("dd.MM.yyyy"));
         }},
    };
    for (const DateInput& input : inputs)
        DriveTypedDates(input, prompts);
}

} // namespace kv::test
