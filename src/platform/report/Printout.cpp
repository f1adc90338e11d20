/*
 * Gives print forms their common preview step and the helpers that put captions and values on a
 * band. Preview() hands the form's report to ShowPreview(), which calls the replacement function
 * if one is set and opens the real window otherwise; it then tells the user about missing data and
 * runs the after-preview hook.
 */
#include "platform/report/Printout.h"

#include "platform/prompts/Prompts.h"
#include "platform/report/Fonts.h"

namespace kv::report {

namespace {

PreviewFunction& previewFunction()
{
    static PreviewFunction function;
    return function;
}

} // namespace

void SetPreviewFunction(PreviewFunction function)
{
    previewFunction() = std::move(function);
}

PreviewResult ShowPreview(Printable& printout)
{
    if (previewFunction())
        return previewFunction()(printout);
    return preview(printout);
}

PreviewResult Printout::Preview()
{
    const PreviewResult result = ShowPreview(m_rep);
    if (result == PreviewResult::NoData)
        kv::prompts().message(noDataText(), kv::Prompts::Icon::Warning);
    // Runs for every result, also NoData, Cancelled and AlreadyOpen, so an override must check
    // which one it got.
    afterPreview(result);
    return result;
}

Label& AddCaption(Band& band, const QString& text, const QRectF& rect, double points)
{
    return band.addText(text, rect).setFontSize(points);
}

Label& AddValue(Band& band, const QString& field, const QRectF& rect, double points)
{
    return band.addField(field, rect).setFontSize(points).setBold().setName(field.toUpper());
}

Label& AddValue(Band& band, const QString& name, Expr expr, const QRectF& rect, double points)
{
    return band.addExpr(std::move(expr), rect).setFontSize(points).setBold().setName(name);
}

double AddPair(Band& band, double x, double y, const QString& caption, const QString& name, Expr value,
               double valueWidth, double points)
{
    FontSpec font;
    font.pointSize = points;
    const double height = fontMetrics(font).lineHeight + 0.5;
    // Measured in the same plain font the caption gets. A 20 mm caption at x = 10 takes 21.5 mm,
    // so a 30 mm value starts at 31.5 and 61.5 is returned.
    const double captionWidth = textWidth(caption, font) + 1.5;
    AddCaption(band, caption, {x, y, captionWidth, height}, points);
    AddValue(band, name, std::move(value), {x + captionWidth, y, valueWidth, height}, points);
    return x + captionWidth + valueWidth;
}

QList<Label*> AddColumnCaptions(Band& band, const QList<Column>& columns, double height, double points)
{
    QList<Label*> captions;
    for (const Column& c : columns)
        captions << &band.addText(c.text, {c.left, 0.5, c.width, height - 1}).setFontSize(points).setBold().setWordWrap();
    if (!columns.isEmpty()) {
        // Both rules end at the last column's right edge, so the columns must be listed from left
        // to right.
        const double right = columns.last().left + columns.last().width;
        band.addHLine(0, 0, right);
        band.addHLine(height, 0, right);
    }
    return captions;
}

int IntOf(const Context& c, const QString& field)
{
    // Text that is no number also gives 0.
    return c.value(field).toInt();
}

double DoubleOf(const Context& c, const QString& field)
{
    return c.value(field).toDouble();
}

} // namespace kv::report
