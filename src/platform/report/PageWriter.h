#pragma once

#include "platform/report/BandLayout.h"
#include "platform/report/Report.h"

namespace kv::report {

// Places laid-out bands one below another on the pages of a document.
class PageWriter {
public:
    PageWriter(const PageSetup& setup, Document& document);

    // Room kept free at the bottom of every page for the page footer.
    void setFooterReserve(double mm) { m_footerReserve = mm; }
    void newPage();
    int pageNumber() const { return m_pageNumber; }
    // Free height above the page footer.
    double remaining() const;
    // Whether anything other than page furniture stands on the page yet.
    bool hasBody() const { return m_hasBody; }
    void place(LaidBand band, bool body);
    // The page footer: at the bottom of the printable area.
    void placeAtBottom(LaidBand band);

private:
    void append(LaidBand& band);

    PageSetup m_setup;
    Document& m_document;
    int m_pageNumber = 0;
    double m_y = 0;
    double m_footerReserve = 0;
    bool m_hasBody = false;
};

} // namespace kv::report
