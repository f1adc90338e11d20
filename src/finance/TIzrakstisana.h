#pragma once

#include "core/ui/ListWindow.h"
#include "finance/InvoiceList.h"
#include "finance/Invoices.h"
#include "platform/settings/WindowSettings.h"
#include "platform/settings/WrittenAtEnd.h"

#include <memory>

class QAction;
class QLabel;

namespace kv::finance {

class InvoiceHeaderEditor;
class InvoiceLineEditor;
class TAutoRekiniNoSar;
class TPrRekinsForm;
class TRekiniE_Mail;
class TIzrakstisanaFiltrs;

// "Rēķini par studijām": the invoices chosen by the filter, with the header's
// fields under the list, and on the page "Izrakstītās preces" the lines of
// the current invoice with their fields and totals. One list window with a
// detail list on its own page; the header and the line are editor panels
// (their rules in Invoices.h), so the save that writes only what the user
// changed, the question before an entry is given up and the message of a
// lock all come from the shared pattern. Every other operation (copy,
// payment, import, automatic run) is one unit of work of its own.
class TIzrakstisana : public kv::ui::ListWindow {
    Q_OBJECT
public:
    explicit TIzrakstisana(QWidget* parent = nullptr);
    ~TIzrakstisana() override;

    // Reads the list again on `key`; with `moveFilter`, an invoice the filter
    // hides moves the filter to its date (saying so).
    void AtlasitRekinus(int key, bool moveFilter);
    // The lines page of the current invoice.
    void showLines();
    void copyInvoice();
    void importCsv();
    void autoInvoices();
    void payInvoice();
    void showInfo();
    void showFilter();
    // Previews the current invoice's printout, with the electronic note or without.
    void printInvoice(bool electronic);
    void mailInvoice();
    TRekiniE_Mail* mailDialog() const { return m_mail; }
    // The current invoice's student's statement, after the period dialog.
    void studentStatement();

    int linesList() const { return m_linesList; }
    kv::ui::KeyedGrid* invoiceGrid() const { return grid(); }
    kv::ui::KeyedGrid* lineGrid() const { return listGrid(m_linesList); }
    InvoiceHeaderEditor* headerEditor() const { return m_header; }
    InvoiceLineEditor* lineEditor() const { return m_line; }
    TIzrakstisanaFiltrs* filterDialog() const { return m_filter; }
    TAutoRekiniNoSar* autoDialog();
    QLabel* totalLabel() const { return m_total; }
    QString savedSeries() const { return m_series0; }
    QAction* importAction() const { return m_importAction; }
    QAction* autoAction() const { return m_autoAction; }
    QAction* payAction() const { return m_payAction; }

protected:
    QString listSql(QVariantMap& params) const override;
    QString detailSql(int index, int masterKey, QVariantMap& params) const override;
    int runEditor(int) override { return 0; } // both lists edit in their panels
    kv::ui::DeleteRequest deleteRequest(int) const override { return {}; }
    kv::ui::DeleteOutcome deleteCurrent(int key) override;
    bool beginEditing(int list, int editKey) override;
    void panelSaved(int list, int key, bool inserted) override;
    void pageShown(int page) override;
    void actionsUpdated() override;
    void showEvent(QShowEvent* event) override;

private:
    kv::ui::DeleteOutcome deleteInvoice(int key);
    kv::ui::DeleteOutcome deleteLines();
    void RaditSummas();
    void sortList(int section);
    void sortLines(int section);
    int currentStudent() const;
    // The orders and the series as kept in the settings.
    QVariantMap settingsValues() const;

    kv::settings::WindowSettings m_settings;
    InvoiceOrder m_order = InvoiceOrder::Default;
    LineOrder m_lineOrder = LineOrder::Key;
    QString m_series0; // the series of the next new invoice
    QString m_caption;
    int m_linesList = 0;

    TIzrakstisanaFiltrs* m_filter = nullptr;
    InvoiceHeaderEditor* m_header = nullptr;
    InvoiceLineEditor* m_line = nullptr;
    TAutoRekiniNoSar* m_auto = nullptr;
    std::unique_ptr<TPrRekinsForm> m_printout; // made on first use, kept
    TRekiniE_Mail* m_mail = nullptr;           // made on first use, kept (a child)
    QLabel* m_net = nullptr;
    QLabel* m_vat = nullptr;
    QLabel* m_total = nullptr;
    QAction* m_payAction = nullptr;
    QAction* m_autoAction = nullptr;
    QAction* m_importAction = nullptr;
    // what the window writes as it ends, written too when the program ends
    // without ending it
    kv::settings::WrittenAtEnd m_settingsAtEnd{[this] { m_settings.save(settingsValues()); }};
};

} // namespace kv::finance
