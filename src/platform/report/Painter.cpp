/*
 * Draws laid-out pages, whose items are placed in millimetres, on a painter, a PDF or a printer.
 * paintPage() converts the items to layout units and leaves the device scale to its caller.
 * renderDocument() sets sheet and scale for each page of a paged device and calls paintPage();
 * writePdf() and printDocument() prepare their device and go through it.
 */
#include "platform/report/Painter.h"

#include "platform/report/Export.h"
#include "platform/settings/WriteRefusal.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace kv::report {

namespace {

QRectF toLayout(const QRectF& r)
{
    return QRectF(mmToLayout(r.left()), mmToLayout(r.top()), mmToLayout(r.width()), mmToLayout(r.height()));
}

QPointF toLayout(const QPointF& p)
{
    return QPointF(mmToLayout(p.x()), mmToLayout(p.y()));
}

QPen penOf(double widthMm)
{
    // A square cap runs half the pen width past each end, so lines that meet at a corner leave no
    // notch.
    QPen pen(Qt::black);
    pen.setWidthF(mmToLayout(widthMm));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void paintText(QPainter& painter, const TextItem& item)
{
    if (item.lines.isEmpty())
        return;
    painter.setFont(layoutFont(item.font));
    const FontMetricsMm m = fontMetrics(item.font);
    const QRectF r = textBlock(item);
    const double top = r.top();
    for (int i = 0; i < item.lines.size(); ++i) {
        const QString& line = item.lines.at(i);
        const double width = textWidth(line, item.font);
        double x = r.left();
        if (item.alignment & Qt::AlignRight)
            x = r.right() - width;
        else if (item.alignment & Qt::AlignHCenter)
            x = r.left() + (r.width() - width) / 2;
        // drawText takes the baseline, not the top of the line, hence the ascent: with a line
        // height of 5 and an ascent of 4, the second line goes to top + 1 * 5 + 4 = top + 9 mm.
        painter.drawText(toLayout(QPointF(x, top + i * m.lineHeight + m.ascent)), line);
    }
}

QPageLayout layoutOf(const Page& page)
{
    // QPageSize is given upright and QPageLayout turns it: a 297 x 210 landscape page goes in as
    // 210 x 297. Without the swap it would be turned twice.
    const QSizeF portrait = page.orientation == QPageLayout::Landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), page.orientation, QMarginsF());
}

} // namespace

void paintPage(QPainter& painter, const Page& page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Rectangles go first, or their fills would cover the images, lines and text.
    for (const RectItem& r : page.rects) {
        // A QPen of width 0 still draws a one-pixel line, so a rectangle without a border needs
        // NoPen.
        painter.setPen(r.width > 0 ? penOf(r.width) : QPen(Qt::NoPen));
        painter.setBrush(r.fill.isValid() ? QBrush(r.fill) : QBrush(Qt::NoBrush));
        painter.drawRect(toLayout(r.rect));
    }
    painter.setBrush(Qt::NoBrush);
    for (const ImageItem& i : page.images)
        painter.drawImage(toLayout(i.rect), i.image);
    for (const LineItem& l : page.lines) {
        painter.setPen(penOf(l.width));
        painter.drawLine(toLayout(l.from), toLayout(l.to));
    }
    painter.setPen(Qt::black);
    for (const TextItem& t : page.texts)
        paintText(painter, t);
    painter.restore();
}

bool renderDocument(const Document& document, QPagedPaintDevice& device, QString* error)
{
    if (document.pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("Atskaitē nav nevienas lapas");
        return false;
    }
    device.setPageLayout(layoutOf(document.pages.first()));
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("Neizdevās sākt zīmēšanu");
        return false;
    }
    for (int i = 0; i < document.pages.size(); ++i) {
        const Page& page = document.pages.at(i);
        if (i > 0) {
            // The layout has to be set before newPage(), which starts the sheet with it.
            device.setPageLayout(layoutOf(page));
            device.newPage();
        }
        // Without save and restore each page's scale would multiply with the one before.
        painter.save();
        const double scale = device.logicalDpiX() / kLayoutDpi;
        painter.scale(scale, device.logicalDpiY() / kLayoutDpi);
        paintPage(painter, page);
        painter.restore();
    }
    return painter.end();
}

bool writePdf(const Document& document, const QString& path, QString* error)
{
    // drawn in memory first: the file is written only whole, owner-only
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The writer ends with this block, before the buffer is read.
        QPdfWriter writer(&pdf);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Kolvara"));
        writer.setResolution(1200);
        if (!renderDocument(document, writer, error))
            return false;
    }
    if (pdf.data().isEmpty()) {
        if (error)
            *error = kv::settings::notWrittenText(path, 0);
        return false;
    }
    return writeExportFile(path, pdf.data(), error);
}

bool printDocument(const Document& document, QPrinter& printer, QString* error)
{
    // Puts the origin at the paper's corner instead of the printable area's, as paintPage()
    // requires.
    printer.setFullPage(true);
    printer.setDocName(document.title);
    return renderDocument(document, printer, error);
}

} // namespace kv::report
