#pragma once

#include "platform/report/Band.h"

namespace kv::report {

// One printing of a band: its items relative to the band's top left corner.
struct LaidBand {
    double height = 0;
    QList<TextItem> texts;
    QList<LineItem> lines;
    QList<RectItem> rects;
    QList<ImageItem> images;

    void translate(const QPointF& offset);
};

// Evaluates every element of the band once, measures and wraps its texts and
// grows the band as its stretching labels need. width: the page's content width.
LaidBand layoutBand(const Band& band, const Context& context, double width);

} // namespace kv::report
