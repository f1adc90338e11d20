#pragma once

// One automatic-invoice template (O_AUTOREKINI) as its editor reads, checks
// and saves it. A template is never deleted outright (the student card marks
// it, DEL_FLAG 1).

#include "finance/Money.h"

#include <QDate>
#include <QString>
#include <array>

namespace kv::db {
class Transaction;
}

namespace kv::finance {

struct InvoiceTemplate {
    int isn = 0;
    int student = 0;
    int prece = 0;
    QDate datNo;
    QDate datLidz;
    std::array<bool, 12> months{};
    Decimal summa{0, kPriceScale}; // with VAT
    int kind = 0;
};

// The row the editor starts from: key 0 a new template of the student, a
// positive key that template, a negative key a new template filled from the
// template of the key's absolute value, belonging to `student` and live.
InvoiceTemplate PrepareTemplate(kv::db::Transaction& tr, int templateKey, int student);
InvoiceTemplate ReadTemplate(kv::db::Transaction& tr, int isn);

enum class TemplateField { None, Item, DateFrom, Amount };
// The checks in their order; the empty text when they pass.
QString CheckTemplate(const InvoiceTemplate& t, TemplateField* field = nullptr);

// The amount field as the editor shows it ("0.00") and the text the user
// left there taken into the template: a text still showing the stored
// amount keeps its exact value, any other is read by the amount reader.
// The empty text when it was taken, else the reason.
QString TemplateAmountText(const InvoiceTemplate& t);
QString TakeTemplateAmount(InvoiceTemplate& t, const QString& typed);

// Saves a new template (isn 0; live) or writes the columns that differ from
// `before`. Returns the template's key.
int SaveTemplate(kv::db::Transaction& tr, const InvoiceTemplate& before, const InvoiceTemplate& after);

} // namespace kv::finance
