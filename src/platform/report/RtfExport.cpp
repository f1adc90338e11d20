/*
 * Writes laid-out pages as RTF in which everything stands at absolute page coordinates.
 * documentToRtf opens a section per page and puts the shapes first, then pictures, then texts; the
 * helpers each return a finished fragment. Lengths come in as millimetres and pass through
 * twips(), and text passes through escape(), so the fragments can simply be joined.
 */
#include "platform/report/RtfExport.h"

#include "platform/report/Export.h"

#include <QBuffer>
#include <cmath>

namespace kv::report {

namespace {

// A twip is 1/1440 inch: 210 mm gives 11905.5 and is rounded to 11906.
long twips(double mm)
{
    return std::lround(mm * 1440.0 / 25.4);
}

QByteArray escape(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == u'\n') {
            // The blank ends the control word; without it, letters that follow would be read as
            // part of its name.
            out += "\\line ";
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
        }
    }
    return out;
}

// The numbers must match the \fonttbl entries in documentToRtf; an unknown family falls back to
// entry 0, the sans font.
int fontIndex(const QString& family)
{
    if (family == u"Liberation Serif")
        return 1;
    if (family == u"Liberation Mono")
        return 2;
    return 0;
}

// Position is measured from the page edges. Padding can use up the whole width of a text, so the
// width is kept at one twip or more.
QByteArray frame(double x, double y, double w, double h)
{
    return "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(twips(x)) + "\\posy" + QByteArray::number(twips(y))
        + "\\absw" + QByteArray::number(std::max(1L, twips(w))) + "\\absh" + QByteArray::number(twips(h));
}

QByteArray text(const TextItem& t)
{
    QByteArray out = "{" + frame(t.rect.left() + t.padding, t.rect.top(), t.rect.width() - 2 * t.padding, t.rect.height());
    out += (t.alignment & Qt::AlignRight) ? "\\qr" : (t.alignment & Qt::AlignHCenter) ? "\\qc" : "\\ql";
    out += "\\f" + QByteArray::number(fontIndex(t.font.family));
    // \fs counts half points, so 10.5 pt is written as 21.
    out += "\\fs" + QByteArray::number(std::lround(t.font.pointSize * 2));
    if (t.font.bold)
        out += "\\b";
    if (t.font.italic)
        out += "\\i";
    if (t.font.underline)
        out += "\\ul";
    return out + ' ' + escape(t.lines.join(u'\n')) + "\\par}\n";
}

// kind is the shape's control word and may carry more with it, as line() does with its points. The
// box is normalized so that the sizes do not come out negative.
QByteArray drawing(const QByteArray& kind, const QRectF& r, double width)
{
    const QRectF n = r.normalized();
    return "{\\*\\do\\dobxpage\\dobypage\\" + kind + "\\dpx" + QByteArray::number(twips(n.left())) + "\\dpy"
        + QByteArray::number(twips(n.top())) + "\\dpxsize" + QByteArray::number(twips(n.width())) + "\\dpysize"
        + QByteArray::number(twips(n.height())) + "\\dplinew" + QByteArray::number(twips(width))
        + "\\dplinecor0\\dplinecog0\\dplinecob0}";
}

QByteArray line(const LineItem& l)
{
    // The two end points, relative to the line's box.
    const QRectF box = QRectF(l.from, l.to).normalized();
    // Relative points keep the slant: a line from (10, 50) to (60, 20) has its box at (10, 20) and
    // runs from (0, 30) to (50, 0), all in mm before conversion.
    const QByteArray points = "dpline\\dpptx" + QByteArray::number(twips(l.from.x() - box.left())) + "\\dppty"
        + QByteArray::number(twips(l.from.y() - box.top())) + "\\dpptx" + QByteArray::number(twips(l.to.x() - box.left()))
        + "\\dppty" + QByteArray::number(twips(l.to.y() - box.top()));
    return drawing(points, box, l.width);
}

QByteArray picture(const ImageItem& i)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    i.image.save(&buffer, "PNG");
    // \picw and \pich give pixels, the goal values the printed size in twips. The line break
    // before the data matters: hex digits straight after \pichgoal would be read as part of its
    // number.
    return "{" + frame(i.rect.left(), i.rect.top(), i.rect.width(), i.rect.height()) + "{\\pict\\pngblip\\picw"
        + QByteArray::number(i.image.width()) + "\\pich" + QByteArray::number(i.image.height()) + "\\picwgoal"
        + QByteArray::number(twips(i.rect.width())) + "\\pichgoal" + QByteArray::number(twips(i.rect.height()))
        + "\n" + png.toHex() + "}\\par}\n";
}

} // namespace

QByteArray documentToRtf(const Document& document)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1257\\deff0\\uc1\n"
                     "{\\fonttbl{\\f0\\fswiss\\fcharset186 Liberation Sans;}{\\f1\\froman\\fcharset186 Liberation Serif;}"
                     "{\\f2\\fmodern\\fcharset186 Liberation Mono;}}\n";
    out += "{\\info{\\title " + escape(document.title) + "}}\n";
    for (int p = 0; p < document.pages.size(); ++p) {
        const Page& page = document.pages.at(p);
        // \sect ends the section before it, so it stands only between pages: two pages, one \sect.
        if (p > 0)
            out += "\\sect\n";
        out += "\\sectd\\sbkpage\\pgwsxn" + QByteArray::number(twips(page.size.width())) + "\\pghsxn"
            + QByteArray::number(twips(page.size.height())) + "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0";
        if (page.orientation == QPageLayout::Landscape)
            out += "\\lndscpsxn";
        out += "\n";
        QByteArray shapes;
        for (const LineItem& l : page.lines)
            shapes += line(l);
        for (const RectItem& r : page.rects)
            shapes += drawing("dprect", r.rect, r.width);
        // The page's shapes share one paragraph that holds them, left out when there are none.
        if (!shapes.isEmpty())
            out += "{\\pard\\plain " + shapes + "\\par}\n";
        for (const ImageItem& i : page.images)
            out += picture(i);
        for (const TextItem& t : page.texts)
            out += text(t);
    }
    return out + "}\n";
}

bool writeRtfFile(const Document& document, const QString& path, QString* error)
{
    return writeExportFile(path, documentToRtf(document), error);
}

} // namespace kv::report
