#pragma once

#include "core/admin/AdminWindow.h"
#include "finance/Invoices.h"

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kv::ui {
class DateField;
class KeyedGrid;
}

namespace kv::finance {

class TAutoRekiniNoSar;
class TPrRekinsForm;
class TRekiniE_Mail;
class TIzrakstisanaFiltrs;

// "Rēķini par studijām": the invoice list with its filter and orders, the
// header's fields, and on the second tab the lines of one invoice. Every
// save, delete, copy, import and automatic run is a unit of work of its own;
// the rules live in Invoices.h, InvoiceImport.h and AutoInvoiceRun.h.
class TIzrakstisana : public kv::core::AdminWindow {
    Q_OBJECT
public:
    explicit TIzrakstisana(QWidget* parent = nullptr);
    ~TIzrakstisana() override;

    enum class Mode { Browse, New, Edit };
    Mode mode() const { return m_mode; }
    Mode lineMode() const { return m_lineMode; }

    // The window's operations (buttons and menu items call these).
    void AtlasitRekinus(int key, bool moveFilter);
    void newInvoice();
    void editInvoice();
    void saveInvoice();
    void deleteInvoice();
    void copyInvoice();
    void setEntryStudent(int student);
    void showLines();
    void newLine();
    void editLine();
    void saveLine();
    void deleteLines();
    void chooseFeeItem(int item);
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

    kv::ui::KeyedGrid* invoiceGrid() const { return m_list; }
    kv::ui::KeyedGrid* lineGrid() const { return m_lines; }
    TIzrakstisanaFiltrs* filterDialog() const { return m_filter; }
    TAutoRekiniNoSar* autoDialog();
    kv::ui::DateField* dateField() const { return m_date; }
    kv::ui::DateField* dueField() const { return m_due; }
    QLineEdit* numberField() const { return m_number; }
    QLineEdit* seriesField() const { return m_series; }
    QLineEdit* quantityField() const { return m_quantity; }
    QLineEdit* priceField() const { return m_price; }
    QLineEdit* discountField() const { return m_discount; }
    QLabel* totalLabel() const { return m_total; }
    QTabWidget* tabs() const { return m_tabs; }
    QString savedSeries() const { return m_series0; }
    QAction* importAction() const { return m_importAction; }
    QAction* autoAction() const { return m_autoAction; }

protected:
    void shown() override;

private:
    bool linesLocked();
    void buildListTab(QWidget* tab);
    void buildLinesTab(QWidget* tab);
    void IestatitPogas();
    void IestatitPrecuPogas();
    void fillFromCurrent();
    void fillLine();
    void AtlasitPreces(int key = 0);
    void RaditSummas();
    void dateLeft();
    void pickStudent();
    void pickFeeItem();
    bool readHeader(InvoiceHeader* h);
    void sortList(int section);
    void sortLines(int section);

    Mode m_mode = Mode::Browse;
    Mode m_lineMode = Mode::Browse;
    InvoiceHeader m_snapshot;   // the header as "Labot" found it
    int m_entryStudent = 0;
    int m_shownInvoice = 0;     // whose lines the lines tab shows
    int m_lineItem = 0;
    InvoiceLine m_lineRead;     // the line as the editor read it
    InvoiceLine m_line;         // and with the fee item chosen since
    InvoiceOrder m_order = InvoiceOrder::Default;
    LineOrder m_lineOrder = LineOrder::Key;
    QString m_series0;          // the series of the next new invoice
    QString m_caption;
    bool m_canEdit = false;
    bool m_canNew = false;
    bool m_canDelete = false;

    TIzrakstisanaFiltrs* m_filter;
    TAutoRekiniNoSar* m_auto = nullptr;
    std::unique_ptr<TPrRekinsForm> m_printout; // made on first use, kept
    TRekiniE_Mail* m_mail = nullptr;           // made on first use, kept (a child)
    QTabWidget* m_tabs;
    kv::ui::KeyedGrid* m_list;
    kv::ui::KeyedGrid* m_lines;
    kv::ui::DateField* m_date;
    kv::ui::DateField* m_due;
    QLineEdit* m_number;
    QLineEdit* m_series;
    QPushButton* m_studentButton;
    QLineEdit* m_studentName;
    QRadioButton* m_kindStudent;
    QRadioButton* m_kindAccounting;
    QPushButton* m_btNew;
    QPushButton* m_btCopy;
    QPushButton* m_btEdit;
    QPushButton* m_btDelete;
    QPushButton* m_btSave;
    QPushButton* m_btNewPR;
    QPushButton* m_btEditPR;
    QPushButton* m_btDeletePR;
    QPushButton* m_btSavePR;
    QPushButton* m_itemButton;
    QLineEdit* m_itemName;
    QLineEdit* m_quantity;
    QLineEdit* m_discount;
    QLineEdit* m_price;
    QPlainTextEdit* m_lineComment;
    QLabel* m_net;
    QLabel* m_vat;
    QLabel* m_total;
    QAction* m_payAction;
    QAction* m_autoAction;
    QAction* m_importAction;
};

} // namespace kv::finance
