#pragma once

// The printouts other windows open, by id: the student list's "Atskaites"
// menu, the study plans window and the programmes window ask the registry
// (core/Registry.h) to open them; the printouts library registers the
// openers. A caller needs no link to the printouts; an id without an opener
// stays disabled in the caller's menu.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace kv::core {

namespace printout_ids {
// student list, menu "Atskaites", in menu order
inline constexpr char StudentList[] = "affairs.print.studentlist";           // "Studentu saraksts"
inline constexpr char StudyCard[] = "affairs.print.studycard";               // "Studiju karte"
inline constexpr char StudyCardBySemester[] = "affairs.print.studycardvlb";  // "Studiju karte (VLB)"
inline constexpr char CertificatePassed[] = "affairs.print.certificate";     // "Izziņa (tikai nokārtotie studiju kursi)"
inline constexpr char CertificateAll[] = "affairs.print.certificateall";     // "Izziņa (visi studiju kursi)"
inline constexpr char AcademicVLB[] = "affairs.print.academicvlb";           // "Akadēmiskā izziņa (VLB)"
inline constexpr char AcademicPLOVU[] = "affairs.print.academicplovu";       // "Akadēmiskā izziņa (PLOVU)"
inline constexpr char StudyProgress[] = "affairs.print.studyprogress";       // "Studiju gaita"
inline constexpr char GradeBook[] = "affairs.print.gradebook";               // "Studenta atzīmju grāmatiņa"
inline constexpr char IndividualPlan[] = "affairs.print.individualplan";     // "Individuālais studiju plāns"
// student list, menu "Atskaites": documents filled from the college's templates
inline constexpr char ContractDocument[] = "affairs.doc.contract";            // "Līgums ar studējošo (StudijuLigums.doc)"
inline constexpr char ContractDocumentChosen[] = "affairs.doc.contractchosen"; // "… (ar faila izvēli)"
inline constexpr char ExamSheetDocument[] = "affairs.doc.examsheet";
inline constexpr char ScheduleDocument[] = "affairs.doc.schedule";
inline constexpr char AcademicCertificateDocument[] = "affairs.doc.academic";
inline constexpr char StudyCardDocument[] = "affairs.doc.studycard";
inline constexpr char StudyCardTwoDocument[] = "affairs.doc.studycardtwo";
inline constexpr char TransferProtocolDocument[] = "affairs.doc.transfer";
inline constexpr char SupplementLatvian[] = "affairs.doc.supplementlv";
inline constexpr char SupplementEnglish[] = "affairs.doc.supplementen";
inline constexpr char SupplementItalian[] = "affairs.doc.supplementit";
inline constexpr char FinalGrades[] = "affairs.doc.finalgrades";              // "Gala atzīmes studiju kursos"
// study plans window, "Atskaites" / "Studiju plānu atskaite"
inline constexpr char StudyPlans[] = "affairs.print.studyplans";
// programmes window, "&Drukāt"
inline constexpr char ProgrammeCourses[] = "affairs.print.programmecourses";
// student list, "Atskaites" / "Finansu atsakites"
inline constexpr char StudentStatement[] = "finance.print.studentstatement"; // "Studenta bilance (rēķini)"
inline constexpr char StudentSums[] = "finance.print.studentsums";           // "Summas par studentiem, …"
} // namespace printout_ids

// What the opening window hands over; each printout reads what it needs.
struct PrintoutRequest {
    QList<int> studentKeys;  // the selected rows' student keys, in list order
    int currentKey = 0;      // student list: the current row's student (0 for none)
    QString filterIsnList;   // student list: keys from the selection dialog, empty for all
    QString sortOrder;       // student list: the sort of the last title click
    int statusIndex = 0;     // student list: rdAktivie, 0 active … 3 all
    // student list: the selection dialog's texts of the chosen programme,
    // course and group (the finance reports print them under their headings)
    QString programmeText = QStringLiteral("Visas");
    QString courseText = QStringLiteral("Visi");
    QString groupText = QStringLiteral("Visas");
    int programmeIsn = 0;    // programmes window: the current programme
    QWidget* parent = nullptr;
};
using PrintoutOpener = std::function<void(const PrintoutRequest&)>;

} // namespace kv::core
