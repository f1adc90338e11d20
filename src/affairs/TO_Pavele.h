#pragma once

// The orders register "Rīkojumi", a list window of the house: the orders by
// the filter and the chosen sort, and on the page "Studenti" the current
// order's students. "Jauns" and "Labot" open the header editor
// (OrderHeaderEditor); on the students' page "Pievienot studentus" opens the
// student selection and "Dzēst" removes the chosen students. Signing, the
// printout and the Word order are the window's own tool buttons. Every write
// is one unit of work of its own; the rules live in OrderStore, OrderSigning
// and OrderRules.

#include "affairs/OrderList.h"
#include "core/ui/ListWindow.h"

#include <memory>

namespace kv::affairs {

class OrderHeaderEditor;
class TO_PaveleFiltrs;
class TGetApstiprDat;
class TPrRikojumi;

class TO_Pavele : public kv::ui::ListWindow {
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

    void btParakstitClick();
    void btPrintProjektsClick();
    void btPrintDOCClick();
    void BtFiltrsClick();

    kv::ui::KeyedGrid* orderGrid() const { return grid(); }
    kv::ui::KeyedGrid* studentGrid() const { return listGrid(m_students); }
    // The index of the students' list (its page is "Studenti").
    int studentsList() const { return m_students; }
    OrderHeaderEditor* headerEditor();
    TO_PaveleFiltrs* filterDialog() const { return m_filter; }
    TGetApstiprDat* signingDialog() const { return m_signDate; }
    OrderSort sortOrder() const { return m_sort; }
    int currentOrder() const;
    QAction* signAction() const { return m_sign; }

protected:
    QString listSql(QVariantMap& params) const override;
    kv::db::RowSet listRows() const override;
    QString detailSql(int index, int masterKey, QVariantMap& params) const override;
    int runEditor(int editKey) override;
    kv::ui::DeleteRequest deleteRequest(int key) const override;
    void actionsUpdated() override;

private:
    void markSort();
    void sortByColumn(int column);
    void pageTurned(int page);
    void addStudents();
    bool currentOrderSigned() const;

    int m_students = 0;
    OrderSort m_sort = OrderSort::Default;
    TO_PaveleFiltrs* m_filter;
    TGetApstiprDat* m_signDate;
    OrderHeaderEditor* m_editor = nullptr;
    std::unique_ptr<TPrRikojumi> m_printout;
    QAction *m_print, *m_doc, *m_sign, *m_filterAct;
};

} // namespace kv::affairs
