/*
 * Gives the pages' labels one common look: framed cells with a thin border and padding, and
 * unframed text, all word-wrapped. Each function adds a label to the band and returns a reference,
 * so callers can chain further settings.
 */
#include "statereports/StatLayout.h"

namespace kv::statereports {

using namespace kv::report;

Label& Cell(Band& band, const QString& text, const QRectF& rect, double points, Qt::Alignment align)
{
    return band.addText(text, rect)
        .setFrame(FrameAll, 0.2)
        .setPadding(CellPadding)
        .setFontSize(points)
        .setAlignment(align)
        .setWordWrap();
}

Label& Cell(Band& band, Expr expr, const QRectF& rect, const QString& name, double points, Qt::Alignment align)
{
    // The expression is moved into the band, which evaluates it when printing.
    return band.addExpr(std::move(expr), rect)
        .setFrame(FrameAll, 0.2)
        .setPadding(CellPadding)
        .setFontSize(points)
        .setAlignment(align)
        .setWordWrap()
        .setName(name);
}

Label& Text(Band& band, const QString& text, const QRectF& rect, double points, bool bold, Qt::Alignment align)
{
    return band.addText(text, rect).setFontSize(points).setBold(bold).setAlignment(align).setWordWrap();
}

} // namespace kv::statereports
