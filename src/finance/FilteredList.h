#pragma once

// Reloading a list window's grid that follows a date filter dialog (the
// payments and the invoices): the list comes back on the wanted row, and
// where the filter hides a row the user has just written, the filter moves
// to the row's date (saying so) and the list reloads once more.

#include "platform/db/DbError.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace kv::ui {
class KeyedGrid;
}

namespace kv::finance {

struct FilteredList {
    kv::ui::KeyedGrid* grid = nullptr;
    // The list's SQL for the filter as it stands now, its parameters in `params`.
    std::function<QString(QVariantMap& params)> sql;
    // Shows why the list could not be read.
    std::function<void(const kv::db::DbError&)> failed;
    // The date of the row `key`; nothing where the filter cannot be moved to it.
    std::function<std::optional<QDate>(int key)> dateOf;
    std::function<void(const QDate&)> moveFilter;
    QString movedText; // "Esošais filtrs tiek pārlikts uz … datumu !!!"
};

// Reloads `list` on `key`; with `moveFilter`, a key the filter hides moves
// the filter to its date.
void ReloadFilteredList(QWidget* window, const FilteredList& list, int key, bool moveFilter);

} // namespace kv::finance
