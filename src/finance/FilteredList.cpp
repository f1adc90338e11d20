/*
 * Reloads a grid on a wanted row and, if the filter hides it, moves the filter and reloads.
 */
#include "finance/FilteredList.h"

#include "core/ui/KeyedGrid.h"
#include "platform/prompts/Prompts.h"

namespace kv::finance {

void ReloadFilteredList(QWidget* window, const FilteredList& list, int key, bool moveFilter)
{
    QVariantMap params;
    const QString sql = list.sql(params);
    bool found = false;
    try {
        found = list.grid->reload(sql, params, key);
    } catch (const kv::db::DbError& e) {
        list.failed(e);
    }
    if (key <= 0 || found || !moveFilter)
        return;
    const std::optional<QDate> date = list.dateOf(key);
    if (!date)
        return;
    kv::prompts().message(list.movedText, kv::Prompts::Icon::Information, {}, window);
    list.moveFilter(*date);
    // Passing false ends the recursion: there is one extra reload at most, even if the row stays
    // hidden.
    ReloadFilteredList(window, list, key, false);
}

} // namespace kv::finance
