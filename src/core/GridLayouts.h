#pragma once

#include <QString>

class QTableView;

namespace kv::core {

// Column layouts of the data grids, kept per user under "GridSetup", one
// value per window and grid ("TStudentuKlasif.grdStudenti"), so two windows
// with a grid of the same name keep their own layouts. Neither call ever
// reports an error; a failure leaves the grid as it was.
void SaveGridColumns(const QTableView* grid, const QString& windowName);
// Applies the saved layout only when it has exactly as many columns as the grid now.
void LoadGridColumns(QTableView* grid, const QString& windowName);
// Deletes every saved grid layout.
void ClearGridLayouts();

} // namespace kv::core
