#pragma once

// One automatic-invoice template (O_AUTOREKINI) as its editor reads, checks
// and saves it. A template is never deleted outright (the student card marks
// it, DEL_FLAG 1).

#include "finance/Money.h"

#include "core/RecordStore.h"
#include "core/ui/RecordEditing.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>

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

// The template's editor as an EditorSpec: a new template of `student()`,
// live, a student invoice, every month 0; the checks of CheckTemplate in
// their order; no operation-log row. An edit writes only the columns the
// user changed, only while they still hold what was read.
kv::ui::EditorSpec TemplateSpec(std::function<int()> student = {});
kv::core::Record TemplateRecord(const InvoiceTemplate& t);
InvoiceTemplate TemplateOf(const kv::core::Record& record);

// Saves a new template (isn 0; live) or writes the columns that differ from
// `before` while they still hold it (the EditorSpec's save in the
// caller's unit; a refusal or a change made meanwhile raises the error).
// Returns the template's key.
int SaveTemplate(kv::db::Transaction& tr, const InvoiceTemplate& before, const InvoiceTemplate& after);

} // namespace kv::finance
