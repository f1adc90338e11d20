#pragma once

// Automatic invoices: the live templates (O_AUTOREKINI) that apply to an
// invoice date, months and kind, and one run that makes one invoice per
// student of the list with one line per template. A run is one unit of the
// caller's: all invoices or none. Numbers continue from the series' counter
// (the fixed part followed by the counter), so a second run never repeats a
// number; each invoice is logged ("J", note "Autorēķins").

#include "finance/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

struct TemplateRow {
    int isn = 0;
    int student = 0;
    QString uzvards;
    QString vards;
    QString prece;
    int preceIsn = 0;
    Decimal summa{0, kPriceScale};      // with VAT
    Decimal nodoklis{0, kPercentScale}; // VAT %
    Decimal bezPvn{0, kPriceScale};     // summa / (1 + VAT/100) (NetPrice)
    QString shFio() const { return uzvards + QLatin1Char(' ') + vards; }
};

// The templates that apply: live, valid on the date (both bounds exclusive;
// an empty bound is open), of the kind, billed in at least one of the months
// (1 … 12) when months are given; ordered by surname, first name, fee item.
QList<TemplateRow> SelectTemplates(kv::db::Transaction& tr, const QDate& date, const QList<int>& months, int kind);
// The list's total of SUMMA, in cents.
Cents TemplatesTotal(const QList<TemplateRow>& rows);

// How many students of the list already have an invoice of that date and
// kind carrying a fee item of one of their listed templates (a run made
// before).
int StudentsAlreadyInvoiced(kv::db::Transaction& tr, const QList<TemplateRow>& rows, const QDate& date, int kind);

struct AutoInvoices {
    QList<int> made; // the invoices' keys in list order
    // Why the run cannot be kept: a student's invoice would bill nothing
    // (InvoiceTotalRefusal), named with the student; the caller rolls the
    // whole run back.
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// Makes the invoices. `onStudent` (may be empty) hears each student's list
// name before the student's invoice.
AutoInvoices CreateAutoInvoices(kv::db::Transaction& tr, const QList<TemplateRow>& rows, const QDate& date,
                                const QString& series, const QString& fixedPart, int kind, int user,
                                const std::function<void(const QString&)>& onStudent = {});

} // namespace kv::finance
