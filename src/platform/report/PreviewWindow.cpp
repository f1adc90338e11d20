/*
 * Shows one page of a laid-out document at a time, and prints or saves that document. Paging goes
 * through showPage() and zooming through setZoom(); both clamp the value and call refresh(), which
 * updates the view and the labels. The view holds a bare pointer into the document's pages, so
 * replacing the document must be followed by a refresh. Saving uses the document on show, while
 * printing lays the report out again and takes the result over.
 */
#include "platform/report/PreviewWindow.h"

#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "platform/report/Export.h"
#include "platform/report/Painter.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace kv::report {

// One page drawn on white paper at the window's zoom.
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent) : QWidget(parent) {}
    // Keeps the pointer without owning the page; null gives a blank A4 sheet. Sizes round up so
    // that no part of a pixel is cut off: at 96 dpi and zoom 1, 210 mm is 793.7 pixels and becomes
    // 794.
    void setPage(const Page* page, double zoom)
    {
        m_page = page;
        m_zoom = zoom;
        const QSizeF mm = page ? page->size : QSizeF(210, 297);
        resize(static_cast<int>(std::ceil(mm.width() * pixelsPerMm())),
               static_cast<int>(std::ceil(mm.height() * pixelsPerMm())));
        update();
    }
    double pixelsPerMm() const { return m_zoom * logicalDpiX() / 25.4; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!m_page)
            return;
        // Pixels per layout unit, the mapping paintPage() needs; at zoom 1 this is the screen's
        // dpi over kLayoutDpi.
        const double scale = pixelsPerMm() * 25.4 / kLayoutDpi;
        painter.scale(scale, scale);
        paintPage(painter, *m_page);
    }

private:
    const Page* m_page = nullptr;
    double m_zoom = 1.0;
};

// The window keeps a reference to the report, which must outlive it because print() lays it out
// again. The order of steps matters: buildToolBar() needs the layout to exist and puts the bar
// above the scroll area by running before that is added; refresh() needs the view and both labels.
PreviewWindow::PreviewWindow(Printable& report, Document document, QWidget* parent)
    : QWidget(parent, Qt::Window), m_report(report), m_document(std::move(document))
{
    setWindowTitle(m_document.title.isEmpty() ? QStringLiteral("Priekšskatījums") : m_document.title);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView(m_scroll);
    m_scroll->setWidget(m_view);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(m_scroll, 1);
    resize(900, 1000);
    refresh();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::buildToolBar()
{
    auto* bar = new QToolBar(this);
    static_cast<QVBoxLayout*>(this->layout())->addWidget(bar);
    // An icon missing from the desktop theme falls back to the style's own; an empty key sequence
    // leaves the action without a shortcut.
    const auto add = [this, bar](const char* theme, QStyle::StandardPixmap fallback, const QString& text,
                                 const QKeySequence& key, auto slot) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(theme), style()->standardIcon(fallback));
        QAction* a = bar->addAction(icon, text, this, slot);
        a->setShortcut(key);
        return a;
    };
    add("go-first", QStyle::SP_MediaSkipBackward, QStringLiteral("Pirmā lapa"), QKeySequence(Qt::CTRL | Qt::Key_Home), &PreviewWindow::firstPage);
    add("go-previous", QStyle::SP_MediaSeekBackward, QStringLiteral("Iepriekšējā lapa"), QKeySequence(Qt::Key_PageUp), &PreviewWindow::previousPage);
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    add("go-next", QStyle::SP_MediaSeekForward, QStringLiteral("Nākamā lapa"), QKeySequence(Qt::Key_PageDown), &PreviewWindow::nextPage);
    add("go-last", QStyle::SP_MediaSkipForward, QStringLiteral("Pēdējā lapa"), QKeySequence(Qt::CTRL | Qt::Key_End), &PreviewWindow::lastPage);
    bar->addSeparator();
    add("zoom-in", QStyle::SP_ArrowUp, QStringLiteral("Tuvināt"), QKeySequence::ZoomIn, &PreviewWindow::zoomIn);
    add("zoom-out", QStyle::SP_ArrowDown, QStringLiteral("Tālināt"), QKeySequence::ZoomOut, &PreviewWindow::zoomOut);
    add("zoom-fit-width", QStyle::SP_TitleBarMaxButton, QStringLiteral("Lapas platumā"), QKeySequence(), &PreviewWindow::fitWidth);
    add("zoom-fit-best", QStyle::SP_TitleBarNormalButton, QStringLiteral("Visa lapa"), QKeySequence(), &PreviewWindow::fitPage);
    m_zoomLabel = new QLabel(bar);
    m_zoomLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_zoomLabel);
    bar->addSeparator();
    add("document-print", QStyle::SP_FileDialogDetailedView, QStringLiteral("Drukāt..."), QKeySequence::Print, &PreviewWindow::print);
    add("document-save-as", QStyle::SP_DialogSaveButton, QStringLiteral("Saglabāt..."), QKeySequence::Save, &PreviewWindow::save);
    bar->addSeparator();
    add("window-close", QStyle::SP_DialogCloseButton, QStringLiteral("Aizvērt"), QKeySequence(Qt::Key_Escape), &PreviewWindow::close);
}

QString PreviewWindow::pageText() const
{
    // m_page counts from 0, the text from 1: index 2 of 5 pages reads "Lappuse 3 no 5", and an
    // empty document "Lappuse 0 no 0".
    return QStringLiteral("Lappuse %1 no %2").arg(pageCount() == 0 ? 0 : m_page + 1).arg(pageCount());
}

