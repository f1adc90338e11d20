#pragma once

// The student selection dialog and the student list as a picker, as other
// subsystems call them (the orders register adds the ticked students to an
// order; invoices and payments pick their student). Master data owns both
// and provides them through the registry (Registry::provide), so a caller
// needs no link to master data.

#include "core/Registry.h"

#include <QString>

class QWidget;

namespace kv::core {

// Where the dialog opens: a programme key and the year of study and group of
// it as text (0 or empty: the dialog's own first entries).
struct StudentSelectionPreset {
    int programme = 0;
    QString courseYear;
    QString group;
};

class StudentSelector {
public:
    virtual ~StudentSelector() = default;
    // Shows the dialog modally; the keys of the ticked students joined by ","
    // ("12,34"), or empty when nothing was ticked or it was closed.
    virtual QString selectStudents(QWidget* owner) = 0;
    // The same, opened on the preset's programme, year of study and group.
    virtual QString selectStudentsFrom(QWidget* owner, const StudentSelectionPreset&) { return selectStudents(owner); }
    // The student list shown modally as a picker, positioned on `preset`
    // when it is not 0: the key of the row chosen (double click or Enter);
    // closed without a choice, `preset` (0: none). A selector without the
    // list answers 0.
    virtual int pickStudent(QWidget*, int) { return 0; }
};

inline bool HasStudentSelector()
{
    return Registry::instance().provided<StudentSelector>() != nullptr;
}

inline QString SelectStudentKeys(QWidget* owner)
{
    StudentSelector* s = Registry::instance().provided<StudentSelector>();
    return s ? s->selectStudents(owner) : QString();
}

inline QString SelectStudentKeys(QWidget* owner, const StudentSelectionPreset& preset)
{
    StudentSelector* s = Registry::instance().provided<StudentSelector>();
    return s ? s->selectStudentsFrom(owner, preset) : QString();
}

// The student picker: the chosen key; closed without a choice `preset`; 0
// when no student list is provided.
inline int PickStudent(QWidget* owner, int preset = 0)
{
    StudentSelector* s = Registry::instance().provided<StudentSelector>();
    return s ? s->pickStudent(owner, preset) : 0;
}

} // namespace kv::core
