/*
 * Runs the classifier window modally on the fee items and returns the key chosen there, and offers
 * the same pick to other subsystems through core's interface.
 */
#include "masterdata/FeeItemPicker.h"

#include "core/FeeItemPicker.h"
#include "core/WindowIds.h"
#include "core/Registry.h"
#include "masterdata/TKlasifikators.h"

#include <QPointer>

namespace kv::masterdata {

int PickFeeItem(QWidget* parent, int currentIsn)
{
    QWidget* owner = parent ? parent->window() : nullptr;
    auto* shared = qobject_cast<TKlasifikators*>(kv::core::Registry::instance().window(kv::ids::Classifier, owner));
    TKlasifikators* w = shared;
    if (!w || w->isVisible()) {
        // a window open modeless cannot be shown modally as well
        static QPointer<TKlasifikators> second;
        // The QPointer becomes null when the window is destroyed, for instance along with its
        // owner, and the next pick then creates a new one.
        if (!second)
            second = new TKlasifikators(owner);
        w = second;
    }
    w->setTableName(QStringLiteral("N_PRECE"));
    w->CurrentIsn = currentIsn;
    w->exec();
    const int chosen = w->SelectedIsn;
    return chosen > 0 ? chosen : 0;
}

namespace {
class ClassifierFeeItemPicker final : public kv::core::FeeItemPicker {
public:
    int pickFeeItem(QWidget* owner, int current) override { return PickFeeItem(owner, current); }
};
} // namespace

void ProvideFeeItemPicker(kv::core::Registry& registry)
{
    // The registry is given an address, so the picker is static and outlives this call.
    static ClassifierFeeItemPicker picker;
    registry.provide<kv::core::FeeItemPicker>(&picker);
}

} // namespace kv::masterdata
