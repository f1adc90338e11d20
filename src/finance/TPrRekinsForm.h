#pragma once

// "RĒĶINS": one tuition invoice on an A4 page: the recipient, the lines with
// prices that include VAT, the totals, the total in words, the institution's
// details for payment and, on request, the electronic-document note. The
// invoices window previews it; the invoice e-mail renders it to PDF.

#include "platform/report/Printout.h"

#include <QList>
#include <QString>

namespace kv::db {
struct RowSet;
class Transaction;
}

namespace kv::finance {

// The invoice's rows as the printout prints them: one per line, the header,
// the line's fee item and the student joined in, with the line's unit price
// and amount with VAT and surcharge/discount (CENA_PVN, SUMMA_PVN).
kv::db::RowSet InvoicePrintRows(kv::db::Transaction& tr, int invoiceIsn);

// The VAT caption of an invoice's totals from the rates (percent) its lines
// carry: "PVN 21 % ", "PVN 12 %, 21 % "; "PVN 0 % " when there are none.
QString VatCaption(const QList<double>& rates);

class TPrRekinsForm : public kv::report::Printout {
public:
    TPrRekinsForm();

    int InvoiceIsn = 0;
    bool Electronic = false;

    // The words put under the totals on the last layout; empty when the
    // total could not be written (the layout was then cancelled).
    QString wordsText() const { return m_words; }

protected:
    QString noDataText() const override;

private:
    bool beforePrint();

    QString m_words;
    QString m_vatCaption;
    QStringList m_supplier; // ORGNOS, REG_NR, ORGADR, BANKNOS, BANKKODS, BANKKONTS
};

} // namespace kv::finance
