#pragma once

#include "platform/settings/Settings.h"

#include <QString>
#include <functional>
#include <optional>

class QTableView;

namespace kv::core {

// Column layouts of the data grids, kept per user under "GridSetup", one
// value per window and grid ("TStudentuKlasif.grdStudenti"), so two windows
// with a grid of the same name keep their own layouts. Neither call ever
// reports an error; a failure leaves the grid as it was.
//
// A layout loaded, or the designed columns a grid shows because the
// settings were refused when it loaded, is saved only once the user changed
// it: neither goes over the layout kept (nor over one another program of the
// user's saved meanwhile). A grid with no layout kept, or one that no longer
// fits it, saves the layout it has.
void SaveGridColumns(QTableView* grid, const QString& windowName);
// Applies the saved layout only when it has exactly as many columns as the grid now.
void LoadGridColumns(QTableView* grid, const QString& windowName);
// Runs `adjust`, a change the program makes to the grid's columns by itself
// (fitting their widths to the rows): a layout the user had not changed
// since it was loaded counts as unchanged after it too.
void AdjustGridColumns(QTableView* grid, const std::function<void()>& adjust);
// Deletes every saved grid layout; why not when they could not be deleted
// (the settings file refused or not written).
std::optional<kv::settings::Refusal> ClearGridLayouts();

} // namespace kv::core
