/*
 * Sets up the semester study card on top of SemesterGradePrintout. The constructor fills a Design
 * with captions and with functions that work out course, credits, ECTS and grade from each row,
 * passes it to build(), and then adds to the title and summary bands. The rows are loaded by
 * loadRows() before each rendering.
 */
#include "affairs/printouts/TPrStudijuKarteVLB.h"

#include "core/MyProcStatus.h"
#include "core/MyProcStrings.h"
#include "core/MyProcTexts.h"
#include "platform/report/Format.h"

namespace kv::affairs {

using namespace kv::report;

QString StudyCardGradeText(int grade, int kind)
{
    return grade == 0 ? QStringLiteral("0") : kv::core::GradeText(grade, kind, kv::core::GradeLatvian);
}

TPrStudijuKarteVLB::TPrStudijuKarteVLB()
{
    m_rep.setTitle(QStringLiteral("Studiju karte"));
    m_rep.setBeforePrint([this] {
        loadRows();
        return true;
    });
    Design design;
    design.creditsCaption = QStringLiteral("Kred. punkti");
    design.personalCodeCaption = QStringLiteral("Personas kods :");
    // the course year from the programme's semester lists, not the student's KURSS
    design.course = [](const Context& c) {
        return kv::core::CourseYearOfSemester(IntOf(c, QStringLiteral("ISSTUDPROGR")), IntOf(c, QStringLiteral("SEMESTRIS")));
    };
    // A grade that earns no credits counts as 0. Otherwise the points are rounded before the cast,
    // which alone would cut the fraction: 2.7 gives 3, not 2.
    design.credits = [](const Context& c) -> QVariant {
        if (!GradeEarnsCredits(IntOf(c, QStringLiteral("ATZIME")), IntOf(c, QStringLiteral("VEIDS"))))
            return 0;
        return static_cast<int>(kv::core::RoundDigits(0, DoubleOf(c, QStringLiteral("KREDITPUNKTI"))));
    };
    // The same test as for the credits, but fractions are kept: 1.5 stays 1.5. The zero is written
    // 0.0 so that both branches give a double.
    design.ects = [](const Context& c) -> QVariant {
        if (!GradeEarnsCredits(IntOf(c, QStringLiteral("ATZIME")), IntOf(c, QStringLiteral("VEIDS"))))
            return 0.0;
        return DoubleOf(c, QStringLiteral("ECTS_PUNKTI"));
    };
    design.grade = [](const Context& c) {
        return StudyCardGradeText(IntOf(c, QStringLiteral("ATZIME")), IntOf(c, QStringLiteral("VEIDS")));
    };
    build(design);
    m_rep.titleBandPtr()->label(QStringLiteral("shHeader"))->setText(QStringLiteral("Studiju karte"));

    Band& s = *m_summary;
    s.addText(QStringLiteral("Metodiķe:"), {8, 9, 25, 5});
    s.addText(QStringLiteral("________________________________"), {35, 9, 70, 5});
    s.addText(QStringLiteral("Datums:"), {8, 16, 25, 5});
    s.addText(QStringLiteral("________________________________"), {35, 16, 70, 5});
}

} // namespace kv::affairs
