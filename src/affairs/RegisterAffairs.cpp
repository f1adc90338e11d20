#include "affairs/RegisterAffairs.h"

#include "affairs/OrderKinds.h"
#include "affairs/StudentDocumentItems.h"
#include "affairs/TStudentuAtskaites.h"
#include "affairs/TO_Pavele.h"
#include "affairs/TO_paveleTable.h"
#include "core/OrderPlacement.h"
#include "core/Registry.h"
#include "core/WindowIds.h"

#include <QApplication>
#include <QDate>

namespace kv::affairs {

void RegisterAffairs(kv::core::Registry& registry)
{
    // after the placeholder rows of rooms and fee items, before the semesters
    registry.addStartupStep(50, &SeedOrderKinds);
    // other subsystems put students on orders through core (the student import)
    registry.provide<kv::core::OrderPlacer>(&OrderBuilderPlacer());
    // the orders register; the student card opens it on one order
    // (arguments "OrderIsn", "Date", "Number")
    registry.addWindow(
        QString::fromLatin1(kv::ids::Orders), [](QWidget* owner) -> QWidget* { return new TO_Pavele(owner); },
        [](QWidget* window, const QVariantMap& args) {
            // Opened from a modal window (the student card), the register
            // becomes that window's own, or the modal window would block it.
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != window && !modal->isAncestorOf(window))
                window->setParent(modal, window->windowFlags());
            const int order = args.value(QStringLiteral("OrderIsn")).toInt();
            if (order > 0)
                static_cast<TO_Pavele*>(window)->showOrder(order, args.value(QStringLiteral("Date")).toDate(),
                                                           args.value(QStringLiteral("Number")).toString());
        });
    // the contracts register and the student list's documents from templates
    registry.addWindow(QString::fromLatin1(kv::ids::StudentReports),
                       [](QWidget* owner) -> QWidget* { return new TStudentuAtskaites(owner); });
    RegisterStudentDocuments(registry);
}

} // namespace kv::affairs
