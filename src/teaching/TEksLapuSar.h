#pragma once

#include "platform/db/Query.h"
#include "teaching/GradeSheetList.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;

namespace kv::ui {
class KeyedGrid;
}

namespace kv::ui {
class DateField;
}

namespace kv::teaching {

class TO_AtzimesEdit;

// "Eksamenācijas lapu saraksts": every grade sheet as one line; choosing a
// line shows that sheet in the grade window; a sheet can be linked to an
// e-learning assignment (only while a picker is provided and the user may
// edit grades).
class TEksLapuSar : public QDialog {
    Q_OBJECT
public:
    explicit TEksLapuSar(TO_AtzimesEdit* gradeWindow);

    SheetListFilter filter() const;
    void AtlasitLapas();
    void AtjaunotFiltrus();
    // The buttons.
    void choose();
    void linkAssignment();
    void clearAssignment();

    // The lines as last read.
    const kv::db::RowSet& lines() const;

    QComboBox* cmbStudijuProgramma = nullptr;
    QCheckBox* chkVisasProgr = nullptr;
    QComboBox* cmbKurss = nullptr;
    QCheckBox* chkVisiKursi = nullptr;
    QComboBox* cmbGrupa = nullptr;
    QCheckBox* chkVisasGrupas = nullptr;
    QComboBox* cmbIndividPlans = nullptr;
    QComboBox* cmbMacGads = nullptr;
    QCheckBox* chkVisMacGadi = nullptr;
    QComboBox* ISSEMESTRIS = nullptr;
    QCheckBox* chkVisiSemestri = nullptr;
    QComboBox* cmbStudKurss = nullptr;
    QCheckBox* chkVisiStudKursi = nullptr;
    QComboBox* cmbDocetajs = nullptr;
    QCheckBox* chkVisiPasniedzeji = nullptr;
    kv::ui::DateField* shDatums = nullptr;
    QCheckBox* chkVisiDatumi = nullptr;
    QButtonGroup* rdVeids = nullptr;
    kv::ui::KeyedGrid* grdEksLapuSaraksts = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btClose = nullptr;
    QPushButton* btMoodle = nullptr;
    QPushButton* btDelMoodle = nullptr;

private:
    TO_AtzimesEdit* m_grades;
    bool m_filling = false;
    void refreshGroups();
    SheetKey currentSheet() const;
};

} // namespace kv::teaching
