#pragma once

#include <functional>

#include "teaching/GradeSheetFilters.h"
#include "teaching/GradeSheets.h"
#include "teaching/CourseResultsPrintout.h"
#include "teaching/SheetPrintout.h"

#include <memory>
#include <optional>

#include <QDialog>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kv::ui {
class KeyedGrid;
}

namespace kv::ui {
class DateField;
}

namespace Ui {
class TO_AtzimesEdit;
}

namespace kv::teaching {

class TEksLapuSar;
class TPatstavDarbiImports;

// "Vērtējuma lapas": the grade rows of one group for one semester and study
// year, marked in the grid; sheets are created here and grades imported.
// Right "17": view opens it, new creates rows and imports, edit changes
// marks, delete removes rows (read at every activation).
class TO_AtzimesEdit : public QDialog {
    Q_OBJECT
public:
    explicit TO_AtzimesEdit(QWidget* parent = nullptr);
    ~TO_AtzimesEdit() override;

    // The filters as they stand.
    GradeFilter filter();
    NewGradeRow newRow();

    // The grade rows of the filters read anew, the current row kept.
    void AtlasitVertejumus();

    // The buttons and menu items.
    void addSheet();
    void addStudents();
    void deleteSelected();
    void importCsv();
    void showEmailImport();
    void showSheetList();
    // A sheet printout: kind 1 semester, 2 course-final; marks in words, or the admission column.
    void printSheet(int sheetKind, bool withMarks, bool admission);
    void makeExamSheet(bool individual);
    void printCourseResults();
    void writeResultsWorkbook();
    void writeRatingWorkbook();
    void runWorkbook(const QString& fileName, const std::function<QString(const QString&)>& make);
    // The printout's request from the filters; nothing (with a message) when the year of study is no number.
    std::optional<SheetPrintRequest> sheetRequest(int sheetKind, bool withMarks, bool admission);
    // The sheet number typed or chosen; nothing (with a message) when it is no whole number.
    std::optional<int> chosenSheetNumber();

    // Pushes a sheet of the list into the filters and shows its rows.
    void selectSheet(int programme, const QString& courseYear, const QString& group, const QString& plan,
                     const QString& studyYear, int semester, int course, const QString& sheetNo, int teacher);

    // The close box, "Aizvērt", Escape and the end of work: what is typed and
    // not left yet is stored first; a value not stored keeps the window open.
    void reject() override;

    // Whether the user may change marks (right "17", edit), as last read.
    bool canEdit() const { return m_canEdit; }
    TEksLapuSar* sheetList() const { return m_sheetList; }

    QComboBox* cmbStudijuProgramma = nullptr;
    QComboBox* cmbKurss = nullptr;
    QComboBox* cmbGrupa = nullptr;
    QComboBox* cmbIndividPlans = nullptr;
    QComboBox* cmbMacGads = nullptr;
    QComboBox* ISSEMESTRIS = nullptr;
    QComboBox* cmbStudKurss = nullptr;
    QCheckBox* chkVisiStudKursi = nullptr;
    QComboBox* cmbLapasNr = nullptr;
    QCheckBox* chkVisasLapas = nullptr;
    QComboBox* cmbDocetajs = nullptr;
    kv::ui::DateField* shDatums = nullptr;
    QButtonGroup* rdVeids = nullptr;
    QCheckBox* chkATZ_UZ_DIPLOMA = nullptr;
    // The current grade row's credits, ECTS points, deadline and hand-in
    // date; a change is stored when the box is left.
    QLineEdit* KREDITPUNKTI = nullptr;
    QLineEdit* ECTS_PUNKTI = nullptr;
    QLineEdit* TERMINS = nullptr;
    QLineEdit* IESUT_DAT = nullptr;
    kv::ui::KeyedGrid* grdVertejumi = nullptr;
    QPushButton* btAddLapa = nullptr;
    QPushButton* btAddStudent = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btClose = nullptr;
    QAction* DatuimportsnoCSVfaila1 = nullptr;
    QAction* Importsnoemail1 = nullptr;
    QAction* Eksamenancijaslapusaraksts1 = nullptr;
    QList<QAction*> reportItems;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TO_AtzimesEdit> ui; // the form: TO_AtzimesEdit.ui
    GradeSheetFilters m_filters;
    bool m_created = false;
    bool m_canEdit = false, m_canCreate = false, m_canDelete = false;
    // the current row's box whose typed text was refused (still shown), and
    // whether a box is being told about its text right now
    QLineEdit* m_refusedBox = nullptr;
    QString m_refusedText;
    bool m_telling = false;
    // a value typed into a box or a cell was not stored (the user was told)
    bool m_typedNotStored = false;
    TEksLapuSar* m_sheetList = nullptr;
    TPatstavDarbiImports* m_emailImport = nullptr;
    std::unique_ptr<TPrVertejumuLapa> m_sheetPrintout;
    std::unique_ptr<TPrSekmesPrieksm> m_courseResults;

    // What the user chose, taken from the filters into the model; the
    // model's lists and choices shown in the filters.
    void takeChoices();
    void showFilters();
    // A change of the filters: the lists it makes stale read anew (in the
    // model), shown, and the grade rows read anew; a database that cannot
    // be read is told.
    void filtersChanged(GradeSheetFilters::Change change);
    void readRights();
    void setUpGrid();
    void cellEdited(int key, const QString& column, const QString& text);
    // Checks and stores one column of the row `key` typed as `text`; when
    // nothing was stored the reason has been told: TextRefused when it was
    // the typed text itself, which the user then corrects where it stands.
    enum class FieldPost { Stored, TextRefused, NotStored };
    FieldPost postField(int key, const QString& column, const QString& text);
    void showRowFields();
    // The boxes of the row open to typing when there is a row and the user may edit.
    void allowRowFields();
    void rowFieldEdited(QLineEdit* box);
    // Stores what is typed into a box of the row or a cell and not left yet,
    // as leaving it would; false when it was not stored (the user was told).
    bool storeTyped();
    // The new rows' values when the user may add rows and the checks of "Pievienot lapu"
    // (withSheetNo) or "Piev. studentu" pass; otherwise nothing (the user told).
    std::optional<NewGradeRow> checkedNewRow(bool withSheetNo);
    // After rows were stored: the sheet number as stored, the lists and rows read anew.
    void rowsAdded(int sheetNo);
    void focusField(const QString& name);
    bool askYes(const QString& question);
    // Adds grade rows by `add` in a unit of its own (committed unless the
    // rules refused; `busy`: the hourglass meanwhile) and tells the outcome:
    // a failure as `failure`, a refusal at its field, the students left out
    // under `skippedHeading`. True when the rows were added.
    bool addRows(const std::function<AddRowsResult(kv::db::Transaction&)>& add, const QString& failure,
                 const QString& skippedHeading, bool busy = false);
};

} // namespace kv::teaching
