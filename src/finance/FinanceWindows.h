#pragma once

// What the finance list windows share beyond the list-window pattern: a list
// that follows a date filter dialog comes back on a row the user has just
// written even where the filter hid it, and a refused write is told in one
// way (a lock as another workstation saving, never as the user's fault).

#include "platform/db/DbError.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kv::ui {
class ListWindow;
}

namespace kv::finance {

struct FilterMove {
    // The date of the row `key`; nothing where the filter cannot be moved to it.
    std::function<std::optional<QDate>(int key)> dateOf;
    std::function<void(const QDate&)> moveFilter;
    QString movedText; // "Esošais filtrs tiek pārlikts uz … datumu !!!"
};

// Reads the list again on `key`; where the filter hides that row, the filter
// moves to the row's date (saying so) and the list is read once more.
void ShowRowMovingFilter(kv::ui::ListWindow* window, int key, const FilterMove& move);

// A write the database refused: a lock (another workstation writing the same
// rows right now) in the plain words of kv::ui::WriteFailure, anything else
// as `text` with the server's words behind it.
void ReportWriteError(QWidget* parent, const QString& text, const kv::db::DbError& error, bool deleting = false);

} // namespace kv::finance
