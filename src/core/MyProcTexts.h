#pragma once

#include <QString>

namespace kv::core {

// Code-to-text tables: the Latvian words that documents, printouts and grids
// show for the small integer codes kept in the database. A code not listed
// gives the table's fall-back text.

// Previous or programme education level, 0 to 9; otherwise "Izglītības nav...".
QString EducationLevelText(int code);
// 0 "Pilna laika", 1 "Nepilna laika"; otherwise "Pilna laika".
QString StudyModeText(int code);
// 0 "Valsts budžeta", 1 "Par maksu"; otherwise "Valsts budžeta".
QString FundingText(int code);
// 0 "Klātienes", 1 "Neklātienes", 2 "Vakara"; otherwise "Klātienes".
QString StudyFormText(int code);
// Assessment kind (O_ATZIMES.VEIDS, O_STUDPLANI.KONTR_VEIDS) 0 to 4; otherwise empty.
QString AssessmentTypeText(int kind);

// Grade languages of GradeText.
enum GradeLanguage { GradeLatvian = 0, GradeItalian = 1, GradeEnglish = 2 };

// A grade with its assessment kind in words, for certificates and diploma
// supplements. Empty for a grade above 10 or below 0 and for an unknown language.
QString GradeText(int grade, int kind, int language);

// One N_SEMESTRI row in words ("2020/2021. mācību(akadēmiskais) gads,
// 1. semestris (01.09.2020-31.01.2021)"). Empty when no row has the key.
// Database errors are raised.
QString SemesterText(int semesterIsn);

} // namespace kv::core