void PreviewWindow::refresh()
{
    m_view->setPage(m_page < pageCount() ? &m_document.pages.at(m_page) : nullptr, m_zoom);
    m_pageLabel->setText(pageText());
    m_zoomLabel->setText(QStringLiteral("%1 %").arg(std::lround(m_zoom * 100)));
}

void PreviewWindow::showPage(int index)
{
    // Lets the paging slots step past either end: -1 becomes 0, and index 5 of 5 pages becomes 4.
    // The inner max keeps the upper bound at 0 for an empty document, since clamp is undefined
    // when it lies below the lower one.
    m_page = std::clamp(index, 0, std::max(0, pageCount() - 1));
    refresh();
    m_scroll->verticalScrollBar()->setValue(0);
}

void PreviewWindow::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    refresh();
}

// Measures the scroll area rather than its viewport, whose width changes as the scroll bar comes
// and goes. The zoom is the free width over the page's width at zoom 1: 873 pixels for an A4 page
// of 793.7 at 96 dpi gives 1.1.
void PreviewWindow::fitWidth()
{
    const QSizeF mm = pageCount() ? m_document.pages.at(m_page).size : QSizeF(210, 297);
    // Leave room for the vertical scroll bar that a taller page brings.
    const double width = m_scroll->width() - 2 * m_scroll->frameWidth()
        - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    setZoom(width / (mm.width() * logicalDpiX() / 25.4));
}

void PreviewWindow::fitPage()
{
    const QSizeF mm = pageCount() ? m_document.pages.at(m_page).size : QSizeF(210, 297);
    const QSize room = m_scroll->viewport()->size();
    // The smaller ratio wins so that both sides fit: 800 x 600 pixels at 96 dpi give an upright A4
    // page 1.01 and 0.53, so the zoom is 0.53.
    setZoom(std::min(room.width() / (mm.width() * logicalDpiX() / 25.4),
                     room.height() / (mm.height() * logicalDpiY() / 25.4)));
}

void PreviewWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_document.title);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The printer gets a drawing of its own: counters and hooks run again.
    LayoutResult fresh;
    // A layout that fails, finds no data or is cancelled prints nothing and leaves the document on
    // show as it was.
    try {
        fresh = m_report.layout();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Atskaiti neizdevās sagatavot drukāšanai !!!"), e.serverText(), this);
        return;
    } catch (const std::exception& e) {
        kv::prompts().failure(QStringLiteral("Atskaiti neizdevās sagatavot drukāšanai !!!"), QString::fromUtf8(e.what()), this);
        return;
    }
    if (fresh.status == LayoutResult::Status::NoData)
        kv::prompts().message(QStringLiteral("Nav datu !!!"), kv::Prompts::Icon::Information, {}, this);
    if (!fresh.ok())
        return;
    m_document = std::move(fresh.document);
    // Points the view at the new pages, as the old ones are gone, and pulls the index back if
    // there are now fewer.
    showPage(m_page);
    Document toPrint = m_document;
    // fromPage() is 0 when no range was chosen. Pages 2 to 4 of 10 become index 1, length 3. A
    // range wholly past the end of the fresh layout gives length 0, and printDocument() then fails
    // for want of pages.
    if (printer.fromPage() > 0) {
        const int from = printer.fromPage() - 1;
        const int to = std::min(printer.toPage(), pageCount());
        toPrint.pages = m_document.pages.mid(from, std::max(0, to - from));
    }
    QString error;
    if (!printDocument(toPrint, printer, &error))
        kv::prompts().failure(QStringLiteral("Atskaiti neizdevās izdrukāt !!!"), error, this);
}

QString SuggestedReportFileName(const QString& title)
{
    // \w must know Latvian letters too, or "Studentu līgumi" turns into "Studentu l_gumi"
    static const QRegularExpression unsafe(QStringLiteral("[^\\w\\s.-]"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString name = title;
    name.replace(unsafe, QStringLiteral("_"));
    // Tabs and line breaks pass the pattern as blanks, so they are turned into single spaces here.
    // A title "Rēķins 5/7" ends up as "Rēķins 5_7".
    name = name.simplified();
    return name.isEmpty() ? QStringLiteral("Atskaite") : name;
}

void PreviewWindow::save()
{
    const QString path = kv::prompts().saveFile(
        QStringLiteral("Saglabāt atskaiti"), SuggestedReportFileName(m_document.title) + QStringLiteral(".pdf"),
        QStringLiteral("PDF faili (*.pdf);;Teksta faili (*.txt);;RTF faili (*.rtf);;Excel faili (*.xlsx)"), this);
    if (!path.isEmpty())
        saveTo(path);
}

bool PreviewWindow::saveTo(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool known = suffix == u"pdf" || suffix == u"txt" || suffix == u"rtf" || suffix == u"xlsx";
    // An unknown ending is kept and .pdf added: "Saraksts 1.2" has the suffix "2" and becomes
    // "Saraksts 1.2.pdf", while "A.PDF" stays as it is.
    const QString target = known ? path : path + QStringLiteral(".pdf");
    QString error;
    if (saveDocument(m_document, target, &error))
        return true;
    // A write the system refused names its file and says why: that is the
    // box. Anything else (a work file refused, a page that could not be
    // drawn) is said under the file the report was to be saved in.
    const QString heading = QStringLiteral("Atskaiti neizdevās saglabāt failā %1 !!!").arg(target);
    kv::prompts().failure(error.contains(target) ? error : error.isEmpty() ? heading : heading + u'\n' + error, {},
                          this);
    return false;
}

} // namespace kv::report
