// The date inputs of the student card and its archive documents take the
// typed dates of the one table (support/DateInputs.h) or refuse them with
// "Nav korekts datums !!!".

#include "StudentFixture.h"
#include "support/DateInputs.h"

#include "masterdata/students/ArchiveEditor.h"
#include "masterdata/students/Tn_students.h"

using namespace kv::masterdata;
using kv::test::DateInput;

namespace kv::test {

class StudentDateInputs : public StudentDbTest {};

TEST_F(StudentDateInputs, EveryDateInputTakesTheTypedDatesOrRefusesThem)
{
    const int student = addStudent("Ieva", "Kalna");
    const int document = insertRow("INSERT INTO O_DOCARHIVS (ISSTUDENTS, DOK_VEIDS, DOK_NOS, NUMURS) "
                                   "VALUES (:S, 'Atestāts', 'Atestāts par vidējo izglītību', 'A-1') RETURNING ISN",
                                   {{"S", student}});
    const DateInput inputs[] = {
        EditorDateInput<Tn_students>("Studenta kartiņa", student, "DZIM_DAT", "N_STUDENTS", "DZIM_DAT"),
        EditorDateInput<ArchiveEditor>("Arhīva dokuments", document, "DAT_PIENEM", "O_DOCARHIVS", "DAT_PIENEM", {},
                                       [student] { return std::make_unique<ArchiveEditor>([student] { return student; }); }),
    };
    for (const DateInput& input : inputs)
        DriveTypedDates(input, prompts);
}

} // namespace kv::test
