/*
 * Fills bands with elements and child bands and hands back references, so that settings can be
 * chained onto what was just added. The band holds its content through unique_ptr, so a reference
 * stays valid while the band lives, however much is added after it. Groups and sub-details make
 * their optional bands when first asked for them, through bandSlot().
 */
#include "platform/report/Band.h"

namespace kv::report {

template <class T, class... A> T& Band::add(A&&... args)
{
    auto element = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *element;
    m_elements.push_back(std::move(element));
    return ref;
}

Label& Band::addText(const QString& text, const QRectF& rect)
{
    return add<Label>(rect).setText(text);
}

Label& Band::addField(const QString& fieldName, const QRectF& rect)
{
    return add<Label>(rect).setExpr(field(fieldName));
}

Label& Band::addExpr(Expr expr, const QRectF& rect)
{
    return add<Label>(rect).setExpr(std::move(expr));
}

Label& Band::addPageNumber(const QRectF& rect, const QString& pageTemplate)
{
    return add<Label>(rect).setPageTemplate(pageTemplate);
}

Label& Band::addPrintTime(const QRectF& rect, const QString& prefix, const QString& format)
{
    // Prefix and format are captured by value, since the expression runs later, when the band is
    // laid out.
    return add<Label>(rect).setExpr([prefix, format](const Context& c) -> QVariant {
        return prefix + c.printTime().toString(format);
    });
}

Shape& Band::addLine(const QPointF& from, const QPointF& to, double width)
{
    // The rect may get a negative width or height; its corners still give back from and to, so a
    // rising line stays rising.
    return add<Shape>(Element::Kind::Line, QRectF(from, to)).setWidth(width);
}

Shape& Band::addHLine(double y, double x1, double x2, double width)
{
    return addLine(QPointF(x1, y), QPointF(x2, y), width);
}

Shape& Band::addRect(const QRectF& rect, double width)
{
    return add<Shape>(Element::Kind::Rect, rect).setWidth(width);
}

Picture& Band::addImage(const QRectF& rect, Expr source)
{
    return add<Picture>(rect).setSource(std::move(source));
}

Picture& Band::addImage(const QRectF& rect, const QImage& image)
{
    return add<Picture>(rect).setImage(image);
}

Band& Band::addChild(double height)
{
    m_children.push_back(std::make_unique<Band>(height));
    return *m_children.back();
}

Label* Band::label(const QString& name) const
{
    for (const auto& e : m_elements)
        if (e->kind() == Element::Kind::Label && e->name() == name)
            return static_cast<Label*>(e.get());
    return nullptr;
}

// Asking is enough to create the band: after header(), headerBand() is no longer null, even if
// nothing was put into it.
Band& bandSlot(std::unique_ptr<Band>& slot)
{
    if (!slot)
        slot = std::make_unique<Band>();
    return *slot;
}

Band& Group::header() { return bandSlot(m_header); }
Band& Group::footer() { return bandSlot(m_footer); }

void SubDetail::setRows(const kv::db::RowSet& rows)
{
    // Goes through setSource(), which also drops a rows provider set earlier.
    setSource(rowsFrom(rows));
}

Band& SubDetail::header() { return bandSlot(m_header); }
Band& SubDetail::detail() { return bandSlot(m_detail); }
Band& SubDetail::footer() { return bandSlot(m_footer); }

} // namespace kv::report
