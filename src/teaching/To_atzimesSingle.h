#pragma once

#include "core/GradeEditor.h"
#include "core/ui/RecordEditor.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kv::teaching {

// "Sekmju dati": one grade of one student, on the shared record editor.
// EditKey 0 a new grade, -key a copy of that grade (stored only when saved),
// key that grade. Saving needs the edit flag of right "17" (a new grade or a
// copy the new flag). The rules are GradeEditorSpec's.
class To_atzimesSingle : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit To_atzimesSingle(QWidget* parent = nullptr);

    int ProgrammeIsn = 0;
    int StudentIsn = 0;
    QString StudentName;

    // "&Saglabāt": true when the grade was stored (the dialog then closes).
    bool save() { return trySave(); }
    // The key of the grade stored by the last save.
    int savedKey() const { return EditKey; }
    // The course drop-down closed: the course's credits, ECTS and kind.
    void courseChosen();

    QComboBox* ISSTUDKURSS = nullptr;
    QComboBox* cmbDocetajs = nullptr;
    QLineEdit* PASN_AKADEM_AMATS = nullptr;
    QLineEdit* DATUMS = nullptr;
    QLineEdit* TERMINS = nullptr;
    QLineEdit* IESUT_DAT = nullptr;
    QCheckBox* IRTERMINA = nullptr;
    QComboBox* cmbTermMacGads = nullptr;
    QComboBox* ATZIME = nullptr;
    QButtonGroup* VEIDS = nullptr;
    QComboBox* cmbMacGads = nullptr;
    QComboBox* ISSEMESTRIS = nullptr;
    QLineEdit* KREDITPUNKTI = nullptr;
    QLineEdit* ECTS_PUNKTI = nullptr;
    QLineEdit* LAPAS_NR = nullptr;
    QCheckBox* ATZ_UZ_DIPLOMA = nullptr;
    QPushButton* btSave = nullptr;
    QPushButton* btClose = nullptr;

protected:
    void beforeFill() override;

private:
    void refreshSemesters(const QString& studyYear);
};

// The editor as the student card opens it through the registry.
class GradeEditorDialog : public kv::core::GradeEditor {
public:
    int editGrade(QWidget* owner, int editKey, int programmeIsn, int studentIsn, const QString& studentName) override;
};

} // namespace kv::teaching
