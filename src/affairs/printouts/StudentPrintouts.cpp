/*
 * Turns a list of student keys, or a single programme key, into printout previews. The handlers
 * that work per student first check that something is selected, then drive one form object through
 * the list, setting the student key and any extra inputs before each preview. The form objects
 * outlive the call, so an input that is not set again keeps its value from the previous run.
 * RegisterAffairsPrintouts ties the handlers to printout ids by wrapping them in lambdas that
 * unpack a PrintoutRequest.
 */
#include "affairs/printouts/StudentPrintouts.h"

#include "affairs/printouts/Certificates.h"
#include "core/Registry.h"
#include "affairs/printouts/TGetSemestris.h"
#include "affairs/printouts/TPrAtzGramTab.h"
#include "affairs/printouts/TPrO_StudPlans.h"
#include "affairs/printouts/TPrStudProgrKurss.h"
#include "affairs/printouts/TPrStudentuSaraksts.h"
#include "affairs/printouts/TPrStudijuKarte.h"
#include "affairs/printouts/TPrStudijuKarteVLB.h"
#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "core/ui/Progress.h"
#include "platform/prompts/Prompts.h"

#include <QPointer>

namespace kv::affairs {

using kv::core::PrintoutRequest;
namespace printout_ids = kv::core::printout_ids;

namespace {

// Each print form is made on first use and kept for the run.
template <class Form> Form& form()
{
    // One instance per Form type, so handlers naming the same type share it. The two certificate
    // items, for example, use one TPrIzzinaApgProgr and differ just by the Veids set before each
    // preview.
    static Form instance;
    return instance;
}

SemesterPicker& semesterPicker()
{
    // Starts empty and is handed out by reference, so that SetSemesterPicker and PickSemester work
    // on the same object.
    static SemesterPicker picker;
    return picker;
}

// True means the caller has to stop; the warning has then already been shown. A non-empty list
// gives false without a message.
bool noneSelected(const QList<int>& keys, const QString& message, QWidget* parent)
{
    if (!keys.isEmpty())
        return false;
    kv::prompts().message(message, kv::Prompts::Icon::Warning, {}, parent);
    return true;
}

// One preview per student, in list order, the next once the previous one has
// closed; the progress names the student and stops the run at the user's
// "Pārtraukt" or the program's end, so no preview opens after either.
template <class Form>
void previewEach(Form& f, const QList<int>& keys, QWidget* parent, const std::function<void(Form&)>& setUp = {})
{
    // The lambdas below hold keys, f and setUp by reference, so RunEach must not return before the
    // last item is done.
    kv::ui::DialogProgress progress(parent, QStringLiteral("Izdrukas studentiem"));
    kv::ui::RunEach(
        keys.size(), progress,
        [&keys](int i) { return kv::core::StudentName(kv::core::sessionTransaction(), keys[i]); },
        [&](int i) {
            // The key and setUp go before Preview because the form reads its rows while preparing
            // the print; up to this line it still holds the previous student's key.
            f.IsStudents = keys[i];
            if (setUp)
                setUp(f);
            f.Preview();
            // The outcome of Preview is not looked at, so a student without data returns the same
            // true as one whose preview was shown, and the run is not cut short here.
            return true;
        });
}

} // namespace

void SetSemesterPicker(SemesterPicker picker)
{
    // Stays in force for later runs until replaced. Moving in an empty function makes the test in
    // PickSemester fail, which brings the dialog back.
    semesterPicker() = std::move(picker);
}

QString PickSemester(QWidget* parent)
{
    if (semesterPicker())
        return semesterPicker()(parent);
    // The dialog belongs to the parent it was first made with and is deleted together with it.
    // QPointer then becomes null, so the next call makes a new dialog instead of using a dangling
    // pointer; a plain static pointer would not notice.
    static QPointer<TGetSemestris> dialog;
    if (!dialog)
        dialog = new TGetSemestris(parent);
    // Blocks until the dialog is closed. The result code is not used, so OK and closing the window
    // count alike, and a dialog closed without a choice yields "0".
    dialog->exec();
    // read however the dialog was closed
    return dialog->chosenKeyText();
}

void PrintStudentList(const QString& filterIsnList, const QString& sortOrder, int statusIndex, QWidget*)
{
    auto& f = form<TPrStudentuSaraksts>();
    // All three inputs are overwritten on each call, since the form still holds those of the last
    // list. There is one preview for the whole list, hence no selection check and no progress.
    f.FilterIsnList = filterIsnList;
    f.SortOrder = sortOrder;
    f.StatusIndex = statusIndex;
    f.Preview();
}

void PrintStudyCards(const QList<int>& studentKeys, QWidget* parent)
{
    // Tested before form() is called, so an empty selection does not even construct the print
    // form.
    if (noneSelected(studentKeys, QStringLiteral("Nav izvēlēti studenti,kuriem drukāt studenta karti !!!"), parent))
        return;
    previewEach(form<TPrStudijuKarte>(), studentKeys, parent);
}

void PrintStudyCardsBySemester(const QList<int>& studentKeys, QWidget* parent)
{
    const QString semester = PickSemester(parent); // the picker comes first, then the selection check
    if (noneSelected(studentKeys, QStringLiteral("Nav izvēlēti studenti, kuriem drukāt studenta karti !!!"), parent))
        return;
    // The semester is asked for once and applied to each student. The form type is spelled out
    // because a lambda does not let the compiler deduce the std::function parameter; with the type
    // given, the lambda simply converts.
    previewEach<TPrStudijuKarteVLB>(form<TPrStudijuKarteVLB>(), studentKeys, parent,
                                    [&](TPrStudijuKarteVLB& f) { f.IsSemestris = semester; });
}

void PrintCompletedPartCertificates(const QList<int>& studentKeys, int veids, QWidget* parent)
{
    if (noneSelected(studentKeys, QStringLiteral("Nav izvēlēti studenti, kuriem drukāt izziņu !!!"), parent))
        return;
    // The same value goes to each student of the run, and is set every time because the other
    // certificate item may have left its own in the shared form.
    previewEach<TPrIzzinaApgProgr>(form<TPrIzzinaApgProgr>(), studentKeys, parent,
                                   [&](TPrIzzinaApgProgr& f) { f.Veids = veids; });
}

void PrintAcademicCertificatesVLB(const QList<int>& studentKeys, QWidget* parent)
{
    if (noneSelected(studentKeys, QStringLiteral("Nav izvēlēti studenti,kuriem drukāt akadēmisko izziņu !!!"), parent))
        return;
    previewEach(form<TPrAkademIzzinaVLB>(), studentKeys, parent);
}

void PrintAcademicCertificatesPLOVU(const QList<int>& studentKeys, QWidget* parent)
{
    if (noneSelected(studentKeys, QStringLiteral("Nav izvēlēti studenti,kuriem drukāt akadēmisko izziņu !!!"), parent))
        return;
    previewEach(form<TPrAkademIzzinaPLOVU>(), studentKeys, parent);
}

void PrintStudyProgress(const QList<int>& studentKeys, QWidget* parent)
{
    if (noneSelected(studentKeys, QStringLiteral("Nav izvēlēti studenti,kuriem drukāt studenta gaitas atskaiti !!!"),
                     parent))
        return;
    previewEach(form<TPrZinasParStudGaitu>(), studentKeys, parent);
}

void PrintGradeBooks(const QList<int>& studentKeys, int veids, QWidget* parent)
{
    const QString semester = PickSemester(parent);
    // Any value other than 1 gets the study plan wording, the same split that
    // TPrAtzGramTab::beforePrint makes for the heading and the signer.
    const QString message = veids == 1
        ? QStringLiteral("Nav izvēlēti studenti, kuriem drukāt atzīmju grāmatiņu !!!")
        : QStringLiteral("Nav izvēlēti studenti, kuriem drukāt individuālo studiju plānu !!!");
    if (noneSelected(studentKeys, message, parent))
        return;
    // Both inputs must be set before Preview: IsSemestris selects the rows and Veids selects the
    // texts read in beforePrint.
    previewEach<TPrAtzGramTab>(form<TPrAtzGramTab>(), studentKeys, parent, [&](TPrAtzGramTab& f) {
        f.IsSemestris = semester;
        f.Veids = veids;
    });
}

void PrintStudyPlans(const QList<int>& studentKeys, QWidget* parent)
{
    if (noneSelected(studentKeys, QStringLiteral("Nav izvēlēti studenti, kuriem drukāt studiju plānu !!!"), parent))
        return;
    previewEach(form<TPrO_StudPlans>(), studentKeys, parent);
}

void PrintProgrammeCourses(int programmeIsn, QWidget*)
{
    auto& f = form<TPrStudProgrKurss>();
    f.IsStudProgr = programmeIsn;
    f.Preview();
}

void RegisterAffairsPrintouts(kv::core::Registry& registry)
{
    namespace ids = printout_ids;
    // Adapts a handler that needs just the keys and the parent. The function pointer is captured
    // by value, so the returned lambda stays valid after this function has ended. Default
    // arguments do not apply through a pointer, so the parent is passed explicitly.
    const auto keysOnly = [](void (*print)(const QList<int>&, QWidget*)) {
        return [print](const PrintoutRequest& r) { print(r.studentKeys, r.parent); };
    };
    registry.addPrintout(ids::StudentList, [](const PrintoutRequest& r) {
        PrintStudentList(r.filterIsnList, r.sortOrder, r.statusIndex, r.parent);
    });
    registry.addPrintout(ids::StudyCard, keysOnly(&PrintStudyCards));
    registry.addPrintout(ids::StudyCardBySemester, keysOnly(&PrintStudyCardsBySemester));
    // The numbers 1 and 2 here are the handler's veids, not ids: two menu entries lead to one
    // handler. The grade book and the individual plan below are paired the same way.
    registry.addPrintout(ids::CertificatePassed,
                         [](const PrintoutRequest& r) { PrintCompletedPartCertificates(r.studentKeys, 1, r.parent); });
    registry.addPrintout(ids::CertificateAll,
                         [](const PrintoutRequest& r) { PrintCompletedPartCertificates(r.studentKeys, 2, r.parent); });
    registry.addPrintout(ids::AcademicVLB, keysOnly(&PrintAcademicCertificatesVLB));
    registry.addPrintout(ids::AcademicPLOVU, keysOnly(&PrintAcademicCertificatesPLOVU));
    registry.addPrintout(ids::StudyProgress, keysOnly(&PrintStudyProgress));
    registry.addPrintout(ids::GradeBook, [](const PrintoutRequest& r) { PrintGradeBooks(r.studentKeys, 1, r.parent); });
    registry.addPrintout(ids::IndividualPlan,
                         [](const PrintoutRequest& r) { PrintGradeBooks(r.studentKeys, 2, r.parent); });
    registry.addPrintout(ids::StudyPlans, keysOnly(&PrintStudyPlans));
    registry.addPrintout(ids::ProgrammeCourses,
                         [](const PrintoutRequest& r) { PrintProgrammeCourses(r.programmeIsn, r.parent); });
}

} // namespace kv::affairs
