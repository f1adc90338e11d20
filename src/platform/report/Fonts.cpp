/*
 * Measures and breaks text for the layout, working in layout units inside and in millimetres at
 * its public functions. A font spec becomes a pixel-sized font whose metrics are cached; widths
 * from those metrics drive the clipping and the search for a smaller size, while word wrap goes
 * through QTextLayout with the same font. The measuring, wrapping and fitting functions thus rest
 * on one font construction, and a change there shifts all their results.
 */
#include "platform/report/Fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace kv::report {

// The comparison ignores case and outer spaces, and an empty family falls to the sans face. A
// family not listed here is returned as it was given.
QString mapFamily(const QString& family)
{
    const QString f = family.trimmed().toLower();
    if (f.isEmpty() || f == u"arial" || f == u"ms sans serif" || f == u"helvetica")
        return QStringLiteral("Liberation Sans");
    if (f == u"times new roman" || f == u"times")
        return QStringLiteral("Liberation Serif");
    if (f == u"courier new" || f == u"courier")
        return QStringLiteral("Liberation Mono");
    return family;
}

QFont layoutFont(const FontSpec& spec)
{
    QFont font(mapFamily(spec.family));
    // At 720 units per inch a point is 10 pixels, so 10 pt gives 100 and a tenth of a point is
    // exactly one pixel. The size is kept at 1 or more because Qt refuses a pixel size of zero.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.pointSize * kLayoutDpi / 72.0))));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    // Kerning and hinting would make advances depend on letter pairs or on the device's pixel
    // grid; without them widths scale evenly with the size.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::ForceOutline);
    return font;
}

namespace {

// Holds each FontSpec field, with the family already mapped, so "Arial" and "Helvetica" share one
// cache entry. A field added to FontSpec that changes the font must be added here too, or two
// different fonts would share metrics.
QString key(const FontSpec& s)
{
    return QStringLiteral("%1|%2|%3%4%5").arg(mapFamily(s.family)).arg(s.pointSize).arg(s.bold).arg(s.italic).arg(s.underline);
}

// The reference points into the cache, and a later insertion may move the entries: use it before
// asking for another font's metrics.
const QFontMetricsF& metricsOf(const FontSpec& spec)
{
    static QHash<QString, QFontMetricsF> cache;
    const QString k = key(spec);
    auto it = cache.find(k);
    if (it == cache.end())
        it = cache.insert(k, QFontMetricsF(layoutFont(spec)));
    return *it;
}

void wrapParagraph(const QString& paragraph, const QFont& font, double width, QStringList& out)
{
    // A blank paragraph still yields one empty line, so blank lines in the text keep their height.
    if (paragraph.isEmpty()) {
        out << QString();
        return;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    // Breaks at word boundaries first and inside a word only when the word alone is wider than the
    // line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString piece = paragraph.mid(line.textStart(), line.textLength());
        // The spaces at a break belong to the line before it; left in, they would count in its
        // width and shift text aligned right or centred.
        while (piece.endsWith(u' '))
            piece.chop(1);
        out << piece;
    }
    layout.endLayout();
}

// The longest start of the line that fits the width (in layout units).
QString clipToWidth(const QString& line, const QFontMetricsF& metrics, double width)
{
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    // Binary search: the first fits characters always fit and the first tooLong never do. With 8
    // characters of which 5 fit, the pair goes 0/8, 4/8, 4/6, 5/6 and stops at 5.
    qsizetype fits = 0, tooLong = line.size();
    while (tooLong - fits > 1) {
        const qsizetype mid = (fits + tooLong) / 2;
        if (metrics.horizontalAdvance(line.left(mid)) <= width)
            fits = mid;
        else
            tooLong = mid;
    }
    // never split a surrogate pair
    if (fits > 0 && line.at(fits - 1).isHighSurrogate())
        --fits;
    return line.left(fits);
}

double widestLine(const QStringList& lines, const FontSpec& spec)
{
    double widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, textWidth(line, spec));
    return widest;
}

} // namespace

FontMetricsMm fontMetrics(const FontSpec& spec)
{
    const QFontMetricsF& m = metricsOf(spec);
    return {layoutToMm(m.lineSpacing()), layoutToMm(m.ascent())};
}

double textWidth(const QString& text, const FontSpec& spec)
{
    return layoutToMm(metricsOf(spec).horizontalAdvance(text));
}

QStringList wrapLines(const QString& text, const FontSpec& spec, double widthMm, bool wordWrap)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    const QStringList paragraphs = plain.split(u'\n');
    // A hair of slack so a text measured to fit exactly is not broken.
    const double width = mmToLayout(std::max(widthMm, 0.1)) + 0.5;
    if (!wordWrap) {
        QStringList lines;
        for (const QString& p : paragraphs)
            lines << clipToWidth(p, metricsOf(spec), width);
        return lines;
    }
    QStringList lines;
    const QFont font = layoutFont(spec);
    for (const QString& p : paragraphs)
        wrapParagraph(p, font, width, lines);
    return lines;
}

// First tries the spec's own size, then searches smaller sizes, and wraps only if the smallest is
// still too wide. The font returned is the one the lines were measured with, so callers must draw
// with it and not with the spec.
FittedText fitText(const QString& text, const FontSpec& spec, double widthMm, double smallestPoints)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    FittedText out{spec, plain.split(u'\n')};
    const double width = std::max(widthMm, 0.1);
    const double widest = widestLine(out.lines, spec);
    if (widest <= width)
        return out;
    // in tenths of a point: the largest below the spec's size at which every
    // line fits, searched from where widths growing with the size put it
    const int largest = static_cast<int>(std::ceil(spec.pointSize * 10 - 1e-6)) - 1;
    // A smallest size above the spec's own is lowered to largest, which keeps the bounds of the
    // clamp below in order.
    const int smallest = std::min(largest, static_cast<int>(std::round(std::max(smallestPoints, 1.0) * 10)));
    // Also sets out.font to the size it tries, so the last call decides which font is returned.
    const auto fits = [&](int tenths) {
        out.font.pointSize = tenths / 10.0;
        return widestLine(out.lines, out.font) <= width;
    };
    // Width grows nearly in proportion to size: a 10 pt text 50 mm wide in a 40 mm box starts at
    // 80 tenths, 8 pt. The loops then correct the guess by a tenth at a time, up first and then
    // down.
    int size = std::clamp(static_cast<int>(std::floor(spec.pointSize * 10 * width / widest)), smallest, largest);
    while (size < largest && fits(size + 1))
        ++size;
    while (size > smallest && !fits(size))
        --size;
    // Not a mere repeat: the loop above skips its test at the smallest size, and this call sets
    // out.font to the final size either way.
    if (fits(size))
        return out;
    // wrapLines leaves a hair of slack; none here, so no line runs past the box
    out.lines = wrapLines(plain, out.font, width - layoutToMm(0.5), true);
    return out;
}

} // namespace kv::report
