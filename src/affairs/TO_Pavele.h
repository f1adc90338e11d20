#pragma once

// The orders register "Rīkojumi": the list of orders by the filter and the
// chosen sort, the header of the current order with its kind fields, and
// its students; new, edit, save, delete, sign, the printout and the Word
// order. Every write is one unit of work of its own; the rules live in
// OrderStore, OrderSigning and OrderRules.

#include "affairs/OrderList.h"

#include <QDialog>
#include <QVariantMap>
#include <memory>

class QAction;
class QTabWidget;

namespace kv::ui {
class KeyedGrid;
}

namespace kv::affairs {

class OrderHeaderForm;
class TO_PaveleFiltrs;
class TGetApstiprDat;
class TPrRikojumi;

class TO_Pavele : public QDialog {
    Q_OBJECT
public:
    explicit TO_Pavele(QWidget* parent = nullptr);
    ~TO_Pavele() override;

    // Reloads the list from the filter and the sort and makes `orderIsn`
    // current (0, or an order the filter leaves out: the first row).
    void RefreshOrderList(int orderIsn);
    // The student card's "Meklēt rīkojumu": the filter narrowed to the
    // order's date and number, all statuses, the order current.
    void showOrder(int orderIsn, const QDate& date, const QString& number);

    void BtNewClick();
    void BtEditClick();
    bool BtSaveClick();
    void BtDeleteClick();
    void btParakstitClick();
    void btPrintProjektsClick();
    void btPrintDOCClick();
    void BtFiltrsClick();
    void spNewStudentiClick();
    void spDeleteStudentiClick();
    // Leaves an edit: asks before dropping unsaved changes; false when the
    // user wants to go on editing.
    bool leaveEditing();

    kv::ui::KeyedGrid* orderGrid() const { return m_list; }
    kv::ui::KeyedGrid* studentGrid() const { return m_lines; }
    OrderHeaderForm* header() const { return m_form; }
    TO_PaveleFiltrs* filterDialog() const { return m_filter; }
    TGetApstiprDat* signingDialog() const { return m_signDate; }
    QTabWidget* pages() const { return m_pages; }
    OrderSort sortOrder() const { return m_sort; }
    int currentOrder() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    enum class Mode { Browse, Edit, Insert };
    void markSort();
    void sortByColumn(int column);
    void showCurrent();
    void updateHeaderButtons();
    void updateStudentButtons();
    void refreshOrderStudents();
    void kindPicked();
    bool dirty() const;
    void saveLayouts();

    bool m_canView = false, m_canEdit = false, m_canAdd = false, m_canDelete = false;
    Mode m_mode = Mode::Browse;
    QVariantMap m_original; // the header as read when editing began
    QVariantMap m_shown;    // what the form showed then
    OrderSort m_sort = OrderSort::Default;

    QTabWidget* m_pages;
    kv::ui::KeyedGrid* m_list;
    kv::ui::KeyedGrid* m_lines;
    OrderHeaderForm* m_form;
    TO_PaveleFiltrs* m_filter;
    TGetApstiprDat* m_signDate;
    std::unique_ptr<TPrRikojumi> m_printout;
    QAction *m_new, *m_edit, *m_delete, *m_save, *m_print, *m_doc, *m_sign, *m_filterAct, *m_close;
    QAction *m_addStudents, *m_removeStudents;
};

} // namespace kv::affairs
