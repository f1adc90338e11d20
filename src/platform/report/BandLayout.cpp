/*
 * Turns one band into placed items for one printing, without changing the band. layoutBand() first
 * goes through the visible elements from the top down, evaluating labels and working out how far
 * each element is pushed down by those that grew above it. Only then is the band's final height
 * known, so a second pass makes the items, with shifts and stretching applied. Coordinates stay
 * relative to the band until translate() moves them.
 */
#include "platform/report/BandLayout.h"

#include "platform/codepage/Cp1257.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kv::report {

void LaidBand::translate(const QPointF& offset)
{
    for (TextItem& t : texts)
        t.rect.translate(offset);
    for (LineItem& l : lines) {
        l.from += offset;
        l.to += offset;
    }
    for (RectItem& r : rects)
        r.rect.translate(offset);
    for (ImageItem& i : images)
        i.rect.translate(offset);
}

namespace {

struct Measured {
    const Element* element = nullptr;
    double shift = 0;  // moved down by stretching labels above it
    double growth = 0; // its own growth
    TextItem text;     // labels only
};

// A page template wins over an expression, and that over fixed text. The page numbers are not
// known here, so the raw template, with its "%1", is what gets measured and wrapped.
TextItem evaluateLabel(const Label& label, const Context& context)
{
    TextItem item;
    item.name = label.name();
    item.font = label.font();
    item.font.family = mapFamily(item.font.family);
    item.alignment = label.alignment();
    item.frame = label.frame();
    if (!label.pageTemplate().isEmpty()) {
        item.pageTemplate = label.pageTemplate();
        item.text = label.pageTemplate();
    } else if (label.expr()) {
        item.value = label.expr()(context);
        item.text = kv::cp1257::blankControls(formatValue(item.value, label.format()),
                                              label.multiLine() ? kv::cp1257::Kept::LineBreaks : kv::cp1257::Kept::Nothing);
    } else {
        item.text = label.text();
        item.value = item.text;
    }
    const QRectF& r = label.rect();
    // At least half of the width is left for the text: a label 40 mm wide gets at most 10 mm on
    // each side.
    item.padding = std::clamp(label.padding(), 0.0, r.width() / 4);
    // Returns from inside this branch, so word wrap and auto-stretch have no say in a shrinking
    // label.
    if (label.shrinkTo() > 0) {
        const FittedText fitted = fitText(item.text, item.font, r.width() - 2 * item.padding, label.shrinkTo());
        item.font = fitted.font;
        item.lines = fitted.lines;
        // grown, it keeps its inner margin above and below too
        const double needed = item.lines.size() * fontMetrics(item.font).lineHeight;
        // With a box 5 high, padding 1 and lines of 4: one line keeps the height at 5, three need
        // 12 and give 14.
        const double height = needed > r.height() ? needed + 2 * item.padding : r.height();
        item.rect = QRectF(r.left(), r.top(), r.width(), height);
        return item;
    }
    if (item.padding > 0 && label.wordWrap()) {
        // the margin gives way rather than break a word that fits the box
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        double widest = 0;
        for (const QString& word : item.text.split(blanks, Qt::SkipEmptyParts))
            widest = std::max(widest, textWidth(word, item.font));
        // In a box 20 wide with padding 3, a word of 16 does not fit the 14 left, so the padding
        // becomes 2. A word wider than the box brings it to 0.
        if (widest > r.width() - 2 * item.padding)
            item.padding = std::max(0.0, (r.width() - widest) / 2);
    }
    item.lines = wrapLines(item.text, item.font, r.width() - 2 * item.padding, label.wordWrap());
    const double lineHeight = fontMetrics(item.font).lineHeight;
    double height = r.height();
    if (label.autoStretch()) {
        const double needed = item.lines.size() * lineHeight;
        if (needed > height)
            height = needed + 2 * item.padding;
    } else {
        // The 0.01 keeps rounding from costing a line in a box made exactly for it. One line stays
        // even in a box lower than the line; item.text keeps the text uncut.
        const int fit = std::max(1, static_cast<int>(std::floor((r.height() + 0.01) / lineHeight)));
        if (item.lines.size() > fit)
            item.lines = item.lines.mid(0, fit);
    }
    item.rect = QRectF(r.left(), r.top(), r.width(), height);
    return item;
}

QRectF fitImage(const QRectF& box, const QSize& size, bool keepAspect)
{
    if (!keepAspect || size.isEmpty())
        return box;
    // A picture of 200 x 100 in a box of 40 x 30 is scaled by 0.2 to 40 x 20 and centred, 5 below
    // the box's top.
    const double scale = std::min(box.width() / size.width(), box.height() / size.height());
    const QSizeF s(size.width() * scale, size.height() * scale);
    return QRectF(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2,
                  s.width(), s.height());
}

void addFrame(QList<LineItem>& out, const QRectF& r, const Frame& f)
{
    if (f.sides & FrameTop)
        out.append({r.topLeft(), r.topRight(), f.width});
    if (f.sides & FrameBottom)
        out.append({r.bottomLeft(), r.bottomRight(), f.width});
    if (f.sides & FrameLeft)
        out.append({r.topLeft(), r.bottomLeft(), f.width});
    if (f.sides & FrameRight)
        out.append({r.topRight(), r.bottomRight(), f.width});
}

} // namespace

