/*
 * Shows programmes, the courses of the current programme and the topics of the current course in
 * three linked lists. List 0 is the programmes; the indices returned by addDetailList identify the
 * other two, and each method that depends on the list branches on them. The base window asks
 * listSql and detailSql for the queries, with the key of the master row bound as a parameter.
 * Editing and deleting act on the current list, and a course or topic editor is given its parent's
 * key before it opens.
 */
#include "masterdata/TStudprogrKurssTema.h"
#include "core/ListReading.h"

#include "core/Registry.h"
#include "core/ui/DeleteRecord.h"
#include "core/ui/KeyedGrid.h"
#include "masterdata/MasterRights.h"
#include "masterdata/MasterTables.h"
#include "masterdata/ProgrammeRules.h"
#include "masterdata/Tn_studkurssEdit.h"
#include "masterdata/Tn_studprogrEdit.h"
#include "masterdata/Tn_temaEdit.h"

#include <QAction>
#include <QHeaderView>
#include <QWheelEvent>

namespace kv::masterdata {

using kv::ui::AlignRight;
using kv::ui::CellFormat;
using kv::ui::KeyedGrid;

namespace {
const QString kProgrammes = QStringLiteral("N_STUDPROGR");
const QString kCourses = QStringLiteral("N_STUDKURSS");
const QString kTopics = QStringLiteral("N_TEMA");
// one notch of the mouse wheel moves this many rows
constexpr int kWheelRows = 9;
} // namespace

TStudprogrKurssTema::TStudprogrKurssTema(QWidget* parent)
    : ListWindow(parent)
{
    setObjectName(QStringLiteral("TStudprogrKurssTema"));
    Config c;
    c.caption = QStringLiteral("Studiju programmas / kursi / tēmas");
    c.rightsCode = rights::Programmes;
    c.viewRight = c.rightsCode;
    c.editCaption = QStringLiteral("&Labot");
    c.quickSearch = false;
    c.closeOnChoice = false;
    c.deleteSelectsNeighbour = false; // a successful delete selects the first row again
    c.table = kProgrammes;
    c.listCaption = QStringLiteral("Studiju programmas");
    c.listStretch = 2;
    setConfig(c);
    newAction()->setText(QStringLiteral("&Jauns"));
    deleteAction()->setText(QStringLiteral("&Dzēst"));
    closeAction()->setText(QStringLiteral("A&izvērt"));
    grid()->setObjectName(QStringLiteral("grdProgrammas"));
    // a course needs its programme and a topic its course
    m_coursesList = addDetailList({QStringLiteral("Studiju kursi"), QStringLiteral("grdStudKursi"), kCourses,
                                   QStringLiteral("Nav izvēlēta studiju programma !!!"), 3});
    // The detail lists are added in master order, courses before topics. The returned index must
    // be kept, since listGrid, setListColumns and detailSql tell the lists apart by it.
    m_topicsList = addDetailList({QStringLiteral("Tēmas"), QStringLiteral("grdTema"), kTopics,
                                  QStringLiteral("Nav izvēlēts studiju kurss !!!"), 2});

    m_print = addToolAction("btPrint", QStringLiteral("&Drukāt"));
    // The button is enabled only if the printout is registered by the time this window is built;
    // it is not tested again here.
    m_print->setEnabled(kv::core::Registry::instance().hasPrintout(kv::core::printout_ids::ProgrammeCourses));
    connect(m_print, &QAction::triggered, this, [this] {
        kv::core::PrintoutRequest r;
        // The key is read when the button is pressed, so the request carries the programme that is
        // current then, not the one at construction.
        r.programmeIsn = programmes()->currentKey();
        r.parent = this;
        kv::core::Registry::instance().openPrintout(kv::core::printout_ids::ProgrammeCourses, r);
    });

    setListColumns(0, {{QStringLiteral("Kods"), "KODS"},
                       {QStringLiteral("Studiju programmas nosaukums"), "GNOS"},
                       {QStringLiteral("Kredītp."), "KREDITPUNKTI", AlignRight, CellFormat::Integer},
                       {QStringLiteral("Īsais.nos"), "INOS"}});
    setListColumns(m_coursesList,
                   {{QStringLiteral("Kods"), "KODS"},
                    {QStringLiteral("Studiju kursa nosaukums"), "GNOS"},
                    {QStringLiteral("Kredītp."), "KREDITPUNKTI", AlignRight, CellFormat::Fixed2},
                    {QStringLiteral("ECTS"), "ECTS_PUNKTI", AlignRight, CellFormat::Fixed2},
                    {QStringLiteral("Sem."), "SEMESTRIS", AlignRight, CellFormat::Integer},
                    {QStringLiteral("Izvēle"), "IZVELE", kv::ui::AlignLeft, CellFormat::Text, &CourseStatusShort},
                    {QStringLiteral("Kontr."), "KONTR_VEIDS", kv::ui::AlignLeft, CellFormat::Text, &ControlTypeShort},
                    {QStringLiteral("Stundas"), "STUNDAS", AlignRight, CellFormat::Fixed1},
                    {QStringLiteral("Pasniedzēji"), "PASNIEDZEJI"},
                    {QStringLiteral("Grupēšana LV"), "DIPL_ORDER_BY"},
                    {QStringLiteral("Grupēšana EN"), "DIPL_ORDER_BY_EN"}});
    setListColumns(m_topicsList, {{QStringLiteral("Kods"), "KODS"}, {QStringLiteral("Tēmas nosaukums"), "GNOS"}});
    // Wheel events of a scroll area arrive at its viewport, so the filter is installed there and
    // not on the grid itself. The loop must come after both addDetailList calls, or the detail
    // grids would be missed.
    for (int i = 0; i < listCount(); ++i)
        listGrid(i)->viewport()->installEventFilter(this);
    courses()->horizontalHeader()->setSectionsClickable(true);
    connect(courses()->horizontalHeader(), &QHeaderView::sectionClicked, this, &TStudprogrKurssTema::sortCoursesBy);
    resize(900, 700);

    // The first load comes last, when the lists, their columns and the sort handling are all in
    // place.
    refreshRights();
    refreshList(0);
}

QString TStudprogrKurssTema::listSql(QVariantMap&) const
{
    // The row with key 1 is left out, so it can be neither selected, edited nor deleted from this
    // list. The topics query below does the same.
    return QStringLiteral("SELECT ISN, KODS, GNOS, KREDITPUNKTI, INOS FROM N_STUDPROGR WHERE ISN!=1 ORDER BY KODS, GNOS");
}

QString TStudprogrKurssTema::detailSql(int index, int masterKey, QVariantMap& params) const
{
    // The index decides both the parameter name and the query: the courses list binds the
    // programme's key, and any other index is taken as the topics list and binds the course's key.
    if (index == m_coursesList) {
        params.insert(QStringLiteral("ISSTUDPROGR"), masterKey);
        return CourseListSql(m_sortOrder);
    }
    params.insert(QStringLiteral("ISSTUDKURSS"), masterKey);
    return QStringLiteral("SELECT ISN, KODS, GNOS FROM N_TEMA WHERE ISSTUDKURSS=:ISSTUDKURSS AND ISN!=1 ORDER BY KODS, GNOS");
}

void TStudprogrKurssTema::sortCoursesBy(int column)
{
    const auto& cols = courses()->rows()->columns();
    // The clicked column's field and the previous order together give the new order. A column
    // outside the grid leaves the order as it was, but the header mark and the list are still
    // refreshed.
    if (column >= 0 && column < cols.size())
        m_sortOrder = CourseSortOrder(cols[column].field, m_sortOrder);
    courses()->markSorted(CourseSortField(m_sortOrder));
    // detailSql reads m_sortOrder, so the order has to be stored before this reload. The current
    // course's key is passed along for the reloaded list.
    refreshDetail(m_coursesList, courses()->currentKey());
}

Tn_studprogrEdit* TStudprogrKurssTema::programmeEditor()
{
    if (!m_programmeEditor)
        m_programmeEditor = new Tn_studprogrEdit(this);
    return m_programmeEditor;
}

Tn_studkurssEdit* TStudprogrKurssTema::courseEditor()
{
    if (!m_courseEditor)
        m_courseEditor = new Tn_studkurssEdit(this);
    return m_courseEditor;
}

Tn_temaEdit* TStudprogrKurssTema::topicEditor()
{
    if (!m_topicEditor)
        m_topicEditor = new Tn_temaEdit(this);
    return m_topicEditor;
}

// Opens the editor that belongs to the current list and returns the saved key, or 0 when the
// dialog was not accepted.
int TStudprogrKurssTema::runEditor(int editKey)
{
    kv::ui::RecordEditor* e = nullptr;
    if (currentList() == m_coursesList) {
        // The editor is created once and reused, so the parent key is set anew each time.
        // Otherwise a new course could still carry the programme of the previous call. The topic
        // branch does the same with the course.
        courseEditor()->ProgrammeIsn = programmes()->currentKey();
        e = courseEditor();
    } else if (currentList() == m_topicsList) {
        topicEditor()->CourseIsn = courses()->currentKey();
        e = topicEditor();
    } else {
        e = programmeEditor();
    }
    e->EditKey = editKey;
    return e->exec() == QDialog::Accepted ? e->EditKey : 0;
}

kv::ui::DeleteRequest TStudprogrKurssTema::deleteRequest(int key) const
{
    kv::ui::DeleteRequest d;
    d.key = key;
    // The name comes from the current row and not from the key, so the request is right only while
    // the key is that of the current row.
    d.name = currentGrid()->currentValue(QStringLiteral("GNOS")).toString();
    d.log = false; // deletes of programmes, courses and topics are not logged
    if (currentList() == m_coursesList) {
        d.table = &tables::N_STUDKURSS();
        // The key is captured by value because the function is called later, after this method has
        // returned. Only courses supply such a text.
        d.refusalDetail = [key] { return GradedStudentsText(key); };
    } else if (currentList() == m_topicsList) {
        d.table = &tables::N_TEMA();
    } else {
        d.table = &tables::N_STUDPROGR();
    }
    return d;
}

// Replaces the grids' own wheel scrolling with a move by a fixed number of rows; other events, and
// wheel events of other objects, go on to the base class.
bool TStudprogrKurssTema::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        for (int i = 0; i < listCount(); ++i) {
            KeyedGrid* g = listGrid(i);
            if (watched != g->viewport())
                continue;
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            // Only the sign of the delta counts: both 120 and 240 move 9 rows up, and -120 moves 9
            // rows down. A purely horizontal turn has a y of 0 and moves nothing, yet it is still
            // consumed below.
            if (delta != 0)
                g->moveBy(delta > 0 ? -kWheelRows : kWheelRows);
            event->accept();
            return true;
        }
    }
    return ListWindow::eventFilter(watched, event);
}

} // namespace kv::masterdata
