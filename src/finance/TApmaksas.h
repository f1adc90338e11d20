#pragma once

#include "core/ui/ListWindow.h"
#include "finance/Ledger.h"
#include "finance/PaymentList.h"
#include "finance/Payments.h"
#include "platform/settings/WindowSettings.h"
#include "platform/settings/WrittenAtEnd.h"

class QAction;
class QLabel;

namespace kv::finance {

class PaymentEditor;
class TApmFiltrs;

// "Studiju apmaksas": the payments chosen by the filter with the payment's
// fields and its links under the list, and on the page "Neapmaksātās
// pavadzīmes" the unpaid invoices of the payment's student, from which a new
// payment takes the invoices it pays. One list window: the links a detail
// list that is only looked at, the payment an editor panel (its rules in
// Payments.h) that keeps its entry while the user chooses invoices on the
// other page. Deleting, spending an overpayment, the CSV import and moving a
// payment to another invoice are each one unit of work of its own.
class TApmaksas : public kv::ui::ListWindow {
    Q_OBJECT
public:
    explicit TApmaksas(QWidget* parent = nullptr);
    ~TApmaksas() override;

    // Reads the list again on `paymentKey` (0: the current payment); with
    // `moveDateFilter` a payment the filter hides moves the filter to its date.
    void AtlasitApmaksas(int paymentKey, bool moveDateFilter);
    void spendOverpayment();
    void importCsv();
    void relink();
    void showFilter();
    // Shows the unpaid page (the list for the payment being entered, else the current one).
    void showUnpaid();

    int linksList() const { return m_linksList; }
    kv::ui::KeyedGrid* paymentGrid() const { return grid(); }
    kv::ui::KeyedGrid* linkGrid() const { return listGrid(m_linksList); }
    kv::ui::KeyedGrid* unpaidGrid() const { return m_unpaid; }
    PaymentEditor* paymentEditor() const { return m_editor; }
    TApmFiltrs* filterDialog() const { return m_filter; }
    QAction* spendAction() const { return m_spend; }
    QAction* importAction() const { return m_importAction; }
    // The keys of the unpaid rows selected, in list order, with their students.
    QList<ChosenInvoice> chosenInvoices() const;
    // The sum of the selected unpaid rows (a new payment takes it as its amount).
    void RaditAtlasitoSummu();

protected:
    QString listSql(QVariantMap& params) const override;
    QString detailSql(int index, int masterKey, QVariantMap& params) const override;
    int runEditor(int) override { return 0; } // the payment is edited in its panel
    kv::ui::DeleteRequest deleteRequest(int) const override { return {}; }
    kv::ui::DeleteOutcome deleteCurrent(int key) override;
    bool beginEditing(int list, int editKey) override;
    void panelSaved(int list, int key, bool inserted) override;
    void pageShown(int page) override;
    void actionsUpdated() override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildUnpaidPage();
    void RaditParadus(int student, int kind);
    void sortPayments(int section);
    void sortUnpaid(int section);
    void entryCancelled();
    // The two orders as kept in the settings.
    QVariantMap settingsValues() const;

    kv::settings::WindowSettings m_settings;
    QDate m_defaultDate;
    QString m_orderKey;
    UnpaidOrder m_unpaidOrder = UnpaidOrder::Default;
    QString m_caption;
    int m_linksList = 0;
    int m_unpaidPage = 0;

    TApmFiltrs* m_filter = nullptr;
    PaymentEditor* m_editor = nullptr;
    kv::ui::KeyedGrid* m_unpaid = nullptr;
    QAction* m_spend = nullptr;
    QAction* m_filterAction = nullptr;
    QAction* m_relinkAction = nullptr;
    QAction* m_importAction = nullptr;
    QLabel* m_invoiceTotal = nullptr;
    QLabel* m_paidTotal = nullptr;
    QLabel* m_restTotal = nullptr;
    QLabel* m_selectedSum = nullptr;
    // what the window writes as it ends, written too when the program ends
    // without ending it
    kv::settings::WrittenAtEnd m_settingsAtEnd{[this] { m_settings.save(settingsValues()); }};
};

} // namespace kv::finance
