#pragma once

// The student list "Studentu saraksts": the register of students, filtered by
// status and by a set chosen in the selection dialog, sorted by a clicked
// column, found while typing. It is the main student window and the modal
// student picker of other windows (SelectedIsn).

#include "core/ui/ListWindow.h"
#include "masterdata/students/StudentSelection.h"

class QAction;
class QButtonGroup;
class QMenu;
class QPushButton;

namespace kv::masterdata {

class TStudentuKlasif : public kv::ui::ListWindow {
    Q_OBJECT
public:
    explicit TStudentuKlasif(QWidget* parent = nullptr);

    // Key of the student last opened for editing (others may preset it).
    int CurrentIsn = 0;
    // Keys from the selection dialog ("12,34"); empty: no such restriction.
    QString FilterIsnList;
    // ORDER BY of the clicked column; empty: surname, first name.
    QString SortOrder;

    QButtonGroup* statusGroup() const { return m_status; }
    int status() const;
    // The keys of the rows selected in the grid, in list order.
    QList<int> selectedKeys() const;
    // "Operācijas" and "Atskaites": student affairs adds its documents to the latter.
    QMenu* operationsMenu() const { return m_operations; }
    QMenu* reportsMenu() const { return m_reports; }
    QAction* csvImportAction() const { return m_csvImport; }
    QAction* photoImportAction() const { return m_photoImport; }
    QPushButton* selectionButton() const { return m_selection; }

    // "Atlase": the selection dialog narrows the list to the students ticked there.
    void chooseSelection();
    // Sorting by the column whose title was clicked.
    void sortByColumn(int column);
    // The quick search: moves to the best listed match of the typed text.
    void quickSearch(const QString& text);
    // The modal picker: positions on `preset` (when not 0), shows the list
    // modally and answers SelectedIsn.
    int pick(int preset);

protected:
    QString listSql(QVariantMap& params) const override;
    kv::db::RowSet listRows() const override;
    int runEditor(int editKey) override;
    kv::ui::DeleteRequest deleteRequest(int key) const override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // the selection's texts (programme, course, group), handed to the finance reports
    StudentSelection m_selectionTexts;
    QButtonGroup* m_status;
    QPushButton* m_selection;
    QMenu* m_operations;
    QMenu* m_reports;
    QAction* m_csvImport;
    QAction* m_photoImport;
    void updateOperations();
    void runImport(bool photos);
};

} // namespace kv::masterdata
