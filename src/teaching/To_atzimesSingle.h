#pragma once

#include "core/GradeEditor.h"

#include <QDialog>
#include <QVariantMap>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kv::teaching {

// "Sekmju dati": one grade of one student. EditKey 0 a new grade, -key a
// copy of that grade (stored only when saved), key that grade. Saving needs
// the edit flag of right "17" (a new grade or a copy the new flag).
class To_atzimesSingle : public QDialog {
    Q_OBJECT
public:
    explicit To_atzimesSingle(QWidget* parent = nullptr);

    int EditKey = 0;
    int ProgrammeIsn = 0;
    int StudentIsn = 0;
    QString StudentName;

    // Fills the controls from the members (each showing does it).
    void prepare();
    // "Saglabāt": true when the grade was stored (the dialog then closes).
    bool save();
    int savedKey() const { return m_savedKey; }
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
    void showEvent(QShowEvent* event) override;

private:
    QVariantMap m_original;
    QVariantMap m_record;
    int m_savedKey = 0;
    void refreshSemesters();
    // The record as the controls hold it; false (with a message) when a value does not read.
    bool readControls(QVariantMap& record);
};

// The editor as the student card opens it through the registry.
class GradeEditorDialog : public kv::core::GradeEditor {
public:
    int editGrade(QWidget* owner, int editKey, int programmeIsn, int studentIsn, const QString& studentName) override;
};

} // namespace kv::teaching
