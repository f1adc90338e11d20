/*
 * Puts finished bands onto the pages of a document it only refers to, which must outlive it. A new
 * page resets the vertical position to the top margin, and each placed band moves it down. Call
 * newPage before placing anything, since bands go onto the document's last page.
 */
#include "platform/report/PageWriter.h"

namespace kv::report {

PageWriter::PageWriter(const PageSetup& setup, Document& document) : m_setup(setup), m_document(document) {}

void PageWriter::newPage()
{
    Page page;
    page.size = m_setup.paperSize();
    page.orientation = m_setup.orientation;
    m_document.pages.append(page);
    ++m_pageNumber;
    m_y = m_setup.margins.top();
    m_hasBody = false;
}

// Millimetres left above the footer's reserve. Nothing here breaks the page, so the caller must
// compare a band's height with this before placing it.
double PageWriter::remaining() const
{
    return m_setup.paperSize().height() - m_setup.margins.bottom() - m_footerReserve - m_y;
}

// Bands are laid out from their own corner; the shift moves this call's copy to paper coordinates.
void PageWriter::place(LaidBand band, bool body)
{
    band.translate(QPointF(m_setup.margins.left(), m_y));
    append(band);
    m_y += band.height;
    if (body)
        m_hasBody = true;
}

// Leaves m_y alone; room for such a band is kept only by m_footerReserve.
void PageWriter::placeAtBottom(LaidBand band)
{
    const double top = m_setup.paperSize().height() - m_setup.margins.bottom() - band.height;
    band.translate(QPointF(m_setup.margins.left(), top));
    append(band);
}

void PageWriter::append(LaidBand& band)
{
    Page& page = m_document.pages.last();
    page.texts += band.texts;
    page.lines += band.lines;
    page.rects += band.rects;
    page.images += band.images;
}

} // namespace kv::report
