#pragma once

#include "platform/report/PageModel.h"

namespace kv::report {

// Texts that stand at the same height, left to right; the exports that have
// no free positioning (plain text, workbook) lay pages out by these rows.
struct TextRow {
    double top = 0;
    QList<TextItem> items;
};

// Each line of a wrapped text as an item of its own.
QList<TextItem> splitLines(const Page& page);
// Groups items whose tops lie within half a line of each other.
QList<TextRow> clusterRows(QList<TextItem> items);

} // namespace kv::report