LaidBand layoutBand(const Band& band, const Context& context, double width)
{
    std::vector<Measured> measured;
    for (const auto& e : band.elements())
        if (e->visible())
            measured.push_back(Measured{e.get(), 0, 0, {}});
    // The pass below looks only at earlier entries, so whatever can push an element must come
    // before it. Elements with the same top keep the order in which they were added.
    std::stable_sort(measured.begin(), measured.end(), [](const Measured& a, const Measured& b) {
        return a.element->rect().normalized().top() < b.element->rect().normalized().top();
    });

    double bandGrowth = 0;
    for (size_t i = 0; i < measured.size(); ++i) {
        Measured& m = measured[i];
        const QRectF r = m.element->rect().normalized();
        for (size_t j = 0; j < i; ++j) {
            const Measured& above = measured[j];
            // Takes the largest push, not the sum. If A (0 to 5) grows by 4 and B (5 to 10) by 3,
            // B moves by 4 and C at 10 by 7. An element that moved without growing can be passed
            // over: what pushed it lies above this one too. Elements side by side do not push each
            // other.
            if (above.growth > 0 && above.element->rect().normalized().bottom() <= r.top() + 0.01)
                m.shift = std::max(m.shift, above.shift + above.growth);
        }
        if (m.element->kind() == Element::Kind::Label) {
            m.text = evaluateLabel(*static_cast<const Label*>(m.element), context);
            m.growth = std::max(0.0, m.text.rect.height() - r.height());
        }
        // Free space below a label is not used up first: a label that grows by 4 makes the band 4
        // higher even if nothing lies under it.
        bandGrowth = std::max(bandGrowth, m.shift + m.growth);
    }

    LaidBand laid;
    laid.height = band.height() + bandGrowth;
    for (Measured& m : measured) {
        const QRectF r = m.element->rect();
        switch (m.element->kind()) {
        case Element::Kind::Label: {
            TextItem& t = m.text;
            t.rect.translate(0, m.shift);
            // An empty label without a frame gives no item, though its box has already counted in
            // the measuring.
            if (t.text.isEmpty() && t.frame.sides == FrameNone)
                break;
            addFrame(laid.lines, t.rect, t.frame);
            laid.texts.append(std::move(t));
            break;
        }
        case Element::Kind::Line: {
            const auto* s = static_cast<const Shape*>(m.element);
            LineItem line{r.topLeft() + QPointF(0, m.shift), r.bottomRight() + QPointF(0, m.shift), s->width()};
            if (s->stretchWithBand()) {
                // The lower end follows the band's bottom.
                QPointF& low = line.from.y() > line.to.y() ? line.from : line.to;
                // The end has already moved by the shift, so only the rest is added: with a growth
                // of 7 and a shift of 4, 3 more.
                low.ry() += bandGrowth - m.shift;
            }
            laid.lines.append(line);
            break;
        }
        case Element::Kind::Rect: {
            const auto* s = static_cast<const Shape*>(m.element);
            QRectF rect = r.translated(0, m.shift);
            if (s->stretchWithBand())
                rect.setBottom(rect.bottom() + bandGrowth - m.shift);
            laid.rects.append({rect, s->width(), s->fill()});
            break;
        }
        case Element::Kind::Image: {
            const auto* p = static_cast<const Picture*>(m.element);
            const QImage image = p->image(context);
            if (!image.isNull())
                laid.images.append({p->name(), fitImage(r.translated(0, m.shift), image.size(), p->keepAspect()), image});
            break;
        }
        }
    }
    // Comes last because the frame encloses the grown height.
    addFrame(laid.lines, QRectF(0, 0, width, laid.height), band.frame());
    return laid;
}

} // namespace kv::report
