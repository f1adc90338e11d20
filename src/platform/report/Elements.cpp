/*
 * Switches a label between its kinds of content, the last setter called winning, and gets a
 * picture's image when it is printed.
 */
#include "platform/report/Elements.h"

namespace kv::report {

Label& Label::setText(const QString& text)
{
    m_text = text;
    m_expr = nullptr;
    m_pageTemplate.clear();
    return *this;
}

Label& Label::setExpr(Expr expr)
{
    // The fixed text may stay, as evaluateLabel() reads it only when there is neither template nor
    // expression.
    m_expr = std::move(expr);
    m_pageTemplate.clear();
    return *this;
}

Label& Label::setPageTemplate(const QString& pageTemplate)
{
    m_pageTemplate = pageTemplate;
    m_expr = nullptr;
    return *this;
}

QImage Picture::image(const Context& context) const
{
    if (!m_source)
        return m_image;
    const QVariant v = m_source(context);
    switch (v.typeId()) {
    case QMetaType::QImage:
        return v.value<QImage>();
    case QMetaType::QByteArray:
        return QImage::fromData(v.toByteArray());
    case QMetaType::QString:
        return v.toString().isEmpty() ? QImage() : QImage(v.toString());
    default:
        // A null image, which layoutBand() leaves out.
        return {};
    }
}

} // namespace kv::report
