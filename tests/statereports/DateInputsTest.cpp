// Every date input of the state reports takes the typed dates of the one
// table (support/DateInputs.h) or refuses them with "Nav korekts datums !!!".

#include "support/DateInputs.h"

#include "platform/settings/Settings.h"
#include "statereports/TExportVIIS.h"
#include "statereports/TKoledza2.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace kv::statereports;
using kv::test::DateInput;
using kv::ui::DateField;

namespace kv::test {

class StateReportDateInputs : public DbTest {};

TEST_F(StateReportDateInputs, EveryDateInputTakesTheTypedDatesOrRefusesThem)
{
    const QString folder = tempPath("viis");
    ASSERT_TRUE(QDir().mkpath(folder));
    const DateInput inputs[] = {
        {"Datu eksports uz VIIS",
         [folder] {
             kv::settings::kolvara()->remove("ExportVIIS/IeprExpDatums");
             auto w = std::make_shared<TExportVIIS>();
             w->show();
             w->shVIISDir->setText(folder);
             return std::shared_ptr<QWidget>(w);
         },
         [](QWidget* w) { return static_cast<TExportVIIS*>(w)->dtIepExpDatums; },
         [](QWidget* w, DateField*) { static_cast<TExportVIIS*>(w)->btExport->click(); },
         [](QWidget* w) -> std::optional<QDate> {
             // the date is kept for the next export when the window closes
             w->close();
             const QVariant kept = kv::settings::kolvara()->value("ExportVIIS/IeprExpDatums");
             return kept.isValid() ? std::optional<QDate>(kept.toDate()) : std::nullopt;
         }},
        // the period only feeds the report's printout
        {"Koledža 2 atskaite",
         [] {
             auto w = std::make_shared<TKoledza2>();
             w->show();
             return std::shared_ptr<QWidget>(w);
         },
         [](QWidget* w) { return w->findChild<DateField*>("dtDatLidz"); }, PressEnter, {}},
    };
    for (const DateInput& input : inputs)
        DriveTypedDates(input, prompts);
}

} // namespace kv::test
