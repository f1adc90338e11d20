#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace kv::report {

// Millimetres from a design given in screen units of 96 per inch.
inline double px(double units96) { return units96 * 25.4 / 96.0; }

// A font as a print form asks for it. The old Windows names (Arial, Times New
// Roman, Courier New) are mapped to their metric twins.
struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontSpec&) const = default;
};

QString mapFamily(const QString& family);

// Text is measured and drawn in one fixed space of 720 units per inch, so a
// page measures the same on the screen, in a PDF and on a printer.
constexpr double kLayoutDpi = 720.0;
inline double mmToLayout(double mm) { return mm * kLayoutDpi / 25.4; }
inline double layoutToMm(double units) { return units * 25.4 / kLayoutDpi; }

// A pixel-sized font in the layout space.
QFont layoutFont(const FontSpec& spec);

struct FontMetricsMm {
    double lineHeight = 0; // distance between two lines
    double ascent = 0;
};
FontMetricsMm fontMetrics(const FontSpec& spec);
double textWidth(const QString& text, const FontSpec& spec);

// Breaks text into lines no wider than widthMm. Without word wrap only the
// explicit line breaks split it, and each line is cut where it would run
// past the width, so a long value never covers the next column. An empty
// text gives one empty line.
QStringList wrapLines(const QString& text, const FontSpec& spec, double widthMm, bool wordWrap);

// A text shown whole in a box widthMm wide, never cut: its lines (the
// explicit line breaks) at the spec's size when they fit; otherwise at the
// largest size, in steps of a tenth of a point and not below
// smallestPoints, at which each of them fits; and when even that is too
// wide, wrapped at word boundaries at the smallest size (a word longer than
// the width, and only such a word, is broken).
struct FittedText {
    FontSpec font;
    QStringList lines;
};
FittedText fitText(const QString& text, const FontSpec& spec, double widthMm, double smallestPoints);

} // namespace kv::report
