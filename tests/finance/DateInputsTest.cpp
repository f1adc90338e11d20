// Every date input of the finance windows takes the typed dates of the one
// table (support/DateInputs.h) or refuses them with "Nav korekts datums !!!".

#include "FinanceFixture.h"
#include "support/DateInputs.h"

#include "finance/InvoiceEditors.h"
#include "finance/PaymentEditor.h"
#include "finance/TApmFiltrs.h"
#include "finance/TApmaksas.h"
#include "finance/TApmaksatPZ.h"
#include "finance/TAutoRekiniNoSar.h"
#include "finance/TFinAtsk.h"
#include "finance/TGetLaikaPeriods.h"
#include "finance/TIzrakstisana.h"
#include "finance/TIzrakstisanaFiltrs.h"
#include "finance/TKZQEksport.h"
#include "finance/TO_AUTOREKINI_Edit.h"
#include "core/ui/KeyedGrid.h"
#include "platform/settings/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>

using namespace kv::finance;
using kv::test::DateInput;
using kv::ui::DateField;

namespace {

// The lookup goes through the children at every depth and needs both the object name and the type
// T to match. Without a match it gives null, and the callers here use the result at once, so a
// name in the table must be the widget's exact object name.
template <class T>
T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QString::fromLatin1(name));
}

DateField* dateNamed(QWidget* w, const char* name)
{
    return child<DateField>(w, name);
}

// QPushButton::click() runs the connected slots before it returns, so the outcome can be read
// right after this call.
void click(QWidget* w, const char* button)
{
    child<QPushButton>(w, button)->click();
}

// A dialog's date, when it was closed with its button.
template <class Dialog>
std::function<std::optional<QDate>(QWidget*)> whenAccepted(QDate (*read)(Dialog*))
{
    // An empty optional means the date was refused, while a QDate, even a null one, means it was
    // taken. The cast is unchecked, so Dialog must be the class the row's factory builds. It is
    // named at each call because a lambda turns into the function pointer only once the type is
    // known.
    return [read](QWidget* w) -> std::optional<QDate> {
        auto* d = static_cast<Dialog*>(w);
        if (d->result() != QDialog::Accepted)
            return std::nullopt;
        return read(d);
    };
}

// Gives a factory rather than a window, so each call builds a new W with nothing left from the
// date typed before. The preparation runs after show(), and can therefore change what showing the
// window has set up.
template <class W>
std::function<std::unique_ptr<QWidget>()> shown(std::function<void(W*)> prepare = {})
{
    return [prepare] {
        auto w = std::make_unique<W>();
        w->show();
        if (prepare)
            prepare(w.get());
        return std::unique_ptr<QWidget>(std::move(w));
    };
}

} // namespace

class FinanceDateInputs : public kv::test::FinanceTest {};

