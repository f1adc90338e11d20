/*
 * Supplies the title lines that name the chosen programme, course and group. The value callbacks
 * read the members each time they are called, so readHeading, which names an empty selection, has
 * to run before the band is printed.
 */
#include "finance/SelectionPrintout.h"

#include "core/MyProcLookups.h"

namespace kv::finance {

using namespace kv::report;

void SelectionPrintout::addSelectionLines(Band& t, double programmeWidth, double width)
{
    AddCaption(t, QStringLiteral("Studiju programma"), {0, 8, 40, 5});
    // a long programme's name wraps, the lines under it move down
    AddValue(t, QStringLiteral("PROGRAMMA"), [this](const Context&) { return ProgrammeText; }, {40, 8, programmeWidth, 5})
        .setAutoStretch();
    AddCaption(t, QStringLiteral("Kurss"), {0, 13, 40, 5});
    AddValue(t, QStringLiteral("KURSS_T"), [this](const Context&) { return CourseText; }, {40, 13, width, 5});
    AddCaption(t, QStringLiteral("Grupa"), {0, 18, 40, 5});
    AddValue(t, QStringLiteral("GRUPA_T"), [this](const Context&) { return GroupText; }, {40, 18, width, 5})
        .setAutoStretch();
}

void SelectionPrintout::readHeading(kv::db::Transaction& tr)
{
    m_org = kv::core::InstitutionName(tr);
    // An empty list replaces whatever captions were set before; with any key in it the captions
    // stay as given.
    if (Students.isEmpty()) {
        ProgrammeText = QStringLiteral("Visas");
        CourseText = QStringLiteral("Visi");
        GroupText = QStringLiteral("Visas");
    }
}

} // namespace kv::finance
