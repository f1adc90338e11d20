#pragma once

#include "platform/report/Printable.h"

#include <QWidget>

class QLabel;
class QScrollArea;

namespace kv::report {

class PageView;

// The file name "Save" offers for a report's title: letters of any alphabet
// (ā, ī, ž …), digits, blanks, "." and "-" stay, anything else becomes "_";
// "Atskaite" when nothing is left.
QString SuggestedReportFileName(const QString& title);

// The print preview: one page at a time, zoom, paging, print and save.
// A plain window, so the rest of the program stays usable while it is open.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    PreviewWindow(Printable& report, Document document, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    Printable& report() const { return m_report; }
    const Document& document() const { return m_document; }
    int currentPage() const { return m_page; }
    int pageCount() const { return m_document.pageCount(); }
    double zoom() const { return m_zoom; }
    QString pageText() const;

public Q_SLOTS:
    void showPage(int index);
    void firstPage() { showPage(0); }
    void previousPage() { showPage(m_page - 1); }
    void nextPage() { showPage(m_page + 1); }
    void lastPage() { showPage(pageCount() - 1); }
    void setZoom(double zoom);
    void zoomIn() { setZoom(m_zoom * 1.25); }
    void zoomOut() { setZoom(m_zoom / 1.25); }
    void fitWidth();
    void fitPage();
    // The system print dialog, then a fresh layout for the printer.
    void print();
    // Asks for a file name and saves as PDF, text, RTF or workbook.
    void save();
    bool saveTo(const QString& path);

private:
    void buildToolBar();
    void refresh();

    Printable& m_report;
    Document m_document;
    int m_page = 0;
    double m_zoom = 1.0;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
};

} // namespace kv::report
