#pragma once

#include "platform/report/Expressions.h"
#include "platform/report/PageModel.h"

#include <QColor>
#include <QImage>
#include <QRectF>

namespace kv::report {

// Something placed on a band; geometry in millimetres from the band's top
// left corner (the left page margin).
class Element {
public:
    enum class Kind { Label, Line, Rect, Image };
    virtual ~Element() = default;
    Kind kind() const { return m_kind; }
    const QRectF& rect() const { return m_rect; }
    const QString& name() const { return m_name; }
    bool visible() const { return m_visible; }

protected:
    Element(Kind kind, const QRectF& rect) : m_kind(kind), m_rect(rect) {}
    Kind m_kind;
    QRectF m_rect;
    QString m_name;
    bool m_visible = true;
};

// A text: fixed, or the value of an expression, formatted.
class Label : public Element {
public:
    explicit Label(const QRectF& rect) : Element(Kind::Label, rect) {}

    Label& setText(const QString& text);
    Label& setExpr(Expr expr);
    // A page-number text: "%1" the page, "%2" the page count.
    Label& setPageTemplate(const QString& pageTemplate);
    Label& setFormat(const QString& format) { m_format = format; return *this; }
    Label& setFont(const FontSpec& font) { m_font = font; return *this; }
    Label& setFontFamily(const QString& family) { m_font.family = family; return *this; }
    Label& setFontSize(double points) { m_font.pointSize = points; return *this; }
    Label& setBold(bool on = true) { m_font.bold = on; return *this; }
    Label& setItalic(bool on = true) { m_font.italic = on; return *this; }
    Label& setUnderline(bool on = true) { m_font.underline = on; return *this; }
    Label& setAlignment(Qt::Alignment alignment) { m_alignment = alignment; return *this; }
    Label& setWordWrap(bool on = true) { m_wordWrap = on; return *this; }
    // Grows downwards to show all of its text (wrapping it); what lies below
    // it on the band moves down with it.
    Label& setAutoStretch(bool on = true) { m_autoStretch = on; return *this; }
    // Shows its whole text, never cut (for a value whose column must hold
    // the longest the field can have): too wide for its box, the font
    // shrinks, not below smallestPoints, until every line fits; what is still
    // too wide then is wrapped at word boundaries and the label grows
    // downwards as a stretching one does. 0 turns it off.
    Label& setShrinkToFit(double smallestPoints = 6) { m_shrinkTo = smallestPoints; return *this; }
    // Its value is a text of several lines (an order's wording, a memo)
    // whose line breaks print as new lines. Any other value prints as one
    // line: a control character in it (a tab, a vertical tab, a line feed
    // pasted into a name) becomes a blank. A fixed text prints as written.
    Label& setMultiLine(bool on = true) { m_multiLine = on; return *this; }
    Label& setFrame(int sides, double width = 0.2) { m_frame = {sides, width}; return *this; }
    // An inner margin left and right (mm): the text is broken and aligned
    // inside the label less this on each side, clear of its frame. With word
    // wrap the margin narrows where it alone would break a word in two.
    Label& setPadding(double mm) { m_padding = mm; return *this; }
    Label& setName(const QString& name) { m_name = name; return *this; }
    Label& setVisible(bool on) { m_visible = on; return *this; }
    Label& setRect(const QRectF& rect) { m_rect = rect; return *this; }

    const QString& text() const { return m_text; }
    const Expr& expr() const { return m_expr; }
    const QString& pageTemplate() const { return m_pageTemplate; }
    const QString& format() const { return m_format; }
    const FontSpec& font() const { return m_font; }
    Qt::Alignment alignment() const { return m_alignment; }
    bool wordWrap() const { return m_wordWrap || m_autoStretch; }
    bool autoStretch() const { return m_autoStretch; }
    double shrinkTo() const { return m_shrinkTo; }
    bool multiLine() const { return m_multiLine; }
    const Frame& frame() const { return m_frame; }
    double padding() const { return m_padding; }

private:
    QString m_text;
    Expr m_expr;
    QString m_pageTemplate;
    QString m_format;
    FontSpec m_font;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    bool m_wordWrap = false;
    bool m_autoStretch = false;
    double m_shrinkTo = 0;
    bool m_multiLine = false;
    Frame m_frame;
    double m_padding = 0;
};

// A line (from the rect's top left to its bottom right) or a rectangle.
class Shape : public Element {
public:
    Shape(Kind kind, const QRectF& rect) : Element(kind, rect) {}
    Shape& setWidth(double mm) { m_width = mm; return *this; }
    Shape& setFill(const QColor& color) { m_fill = color; return *this; }
    // Keeps its bottom at the band's bottom when the band grows.
    Shape& setStretchWithBand(bool on = true) { m_stretch = on; return *this; }
    Shape& setVisible(bool on) { m_visible = on; return *this; }
    Shape& setName(const QString& name) { m_name = name; return *this; }
    Shape& setRect(const QRectF& rect) { m_rect = rect; return *this; }

    double width() const { return m_width; }
    const QColor& fill() const { return m_fill; }
    bool stretchWithBand() const { return m_stretch; }

private:
    double m_width = 0.2;
    QColor m_fill;
    bool m_stretch = false;
};

// A picture: a fixed image or an expression giving a QImage, image bytes
// (a photo blob) or a file path.
class Picture : public Element {
public:
    explicit Picture(const QRectF& rect) : Element(Kind::Image, rect) {}
    Picture& setImage(const QImage& image) { m_image = image; m_source = nullptr; return *this; }
    Picture& setSource(Expr source) { m_source = std::move(source); return *this; }
    // Scaled into its box keeping its proportions (otherwise stretched to fill it).
    Picture& setKeepAspect(bool on = true) { m_keepAspect = on; return *this; }
    Picture& setVisible(bool on) { m_visible = on; return *this; }
    Picture& setName(const QString& name) { m_name = name; return *this; }
    Picture& setRect(const QRectF& rect) { m_rect = rect; return *this; }

    QImage image(const Context& context) const;
    bool keepAspect() const { return m_keepAspect; }

private:
    QImage m_image;
    Expr m_source;
    bool m_keepAspect = true;
};

} // namespace kv::report
