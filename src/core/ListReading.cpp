/*
 * Turns a database error thrown by a list read into a prompt and a false result; other exceptions
 * pass through.
 */
#include "core/ListReading.h"

#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"

namespace kv::core {

bool ReadListsReporting(QWidget* parent, const std::function<void()>& read)
{
    try {
        read();
        return true;
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(ListReadFailedMessage, e.serverText(), parent);
        return false;
    }
}

} // namespace kv::core
