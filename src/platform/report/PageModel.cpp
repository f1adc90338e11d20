/*
 * Works on pages already laid out: places text inside its box, looks items up, fills in page
 * numbers, joins documents and compares pages. Page-number texts are rebuilt from their templates
 * each time, so numbering can be repeated after pages are added. Lookups return pointers into the
 * page's own list, which hold only while that list is left unchanged.
 */
#include "platform/report/PageModel.h"

#include <algorithm>

namespace kv::report {

QRectF textBlock(const TextItem& item)
{
    const QRectF r = item.rect.adjusted(item.padding, 0, -item.padding, 0);
    const double block = item.lines.size() * fontMetrics(item.font).lineHeight;
    // Lines taller than the box leave no room, so the block starts at the top edge and runs past
    // the bottom.
    const double room = std::max(0.0, r.height() - block);
    // In a box 10 mm high with 4 mm of lines and 1 mm of padding, room is 6: the block starts 1 mm
    // down at the top, 3 mm when centred and 5 mm at the bottom. With only 0.4 mm of room, the top
    // padding shrinks to 0.4.
    double top = r.top() + std::min(item.padding, room);
    if (item.alignment & Qt::AlignVCenter)
        top = r.top() + room / 2;
    else if (item.alignment & Qt::AlignBottom)
        top = r.top() + room - std::min(item.padding, room);
    return QRectF(r.left(), top, r.width(), block);
}

QStringList Page::textList() const
{
    QList<const TextItem*> items;
    for (const TextItem& t : texts)
        items << &t;
    std::stable_sort(items.begin(), items.end(), [](const TextItem* a, const TextItem* b) {
        // Tops within 0.01 mm count as one row, so tiny rounding differences do not upset the
        // left-to-right order. Items that compare equal stay in the order they were added.
        if (std::abs(a->rect.top() - b->rect.top()) > 0.01)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const TextItem* t : items)
        out << t->text;
    return out;
}

// Matches the whole text exactly and returns the first in the order added, which need not be
// reading order.
const TextItem* Page::find(const QString& text) const
{
    for (const TextItem& t : texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

const TextItem* Page::findNamed(const QString& name) const
{
    for (const TextItem& t : texts)
        if (t.name == name)
            return &t;
    return nullptr;
}

QList<const TextItem*> Page::findAllNamed(const QString& name) const
{
    QList<const TextItem*> out;
    for (const TextItem& t : texts)
        if (t.name == name)
            out << &t;
    return out;
}

// Call it once the page count is final, and again after append, as the total is taken from the
// pages present now.
void Document::numberPages()
{
    const QString total = QString::number(pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        for (TextItem& t : pages[p].texts) {
            if (t.pageTemplate.isEmpty())
                continue;
            // Starts from a copy, so the template keeps its marks for the next run: "%1 / %2" on
            // the third of 12 pages gives "3 / 12".
            t.text = QString(t.pageTemplate).replace(QStringLiteral("%1"), QString::number(p + 1))
                         .replace(QStringLiteral("%2"), total);
            // The lines are what gets drawn, so they must change with the text. The result stays
            // one line and is not wrapped again.
            t.lines = QStringList{t.text};
        }
    }
}

// The title stays this document's own, and the added pages keep their old number texts until
// numberPages runs.
void Document::append(const Document& other)
{
    pages += other.pages;
}

// Compares what is seen on the page plus the name; value, pageTemplate and part do not count.
// Frame has no comparison of its own, so a field added to it must be listed here.
bool operator==(const TextItem& a, const TextItem& b)
{
    return a.name == b.name && a.rect == b.rect && a.text == b.text && a.lines == b.lines && a.font == b.font
        && a.alignment == b.alignment && a.frame.sides == b.frame.sides && a.frame.width == b.frame.width
        && a.padding == b.padding;
}

bool operator==(const LineItem& a, const LineItem& b)
{
    return a.from == b.from && a.to == b.to && a.width == b.width;
}

bool operator==(const RectItem& a, const RectItem& b)
{
    return a.rect == b.rect && a.width == b.width && a.fill == b.fill;
}

bool operator==(const ImageItem& a, const ImageItem& b)
{
    return a.name == b.name && a.rect == b.rect && a.image == b.image;
}

bool operator==(const Page& a, const Page& b)
{
    return a.size == b.size && a.orientation == b.orientation && a.texts == b.texts && a.lines == b.lines
        && a.rects == b.rects && a.images == b.images;
}

} // namespace kv::report
