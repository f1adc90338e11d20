/*
 * Brings a list window back on a wanted row, moving the date filter if needed, and words failed
 * writes for the user.
 */
#include "finance/FinanceWindows.h"

#include "core/ui/ListWindow.h"
#include "core/ui/WriteFailure.h"
#include "platform/prompts/Prompts.h"

namespace kv::finance {

void ShowRowMovingFilter(kv::ui::ListWindow* window, int key, const FilterMove& move)
{
    window->refreshList(key);
    // Being on the key already means the filter does not hide the row, so nothing is said or
    // moved.
    if (key <= 0 || window->grid()->currentKey() == key)
        return;
    const std::optional<QDate> date = move.dateOf(key);
    if (!date)
        return;
    kv::prompts().message(move.movedText, kv::Prompts::Icon::Information, {}, window);
    move.moveFilter(*date);
    window->refreshList(key);
}

void ReportWriteError(QWidget* parent, const QString& text, const kv::db::DbError& error, bool deleting)
{
    // For a lock the caller's text is not used.
    if (error.isLockConflict()) {
        kv::ui::ReportWriteFailure(parent, deleting ? kv::ui::WriteAction::Delete : kv::ui::WriteAction::Save,
                                   kv::ui::DescribeFailure(error));
        return;
    }
    kv::prompts().failure(text, error.serverText(), parent);
}

} // namespace kv::finance
