// Every date input of the orders register takes the typed dates of the one
// table (support/DateInputs.h) or refuses them with "Nav korekts datums !!!".

#include "OrdersFixture.h"
#include "support/DateInputs.h"

#include "affairs/OrderDialogs.h"
#include "affairs/OrderHeaderEditor.h"

#include <QPushButton>

using namespace kv::affairs;
using namespace kv::affairs::test;
using kv::test::DateInput;
using kv::ui::DateField;

// Adds nothing to the orders fixture; it only gives these tests a suite name of their own.
class OrderDateInputs : public OrdersTest {};

TEST_F(OrderDateInputs, EveryDateInputTakesTheTypedDatesOrRefusesThem)
{
    kv::core::MainFormDati().UserName = QStringLiteral("ADMIN");
    const int hd = order(kind({}, "Rīkojums par prakses vietu"), {});
    DateInput orderDate = kv::test::EditorDateInput<OrderHeaderEditor>("Rīkojums", hd, "dtDatums", "O_PAVELE_HD", "DATUMS");
    // The header's date must be filled, so an empty field is expected to bring this message and
    // not to be taken as no date.
    orderDate.optional = false;
    orderDate.emptyMessage = QStringLiteral("Nav aizpildīts rīkojuma datums !!!");
    // Buttons are found by object name and used without a null check, so renaming one in a dialog
    // means changing it here too.
    const auto click = [](QWidget* w, const char* name) { w->findChild<QPushButton*>(QString::fromLatin1(name))->click(); };
    // Each entry gives, in order, a title, how to make and show the window, its date field, the
    // action that confirms the date and how to read what was taken.
    const DateInput inputs[] = {
        {"Pavēļu/Rīkojumu atlase",
         [] {
             auto d = std::make_unique<TO_PaveleFiltrs>();
             d->show();
             return std::unique_ptr<QWidget>(std::move(d));
         },
         [](QWidget* w) { return static_cast<TO_PaveleFiltrs*>(w)->DatLidz; },
         [click](QWidget* w, DateField*) { click(w, "btAtlasit"); },
         [](QWidget* w) -> std::optional<QDate> {
             // nullopt means the dialog refused and stayed unaccepted, which differs from an
             // accepted dialog whose date is empty.
             auto* d = static_cast<TO_PaveleFiltrs*>(w);
             if (d->result() != QDialog::Accepted)
                 return std::nullopt;
             return d->filter().to;
         }},
        {"Parkstīšanas datums",
         [] {
             auto d = std::make_unique<TGetApstiprDat>();
             d->show();
             return std::unique_ptr<QWidget>(std::move(d));
         },
         [](QWidget* w) { return static_cast<TGetApstiprDat*>(w)->ApstDatums; },
         [click](QWidget* w, DateField*) { click(w, "BitBtn1"); },
         [](QWidget* w) -> std::optional<QDate> {
             // This dialog reports acceptance through SignConfirmed, so that flag is read here and
             // not the dialog result.
             auto* d = static_cast<TGetApstiprDat*>(w);
             if (!d->SignConfirmed)
                 return std::nullopt;
             return d->date();
         }},
        orderDate,
    };
    for (const DateInput& input : inputs)
        kv::test::DriveTypedDates(input, prompts);
}
