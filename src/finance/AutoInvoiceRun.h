#pragma once

// Automatic invoices: the live templates (O_AUTOREKINI) that apply to an
// invoice date, months and kind, and one run that makes one invoice per
// student of the list with one line per template. A student whose invoice
// would bill nothing is left out, named with the reason, and the run goes on
// with the others. A run is one unit of the caller's: a failure of the
// database, the user's "Pārtraukt" and the program's end take all its
// invoices back. Numbers continue from the series' counter (the fixed part
// followed by the counter) and are given only to the invoices made, so they
// follow on without gaps and a second run never repeats one; each invoice is
// logged ("J", note "Autorēķins").

#include "core/ui/Progress.h"
#include "finance/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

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
    QList<int> made; // the invoices' keys in list order; none unless the run was done
    // The students left out, in list order, each "<list name>: <why>": the
    // invoice would bill nothing (the total rule, TotalRefusal).
    QStringList refused;
    // Done, or stopped by the user (Cancelled) or the program's end (Ended):
    // a stopped run has taken back all it wrote.
    kv::ui::RunEnd end = kv::ui::RunEnd::Done;
};

// Makes the invoices. Each student's total is known from the templates
// before anything is written (WholeLinesGross), so a student left out
// writes nothing and takes no number. The progress hears each invoiced
// student (CountedStep of the list name) before the student's invoice; it, or the
// program's end, may stop the run between two students, and the run then
// takes back everything it wrote in `tr` (the numbers' counter too).
AutoInvoices CreateAutoInvoices(kv::db::Transaction& tr, const QList<TemplateRow>& rows, const QDate& date,
                                const QString& series, const QString& fixedPart, int kind, int user,
                                kv::ui::Progress& progress);

} // namespace kv::finance
