// Every date input of the e-learning windows takes the typed dates of the
// one table (support/DateInputs.h) or refuses them with "Nav korekts datums !!!".

#include "ElearningFixture.h"
#include "support/DateInputs.h"

#include "elearning/GrantEditor.h"
#include "elearning/HeaderEditor.h"
#include "elearning/TListFiltrs.h"
#include "elearning/Records.h"
#include "elearning/TO_Materiali.h"
#include "elearning/TTestuRezultati.h"

using namespace kv::elearning;
using kv::test::DateInput;
using kv::ui::DateField;

TEST_F(ElearningTest, EveryDateInputTakesTheTypedDatesOrRefusesThem)
{
    // the session's user is ADMIN, who may do everything; the grant is another user's
    const int user = addUser("JĀNIS", {});
    const int material = addMaterial("Algebra I");
    const int access = grant(user, 0, material, 0, 400, 60);
    // the materials window's own editor, prepared anew for each text; the
    // window is made anew too, in the type of the moment
    DateInput header = kv::test::EditorDateInput<HeaderEditor>(
        "Mācību materiāls", material, "DATUMS", "O_MATERIALS", "DATUMS", {}, [] { return std::unique_ptr<HeaderEditor>(); });
    header.open = [material] {
        auto materials = std::make_shared<TO_Materiali>();
        materials->show();
        HeaderEditor* e = materials->headerEditor();
        e->setResult(0);
        e->EditKey = material;
        e->prepare();
        e->show();
        // the window's own, kept with its window
        return std::shared_ptr<QWidget>(e, [materials](QWidget*) {});
    };
    header.optional = false;
    header.emptyMessage = QStringLiteral("Nav ievadīts datums !!!");
    // a grant's start; its end is far enough for every start typed
    DateInput grantStart = kv::test::EditorDateInput<GrantEditor>(
        "Piekļuve", access, "DatNo", "O_ACCESS_TESTMAT", "DAT_NO", {},
        [user] { return std::make_unique<GrantEditor>([user] { return user; }); });
    grantStart.optional = false;
    grantStart.emptyMessage = QStringLiteral("Sākuma datums nevar būt liekāks par beigu datumu !!!");
    const DateInput inputs[] = {
        header,
        grantStart,
        // the period only feeds the results' printouts
        {"Testu rezultāti",
         [] {
             auto w = std::make_shared<TTestuRezultati>();
             w->show();
             return std::shared_ptr<QWidget>(w);
         },
         [](QWidget* w) { return w->findChildren<DateField*>().value(0); }, kv::test::PressEnter, {}},
        {"Materiālu atlase",
         [] {
             auto d = std::make_unique<TListFiltrs>(QStringLiteral("Materiālu atlase"), tables::Materials(), nullptr);
             d->show();
             return std::shared_ptr<QWidget>(std::move(d));
         },
         [](QWidget* w) { return w->findChild<DateField*>("edNo"); },
         [](QWidget* w, DateField*) { static_cast<QDialog*>(w)->accept(); },
         [](QWidget* w) -> std::optional<QDate> {
             auto* d = static_cast<TListFiltrs*>(w);
             if (d->result() != QDialog::Accepted)
                 return std::nullopt;
             // an end left empty is the default one
             const QDate from = d->filter().from;
             return from == ListFilter().from ? QDate() : from;
         },
         true},
    };
    for (const DateInput& input : inputs)
        kv::test::DriveTypedDates(input, prompts);
}