TEST_F(FinanceDateInputs, EveryDateInputTakesTheTypedDatesOrRefusesThem)
{
    const int s = student("010101-11111", "Kalniņa");
    const int inv = invoice(s, QDate(2025, 1, 10), "1000");
    // The fee item costs 121 with 21 % VAT in it, so its net price is 100. The template below and
    // the template editor in the last row both use it.
    const int item = kv::db::Query::insertReturningIsn(
        tr(), "INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES ('Maksa', 121, 21) RETURNING ISN");
    // a template for every month from 2025 to 2027: whatever date is typed, it is listed
    kv::db::Query::execute(tr(),
                           "INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, DAT_NO, DAT_LIDZ, MENESIS_1, MENESIS_2, "
                           "MENESIS_3, MENESIS_4, MENESIS_5, MENESIS_6, MENESIS_7, MENESIS_8, MENESIS_9, MENESIS_10, "
                           "MENESIS_11, MENESIS_12) VALUES (:S, :P, 121, '2025-01-01', '2027-12-31', 1, 1, 1, 1, 1, 1, "
                           "1, 1, 1, 1, 1, 1)",
                           {{"S", s}, {"P", item}});
    // Committed before the first window opens, so that the windows find the student, the invoice
    // and the template whatever transaction they read in.
    commitWork();
    const auto newest = [](const char* table) {
        // Takes the row with the highest ISN. It tells the saved date only when a row was added,
        // so its callers compare the row counts first.
        return committedValue(QStringLiteral("SELECT FIRST 1 DATUMS FROM %1 ORDER BY ISN DESC").arg(QLatin1String(table)))
            .toDate();
    };
    // Shared by the three rows that save a new record. Each factory sets it anew just before the
    // save, so records left by earlier dates or rows are not taken for a new one. The lambdas hold
    // it by reference, which works because the inputs are driven before this test returns.
    int rowsBefore = 0;
    const auto count = [](const char* table) {
        return committedValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    };

    // Each row gives a label, a factory for the window, the way to its date field, the action that
    // confirms the typed date, and a reader of what came of it. The reader looks at the stored or
    // accepted result where there is one, so a date that is merely shown does not count as taken.
    const DateInput inputs[] = {
        {"Rēķina apmaksa",
         shown<TApmaksatPZ>([inv](TApmaksatPZ* d) {
             // The factory has already shown the window once without an invoice, so it is hidden
             // and shown again after the key is set.
             d->InvoiceIsn = inv;
             d->hide();
             d->show(); // prepared for the invoice
             // Only 1 is paid of an invoice made for 1000, so one payment for each typed date
             // still leaves most of it open.
             d->amountField()->setText("1");
         }),
         [](QWidget* w) { return static_cast<TApmaksatPZ*>(w)->dateField(); },
         [](QWidget* w, DateField*) { click(w, "btApmaksat"); },
         [](QWidget* w) -> std::optional<QDate> {
             const int paymentIsn = static_cast<TApmaksatPZ*>(w)->PaymentIsn;
             // Zero stands for no payment made. Otherwise the date is read back from the payment's
             // own row, not from the field.
             if (paymentIsn == 0)
                 return std::nullopt;
             return committedValue("SELECT DATUMS FROM O_APMAKS_HD WHERE ISN = :I", {{"I", paymentIsn}}).toDate();
         }},
        {"Laika periods", shown<TGetLaikaPeriods>(), [](QWidget* w) { return dateNamed(w, "DatumsNo"); },
         [](QWidget* w, DateField*) { click(w, "btClose"); },
         whenAccepted<TGetLaikaPeriods>([](TGetLaikaPeriods* d) { return d->from(); })},
        {"Laika periods (līdz)", shown<TGetLaikaPeriods>(), [](QWidget* w) { return dateNamed(w, "DatumsLidz"); },
         [](QWidget* w, DateField*) { click(w, "btClose"); },
         whenAccepted<TGetLaikaPeriods>([](TGetLaikaPeriods* d) { return d->to(); })},
        {"Apmaksu atlase", shown<TApmFiltrs>(), [](QWidget* w) { return dateNamed(w, "F0Datums"); },
         [](QWidget* w, DateField*) { click(w, "btClose"); },
         whenAccepted<TApmFiltrs>([](TApmFiltrs* d) { return d->filter().from; })},
        {"Izrakstīto pavadzīmju atlase", shown<TIzrakstisanaFiltrs>(), [](QWidget* w) { return dateNamed(w, "F1Datums"); },
         [](QWidget* w, DateField*) { click(w, "BitBtn1"); },
         [](QWidget* w) -> std::optional<QDate> {
             auto* d = static_cast<TIzrakstisanaFiltrs*>(w);
             if (d->result() != QDialog::Accepted)
                 return std::nullopt;
             // an end left empty is open: the default end
             const QDate to = d->filter().to;
             // An accepted filter without an end date still holds the default end, which is turned
             // back into a null date here. The result then says "taken, and empty" rather than
             // "refused", which would be an empty optional.
             return to == InvoiceFilter().to ? QDate() : to;
         },
         true},
        {"Finansu atskaites",
         [] {
             // no dates kept from before: the window shows its own, and the
             // one typed over them is kept when the report is made
             kv::settings::kolvara()->remove("FinansuAtskaites");
             // The last pair of parentheses calls the factory at once, so the kept dates are
             // removed before each window is built and not just once for the whole table.
             return shown<TFinAtsk>([](TFinAtsk* d) { d->rgAtskVeids->button(5)->click(); })();
         },
         [](QWidget* w) { return dateNamed(w, "Sem_1_DatNo"); },
         [](QWidget* w, DateField*) { click(w, "btAtskaite"); },
         [](QWidget*) -> std::optional<QDate> {
             // the dates are kept for the next time once the report is made
             const QVariant kept = kv::settings::kolvara()->value("FinansuAtskaites/Sem_1_DatNo");
             // The factory removed the whole group, so a valid value here was written after this
             // window was built.
             return kept.isValid() ? std::optional<QDate>(kept.toDate()) : std::nullopt;
         }},
        {"Kolvara uz Kontiro", shown<TKZQEksport>([](TKZQEksport* w) { w->cbRekini->setChecked(true); }),
         [](QWidget* w) { return dateNamed(w, "DatumsNo"); },
         [this](QWidget* w, DateField*) {
             // Emptied first, so that a question found afterwards was asked by this click and not
             // for an earlier date.
             prompts.questions.clear();
             click(w, "btAtcelt"); // its question names the period; answered No
         },
         [this](QWidget*) -> std::optional<QDate> {
             if (prompts.questions.isEmpty())
                 return std::nullopt;
             static const QRegularExpression period(QStringLiteral("periodā (\\d\\d\\.\\d\\d\\.\\d{4}) - "));
             // Only the first date of the period is captured: "periodā 05.03.2025 - " gives 5
             // March 2025. If the wording of the question changes, the capture is empty and the
             // result is an invalid date, not a refusal.
             return QDate::fromString(period.match(prompts.questions.last()).captured(1), QStringLiteral("dd.MM.yyyy"));
         }},
        {"Automātiskie rēķini", shown<TAutoRekiniNoSar>(), [](QWidget* w) { return dateNamed(w, "dtDatums"); },
         kv::test::PressEnter,
         [](QWidget* w) -> std::optional<QDate> {
             // the templates of the date are listed
             auto* d = static_cast<TAutoRekiniNoSar*>(w);
             // An empty list can stand for a refusal only because the template inserted above
             // covers every month of the dates typed.
             if (d->list()->count() == 0)
                 return std::nullopt;
             return d->dateField()->date();
         }},
        {"Pavadzīmes galva",
         [&rowsBefore, count, s] {
             auto w = std::make_unique<TIzrakstisana>();
             w->show();
             w->newRecord();
             w->headerEditor()->setStudent(s);
             // Counted after the new record is begun and before it is saved, so one row more can
             // only come from the save.
             rowsBefore = count("O_PAVOUT_HD");
             return std::unique_ptr<QWidget>(std::move(w));
         },
         [](QWidget* w) { return dateNamed(w, "DATUMS"); },
         [](QWidget* w, DateField*) { static_cast<TIzrakstisana*>(w)->saveEditing(); },
         [&](QWidget*) -> std::optional<QDate> {
             // The same count as before means that nothing was saved, so the newest row would be
             // an older invoice and must not be read.
             if (count("O_PAVOUT_HD") == rowsBefore)
                 return std::nullopt;
             return newest("O_PAVOUT_HD");
         },
         false, "Nav ievadīts pavadzīmes datums !!!"},
        {"Apmaksa",
         [&rowsBefore, count, s] {
             auto w = std::make_unique<TApmaksas>();
             w->show();
             w->newRecord();
             // The number, the amount and the student are filled in, which leaves the date as the
             // one value under test.
             child<QLineEdit>(w.get(), "NUMURS")->setText("K-1");
             child<QLineEdit>(w.get(), "SUMMA")->setText("1");
             w->paymentEditor()->setStudent(s);
             rowsBefore = count("O_APMAKS_HD");
             return std::unique_ptr<QWidget>(std::move(w));
         },
         [](QWidget* w) { return dateNamed(w, "DATUMS"); },
         [](QWidget* w, DateField*) { static_cast<TApmaksas*>(w)->saveEditing(); },
         [&](QWidget*) -> std::optional<QDate> {
             if (count("O_APMAKS_HD") == rowsBefore)
                 return std::nullopt;
             return newest("O_APMAKS_HD");
         },
         false, "Nav ievadīts apmaksas datums !!!"},
        {"Automātiskā rēķina sagatave",
         [&rowsBefore, count, s, item] {
             auto e = std::make_unique<TO_AUTOREKINI_Edit>();
             // Zero asks for a new template. The keys are set before prepare(), which builds the
             // editor's contents from them.
             e->TemplateIsn = 0;
             e->StudentIsn = s;
             e->prepare();
             e->show();
             e->chooseFeeItem(item);
             e->monthBox(0)->setChecked(true);
             // The end lies far ahead, so that a typed start in any year before 2030 still comes
             // before it.
             e->toField()->setDate(QDate(2030, 1, 1));
             rowsBefore = count("O_AUTOREKINI");
             return std::unique_ptr<QWidget>(std::move(e));
         },
         [](QWidget* w) { return static_cast<TO_AUTOREKINI_Edit*>(w)->fromField(); },
         [](QWidget* w, DateField*) { static_cast<TO_AUTOREKINI_Edit*>(w)->save(); },
         [&](QWidget* w) -> std::optional<QDate> {
             const int saved = static_cast<TO_AUTOREKINI_Edit*>(w)->SavedIsn;
             // SavedIsn stays 0 until a template is stored, so no row count is needed to tell a
             // refusal.
             if (saved == 0)
                 return std::nullopt;
             return committedValue("SELECT DAT_NO FROM O_AUTOREKINI WHERE ISN = :I", {{"I", saved}}).toDate();
         },
         true},
    };
    // The prompts are handed over too, since a refusal shows itself in a message as well as in the
    // missing result.
    for (const DateInput& input : inputs)
        kv::test::DriveTypedDates(input, prompts);
}
