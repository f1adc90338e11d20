#include "masterdata/students/RegisterStudents.h"

#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/StudentSelector.h"
#include "masterdata/students/TStudentuAtlase.h"
#include "masterdata/students/TStudentuKlasif.h"
#include "masterdata/students/Tn_students.h"

#include <QPointer>

namespace kv::masterdata {

namespace {
// One instance of each for the run; whoever needs one first creates it.
QPointer<TStudentuKlasif> g_list;
QPointer<TStudentuAtlase> g_selection;
QPointer<Tn_students> g_card;
} // namespace

TStudentuKlasif* SharedStudentList(QWidget* owner)
{
    if (!g_list)
        g_list = new TStudentuKlasif(owner);
    return g_list;
}

TStudentuAtlase* SharedStudentSelection(QWidget* owner)
{
    if (!g_selection)
        g_selection = new TStudentuAtlase(owner);
    return g_selection;
}

Tn_students* SharedStudentCard(QWidget* owner)
{
    if (!g_card)
        g_card = new Tn_students(owner);
    return g_card;
}

int PickStudent(QWidget* owner, int preset)
{
    return SharedStudentList(owner)->pick(preset);
}

StudentSelection SelectStudents(QWidget* owner)
{
    TStudentuAtlase* dialog = SharedStudentSelection(owner);
    dialog->exec();
    return dialog->result();
}

namespace {
// the selection dialog for the orders register, the student list as a picker for finance
class SelectionDialogSelector final : public kv::core::StudentSelector {
public:
    QString selectStudents(QWidget* owner) override { return SelectStudents(owner).IsnList; }
    QString selectStudentsFrom(QWidget* owner, const kv::core::StudentSelectionPreset& preset) override
    {
        TStudentuAtlase* dialog = SharedStudentSelection(owner);
        dialog->execFrom(preset.programme, preset.courseYear, preset.group);
        return dialog->result().IsnList;
    }
    int pickStudent(QWidget* owner, int preset) override
    {
        // the list keeps its last choice: only a row chosen now counts
        TStudentuKlasif* list = SharedStudentList(owner);
        list->SelectedIsn = 0;
        return list->pick(preset);
    }
};
} // namespace

void RegisterStudentWindows(kv::core::Registry& registry)
{
    static SelectionDialogSelector selector;
    registry.provide<kv::core::StudentSelector>(&selector);
    registry.addWindow(QString::fromLatin1(kv::ids::Students),
                       [](QWidget* owner) -> QWidget* { return SharedStudentList(owner); });
}

} // namespace kv::masterdata
