#pragma once

#include "core/admin/AdminWindow.h"
#include "finance/Ledger.h"
#include "finance/PaymentList.h"
#include "finance/Payments.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace kv::ui {
class KeyedGrid;
}

namespace kv::finance {

class TApmFiltrs;

// "Studiju apmaksas": the payment list with its filter and orders, the links
// of the current payment, entering, editing and deleting payments, spending
// an overpayment, the unpaid invoices of the current payment's student, the
// CSV import and pointing a payment at another invoice. Every write is one
// unit of work of its own; the rules live in Payments.h and Ledger.h.
class TApmaksas : public kv::core::AdminWindow {
    Q_OBJECT
public:
    explicit TApmaksas(QWidget* parent = nullptr);
    ~TApmaksas() override;

    enum class Mode { Browse, New, Edit };
    Mode mode() const { return m_mode; }

    // The window's operations (buttons and menu items call these).
    void AtlasitApmaksas(int paymentKey, bool moveDateFilter);
    void newPayment();
    void editPayment();
    void savePayment();
    void deletePayments();
    void spendOverpayment();
    void importCsv();
    void relink();
    void showFilter();

    kv::ui::KeyedGrid* paymentGrid() const { return m_list; }
    kv::ui::KeyedGrid* linkGrid() const { return m_links; }
    kv::ui::KeyedGrid* unpaidGrid() const { return m_unpaid; }
    TApmFiltrs* filterDialog() const { return m_filter; }
    // The keys of the unpaid rows selected, in list order, with their students.
    QList<ChosenInvoice> chosenInvoices() const;
    // Shows the unpaid tab (fills the list for the current payment).
    void showUnpaid();
    // The student of the payment being entered or edited (what "Students" picks).
    void setEntryStudent(int student);

protected:
    void shown() override;

private:
    void buildPaymentsTab(QWidget* tab);
    void buildUnpaidTab(QWidget* tab);
    void IestatitApmaksuPogas();
    void fillFromCurrent();
    void RaditParadus(int student, int kind);
    void RaditAtlasitoSummu();
    void pickStudent();
    bool readEntry(PaymentEntry* entry);
    void sortPayments(int section);
    void sortUnpaid(int section);
    void failed(const QString& text, const QString& serverText);

    Mode m_mode = Mode::Browse;
    PaymentRow m_snapshot;   // the payment as "Labot" found it
    int m_entryStudent = 0;  // the student of the payment being entered or edited
    QDate m_defaultDate;
    QString m_orderKey;
    UnpaidOrder m_unpaidOrder = UnpaidOrder::Default;
    QString m_caption;
    bool m_canEdit = false;
    bool m_canNew = false;
    bool m_canDelete = false;

    QTabWidget* m_tabs = nullptr;
    kv::ui::KeyedGrid* m_list = nullptr;
    kv::ui::KeyedGrid* m_links = nullptr;
    kv::ui::KeyedGrid* m_unpaid = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_summa = nullptr;
    QLineEdit* m_parp = nullptr;
    QLineEdit* m_regNr = nullptr;
    QComboBox* m_type = nullptr;
    QPushButton* m_studentButton = nullptr;
    QLineEdit* m_studentName = nullptr;
    QCheckBox* m_avanss = nullptr;
    QPushButton* m_btNew = nullptr;
    QPushButton* m_btEdit = nullptr;
    QPushButton* m_btDelete = nullptr;
    QPushButton* m_btSave = nullptr;
    QPushButton* m_btSpend = nullptr;
    QPushButton* m_btFilter = nullptr;
    QAction* m_relinkAction = nullptr;
    QAction* m_importAction = nullptr;
    QLabel* m_invoiceTotal = nullptr;
    QLabel* m_paidTotal = nullptr;
    QLabel* m_restTotal = nullptr;
    QLabel* m_selectedSum = nullptr;
    TApmFiltrs* m_filter = nullptr;
};

} // namespace kv::finance
