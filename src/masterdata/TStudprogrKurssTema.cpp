#include "masterdata/TStudprogrKurssTema.h"

#include "core/Registry.h"

#include "core/GridLayouts.h"
#include "core/Rights.h"
#include "core/ui/DeleteRecord.h"
#include "core/ui/KeyedGrid.h"
#include "masterdata/MasterTables.h"
#include "masterdata/ProgrammeRules.h"
#include "masterdata/Tn_studkurssEdit.h"
#include "masterdata/Tn_studprogrEdit.h"
#include "masterdata/Tn_temaEdit.h"
#include "platform/prompts/Prompts.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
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

KeyedGrid* makeGrid(const char* name, QWidget* parent)
{
    auto* g = new KeyedGrid(parent);
    g->setObjectName(QLatin1String(name));
    return g;
}
} // namespace

TStudprogrKurssTema::TStudprogrKurssTema(QWidget* parent)
    : QDialog(parent)
    , m_programmes(makeGrid("grdProgrammas", this))
    , m_courses(makeGrid("grdStudKursi", this))
    , m_topics(makeGrid("grdTema", this))
{
    setObjectName(QStringLiteral("TStudprogrKurssTema"));
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Studiju programmas / kursi / tēmas"));

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [bar](const char* name, const QString& text, const QString& hint = {}) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!hint.isEmpty())
            a->setToolTip(hint);
        return a;
    };
    m_new = action("btNew", QStringLiteral("&Jauns"));
    m_copy = action("btKopet", QStringLiteral("Kopēt"), QStringLiteral("Kopēt esošos datus jaunam ierakstam (ne visiem sarakstiem)"));
    m_edit = action("btEdit", QStringLiteral("&Labot"));
    m_delete = action("btDelete", QStringLiteral("&Dzēst"));
    m_print = action("btPrint", QStringLiteral("&Drukāt"));
    bar->addSeparator();
    m_close = action("BtClose", QStringLiteral("A&izvērt"));
    m_print->setEnabled(kv::core::Registry::instance().hasPrintout(kv::core::printout_ids::ProgrammeCourses));
    connect(m_print, &QAction::triggered, this, [this] {
        kv::core::PrintoutRequest r;
        r.programmeIsn = m_programmes->currentKey();
        r.parent = this;
        kv::core::Registry::instance().openPrintout(kv::core::printout_ids::ProgrammeCourses, r);
    });
    connect(m_new, &QAction::triggered, this, &TStudprogrKurssTema::newRecord);
    connect(m_copy, &QAction::triggered, this, &TStudprogrKurssTema::copyRecord);
    connect(m_edit, &QAction::triggered, this, &TStudprogrKurssTema::editRecord);
    connect(m_delete, &QAction::triggered, this, &TStudprogrKurssTema::deleteRecord);
    connect(m_close, &QAction::triggered, this, &QDialog::close);

    m_programmes->setColumns({{QStringLiteral("Kods"), "KODS"},
                              {QStringLiteral("Studiju programmas nosaukums"), "GNOS"},
                              {QStringLiteral("Kredītp."), "KREDITPUNKTI", AlignRight, CellFormat::Integer},
                              {QStringLiteral("Īsais.nos"), "INOS"}});
    m_courses->setColumns({{QStringLiteral("Kods"), "KODS"},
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
    m_topics->setColumns({{QStringLiteral("Kods"), "KODS"}, {QStringLiteral("Tēmas nosaukums"), "GNOS"}});
    for (KeyedGrid* g : {m_programmes, m_courses, m_topics}) {
        kv::core::LoadGridColumns(g, objectName());
        g->viewport()->installEventFilter(this);
    }
    m_courses->horizontalHeader()->setSectionsClickable(true);
    connect(m_courses->horizontalHeader(), &QHeaderView::sectionClicked, this, &TStudprogrKurssTema::sortCoursesBy);

    // the course list belongs to the selected programme, the topics to the selected course
    connect(m_programmes, &KeyedGrid::currentKeyChanged, this, [this] { RefreshCourses(m_courses->currentKey()); });
    connect(m_courses, &KeyedGrid::currentKeyChanged, this, [this] { RefreshTopics(); });
    connect(m_programmes, &KeyedGrid::focusEntered, this, [this] { m_currentTable = kProgrammes; });
    connect(m_courses, &KeyedGrid::focusEntered, this, [this] { m_currentTable = kCourses; });
    connect(m_topics, &KeyedGrid::focusEntered, this, [this] { m_currentTable = kTopics; });
    for (KeyedGrid* g : {m_programmes, m_courses, m_topics})
        connect(g, &KeyedGrid::currentKeyChanged, this, [this] { updateActions(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(new QLabel(QStringLiteral("Studiju programmas")));
    layout->addWidget(m_programmes, 2);
    layout->addWidget(new QLabel(QStringLiteral("Studiju kursi")));
    layout->addWidget(m_courses, 3);
    layout->addWidget(new QLabel(QStringLiteral("Tēmas")));
    layout->addWidget(m_topics, 2);
    resize(900, 700);

    readRights();
    RefreshProgrammes(0);
}

void TStudprogrKurssTema::readRights()
{
    using namespace kv::core;
    const QString code = QStringLiteral("00");
    m_canView = HasRight(code, View);
    m_canEdit = m_canView && HasRight(code, Edit);
    m_canNew = m_canView && HasRight(code, New);
    m_canDelete = m_canView && HasRight(code, Delete);
    updateActions();
}

KeyedGrid* TStudprogrKurssTema::currentGrid() const
{
    if (m_currentTable == kCourses)
        return m_courses;
    if (m_currentTable == kTopics)
        return m_topics;
    return m_programmes;
}

void TStudprogrKurssTema::updateActions()
{
    const bool row = currentGrid()->currentKey() != 0;
    m_new->setEnabled(m_canNew);
    m_copy->setEnabled(m_canNew && row);
    m_edit->setEnabled(m_canEdit && row);
    m_delete->setEnabled(m_canDelete);
}

void TStudprogrKurssTema::RefreshProgrammes(int programmeKey)
{
    if (!m_canView) {
        m_programmes->clearRows();
        return;
    }
    m_programmes->reload(QStringLiteral("SELECT ISN, KODS, GNOS, KREDITPUNKTI, INOS FROM N_STUDPROGR WHERE ISN!=1 ORDER BY KODS, GNOS"),
                         {}, programmeKey);
}

void TStudprogrKurssTema::RefreshCourses(int courseKey)
{
    const int programme = m_programmes->currentKey();
    if (programme == 0) {
        m_courses->clearRows();
        return;
    }
    m_courses->reload(CourseListSql(m_sortOrder), {{QStringLiteral("ISSTUDPROGR"), programme}}, courseKey);
}

void TStudprogrKurssTema::RefreshTopics(int topicKey)
{
    const int course = m_courses->currentKey();
    if (course == 0) {
        m_topics->clearRows();
        return;
    }
    m_topics->reload(QStringLiteral("SELECT ISN, KODS, GNOS FROM N_TEMA WHERE ISSTUDKURSS=:ISSTUDKURSS AND ISN!=1 ORDER BY KODS, GNOS"),
                     {{QStringLiteral("ISSTUDKURSS"), course}}, topicKey);
}

void TStudprogrKurssTema::sortCoursesBy(int column)
{
    const auto& cols = m_courses->rows()->columns();
    if (column >= 0 && column < cols.size())
        m_sortOrder = CourseSortOrder(cols[column].field, m_sortOrder);
    RefreshCourses(m_courses->currentKey());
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

int TStudprogrKurssTema::runEditor(int editKey)
{
    kv::ui::RecordEditor* e = nullptr;
    if (m_currentTable == kCourses)
        e = courseEditor();
    else if (m_currentTable == kTopics)
        e = topicEditor();
    else
        e = programmeEditor();
    e->EditKey = editKey;
    const bool saved = e->exec() == QDialog::Accepted;
    const int key = saved ? e->EditKey : std::abs(editKey);
    if (m_currentTable == kCourses)
        RefreshCourses(key);
    else if (m_currentTable == kTopics)
        RefreshTopics(key);
    else
        RefreshProgrammes(key);
    return saved ? key : 0;
}

void TStudprogrKurssTema::newRecord()
{
    if (!m_canNew)
        return;
    // a course needs its programme and a topic its course
    if (m_currentTable == kCourses) {
        if (m_programmes->currentKey() == 0) {
            kv::prompts().message(QStringLiteral("Nav izvēlēta studiju programma !!!"), kv::Prompts::Icon::Warning, {}, this);
            return;
        }
        courseEditor()->ProgrammeIsn = m_programmes->currentKey();
    } else if (m_currentTable == kTopics) {
        if (m_courses->currentKey() == 0) {
            kv::prompts().message(QStringLiteral("Nav izvēlēts studiju kurss !!!"), kv::Prompts::Icon::Warning, {}, this);
            return;
        }
        topicEditor()->CourseIsn = m_courses->currentKey();
    }
    runEditor(0);
}

void TStudprogrKurssTema::copyRecord()
{
    const int key = currentGrid()->currentKey();
    if (!m_canNew || key == 0)
        return;
    runEditor(-key);
}

void TStudprogrKurssTema::editRecord()
{
    const int key = currentGrid()->currentKey();
    if (!m_canEdit || key == 0)
        return;
    runEditor(key);
}

void TStudprogrKurssTema::deleteRecord()
{
    if (!m_canDelete)
        return;
    KeyedGrid* g = currentGrid();
    const int key = g->currentKey();
    kv::ui::DeleteRequest d;
    d.key = key;
    d.name = g->currentValue(QStringLiteral("GNOS")).toString();
    d.log = false; // deletes of programmes, courses and topics are not logged
    if (m_currentTable == kCourses) {
        d.table = &tables::N_STUDKURSS();
        d.refusalDetail = [key] { return GradedStudentsText(key); };
    } else if (m_currentTable == kTopics) {
        d.table = &tables::N_TEMA();
    } else {
        d.table = &tables::N_STUDPROGR();
    }
    if (kv::ui::ConfirmAndDelete(this, d) != kv::ui::DeleteOutcome::Deleted)
        return;
    if (g == m_courses)
        RefreshCourses(0);
    else if (g == m_topics)
        RefreshTopics(0);
    else
        RefreshProgrammes(0);
}

void TStudprogrKurssTema::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // rights and lists are read anew each time the window is shown; the selection stays
    readRights();
    RefreshProgrammes(m_programmes->currentKey());
}

TStudprogrKurssTema::~TStudprogrKurssTema()
{
    saveLayouts();
}

void TStudprogrKurssTema::saveLayouts()
{
    for (KeyedGrid* g : {m_programmes, m_courses, m_topics})
        kv::core::SaveGridColumns(g, objectName());
}

void TStudprogrKurssTema::hideEvent(QHideEvent* event)
{
    saveLayouts();
    QDialog::hideEvent(event);
}

bool TStudprogrKurssTema::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        for (KeyedGrid* g : {m_programmes, m_courses, m_topics}) {
            if (watched != g->viewport())
                continue;
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (delta != 0)
                g->moveBy(delta > 0 ? -kWheelRows : kWheelRows);
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kv::masterdata
