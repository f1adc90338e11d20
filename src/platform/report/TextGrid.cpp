/*
 * Turns positioned texts into rows: splitLines cuts wrapped texts into one item per line, and
 * clusterRows sorts items by height and gathers them.
 */
#include "platform/report/TextGrid.h"

#include <algorithm>

namespace kv::report {

namespace {
constexpr double kSameRow = 1.5; // mm
}

QList<TextItem> splitLines(const Page& page)
{
    QList<TextItem> out;
    for (const TextItem& t : page.texts) {
        const double lineHeight = fontMetrics(t.font).lineHeight;
        for (int i = 0; i < t.lines.size(); ++i) {
            // Blank lines are dropped, but i still counts them, so the lines below keep their
            // height.
            if (t.lines.at(i).trimmed().isEmpty())
                continue;
            TextItem line = t;
            line.text = t.lines.at(i);
            line.lines = QStringList{line.text};
            line.rect = QRectF(t.rect.left(), t.rect.top() + i * lineHeight, t.rect.width(), lineHeight);
            out << line;
        }
    }
    return out;
}

QList<TextRow> clusterRows(QList<TextItem> items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const TextItem& a, const TextItem& b) { return a.rect.top() < b.rect.top(); });
    QList<TextRow> rows;
    for (TextItem& item : items) {
        // Measured from the row's first item, so rows cannot creep downwards: tops 10, 11 and 12
        // give one row of 10 and 11, and a new one at 12.
        if (rows.isEmpty() || item.rect.top() - rows.last().top > kSameRow)
            rows.append(TextRow{item.rect.top(), {}});
        rows.last().items << std::move(item);
    }
    for (TextRow& row : rows)
        std::stable_sort(row.items.begin(), row.items.end(),
                         [](const TextItem& a, const TextItem& b) { return a.rect.left() < b.rect.left(); });
    return rows;
}

} // namespace kv::report
