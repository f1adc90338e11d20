/*
 * Keeps a grid of students narrowed by three values: the keys from the selection dialog, the
 * status radio and the sort order. Handlers that change one of them end in refreshList(), and
 * listSql() and listRows() hand all three to the shared query code. The same state goes to the
 * printouts through a request built on demand. Rows are edited in the shared student card, and
 * other windows borrow this one through pick(), which runs it modally under a relaxed view right.
 */
#include "masterdata/students/TStudentuKlasif.h"
#include "masterdata/MasterRights.h"

#include "core/StudentListPrintouts.h"

#include "core/Rights.h"
#include "core/Session.h"
#include "masterdata/imports/StudentImportDialogs.h"
#include "masterdata/students/RegisterStudents.h"
#include "masterdata/students/StudentCard.h"
#include "masterdata/students/StudentListQuery.h"
#include "masterdata/StudentTables.h"
#include "masterdata/students/StudentWidgets.h"
#include "masterdata/students/Tn_students.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::masterdata {

TStudentuKlasif::TStudentuKlasif(QWidget* parent)
    : ListWindow(parent)
    , m_status(new QButtonGroup(this))
    , m_selection(new QPushButton(QStringLiteral("Atlase"), this))
    , m_operations(new QMenu(QStringLiteral("Operācijas"), this))
    , m_reports(new QMenu(QStringLiteral("Atskaites"), this))
{
    setObjectName(QStringLiteral("TStudentuKlasif"));
    Config c;
    c.caption = QStringLiteral("Studentu saraksts");
    c.rightsCode = rights::Students;
    c.viewRight = rights::Students;
    c.editAllowsView = true;
    c.keepChoice = true;           // the last choice positions the list next time
    c.searchFields = {};           // the quick search asks the database (below)
    c.editCaption = QStringLiteral("Labot/Skatīt");
    c.table = tables::N_STUDENTS().name;
    setConfig(c);
    setColumns({
        {QStringLiteral("Uzvārds"), QStringLiteral("UZVARDS")},
        {QStringLiteral("Vārds"), QStringLiteral("VARDS")},
        {QStringLiteral("Pers.kods"), QStringLiteral("PERS_KODS")},
        {QStringLiteral("St.Progr"), QStringLiteral("INOS")},
        {QStringLiteral("Kurss"), QStringLiteral("KURSS"), kv::ui::AlignRight},
        {QStringLiteral("Grupa"), QStringLiteral("GRUPA")},
    });
    // student documents walk the rows the user selected
    grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    resize(760, 560);

    auto* row = new QHBoxLayout;
    AddStatusRadios(m_status, row, this);
    m_selection->setObjectName(QStringLiteral("spFiltrs"));
    m_selection->setAutoDefault(false);
    row->addWidget(m_selection);
    row->addStretch();
    m_csvImport = m_operations->addAction(QStringLiteral("Studentu imports no CSV faila"));
    m_csvImport->setObjectName(QStringLiteral("mnCsvImports"));
    m_photoImport = m_operations->addAction(QStringLiteral("Studentu fotogrāfiju pievienošana pēc personas koda"));
    m_photoImport->setObjectName(QStringLiteral("mnFotoImports"));
    for (QMenu* menu : {m_operations, m_reports}) {
        auto* b = new QToolButton(this);
        b->setText(menu->title());
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        row->addWidget(b);
    }
    filterArea()->addLayout(row);

    connect(m_status, &QButtonGroup::idClicked, this, [this] { refreshList(); });
    connect(m_selection, &QPushButton::clicked, this, &TStudentuKlasif::chooseSelection);
    connect(grid()->horizontalHeader(), &QHeaderView::sectionClicked, this, &TStudentuKlasif::sortByColumn);
    grid()->markSorted(kv::core::StudentSortField(SortOrder));
    // textEdited comes from typing only, so a setText() on the search field starts no search.
    connect(searchField(), &QLineEdit::textEdited, this, &TStudentuKlasif::quickSearch);
    connect(m_csvImport, &QAction::triggered, this, [this] { runImport(false); });
    connect(m_photoImport, &QAction::triggered, this, [this] { runImport(true); });
    // Handed over as a function, not as a filled request, so the selection, filter and order can
    // be read when a printout is asked for.
    const auto request = [this] {
        kv::core::PrintoutRequest r;
        r.studentKeys = selectedKeys();
        r.currentKey = grid()->currentKey();
        r.filterIsnList = FilterIsnList;
        r.programmeText = m_selectionTexts.ProgrammeText;
        r.courseText = m_selectionTexts.CourseText;
        r.groupText = m_selectionTexts.GroupText;
        r.sortOrder = SortOrder;
        r.statusIndex = status();
        r.parent = this;
        return r;
    };
    kv::core::AddStudentListPrintoutItems(m_reports, request);
    kv::core::AddStudentDocumentItems(m_reports, request);
    // the shared selection dialog comes to life with the list
    SharedStudentSelection(this);
}

int TStudentuKlasif::status() const
{
    return StatusOf(m_status);
}

QList<int> TStudentuKlasif::selectedKeys() const
{
    return grid()->selectedKeys();
}

QString TStudentuKlasif::listSql(QVariantMap& params) const
{
    return kv::core::StudentListSql({FilterIsnList, status(), SortOrder}, params);
}

// Takes the same three values as listSql(). A new filter has to go into both, or the rows and the
// SQL text describe different lists.
kv::db::RowSet TStudentuKlasif::listRows() const
{
    return kv::core::StudentListRows(kv::core::sessionTransaction(), {FilterIsnList, status(), SortOrder});
}

// Opens the shared card on a student, a copy or a new row, and answers the key to show afterwards,
// or 0 when the card was not accepted.
int TStudentuKlasif::runEditor(int editKey)
{
    // Only an existing student is remembered: 57 sets CurrentIsn to 57, while 0 (new) and -57 (a
    // copy) leave it alone.
    if (editKey > 0)
        CurrentIsn = editKey;
    Tn_students* card = SharedStudentCard(this);
    card->EditKey = editKey;
    // EditKey is read back from the card after exec(), not taken from the argument, which is no
    // usable row key for a new student or a copy.
    return card->exec() == QDialog::Accepted ? card->EditKey : 0;
}

// The key comes from the caller but the name from the grid's current row, so the two match only
// while `key` is that row's key.
kv::ui::DeleteRequest TStudentuKlasif::deleteRequest(int key) const
{
    kv::ui::DeleteRequest d;
    d.table = &tables::N_STUDENTS();
    d.key = key;
    d.name = grid()->currentValue(QStringLiteral("UZVARDS")).toString() + u' '
        + grid()->currentValue(QStringLiteral("VARDS")).toString();
    d.log = false;
    return d;
}

// Keeps the whole result, because the texts are needed later by the printouts. Each run replaces
// the earlier selection, and an empty key list lifts the restriction.
void TStudentuKlasif::chooseSelection()
{
    m_selectionTexts = SelectStudents(this);
    FilterIsnList = m_selectionTexts.IsnList;
    refreshList();
}

void TStudentuKlasif::sortByColumn(int column)
{
    const QList<kv::ui::GridColumn>& columns = grid()->rows()->columns();
    if (column < 0 || column >= columns.size())
        return;
    // The present order goes in with the clicked field, so the new order can depend on the old
    // one. The header mark is then worked out from the resulting order, not from the column
    // number.
    SortOrder = kv::core::StudentSortOrder(columns[column].field, SortOrder);
    grid()->markSorted(kv::core::StudentSortField(SortOrder));
    refreshList();
}

void TStudentuKlasif::quickSearch(const QString& text)
{
    if (text.isEmpty())
        return;
    // Keys are tried in the order the search returns them until the grid accepts one. With 40, 12,
    // 7 returned and 40 not listed, the cursor goes to 12.
    try {
        // the best match that the list shows; the others are filtered out here
        for (const int key : QuickSearchStudents(text))
            if (grid()->selectKey(key))
                return;
    } catch (const kv::db::DbError&) {
        // a search that cannot run leaves the cursor where it is
    }
}

int TStudentuKlasif::pick(int preset)
{
    // A preset of 0 leaves SelectedIsn as an earlier use set it.
    if (preset != 0)
        SelectedIsn = preset;
    // Qt applies a change of modality only when a window is shown anew, so a visible list is
    // hidden before it runs modally.
    const bool wasShown = isVisible();
    if (wasShown)
        hide();
    // the picker serves windows whose own right lets their user pick a student
    Config c = config();
    const Config mainRole = c;
    c.viewRight.clear();
    setConfig(c);
    exec();
    // Restored before show(), because showEvent() runs updateOperations(), which reads viewRight.
    // Left empty, it would also keep the relaxed right for the main window.
    setConfig(mainRole);
    if (wasShown)
        show();
    return SelectedIsn;
}

// Each import needs the view right plus the right for what it does: New for the CSV rows, Edit for
// photos added to existing students.
void TStudentuKlasif::updateOperations()
{
    using namespace kv::core;
    m_csvImport->setEnabled(HasRight(rights::Students, View) && HasRight(rights::Students, New));
    m_photoImport->setEnabled(HasRight(rights::Students, View) && HasRight(rights::Students, Edit));
    // An empty viewRight is what pick() sets, so a user of the picker can narrow the list without
    // the right to the student register.
    m_selection->setEnabled(config().viewRight.isEmpty() || HasRight(rights::Students, View));
    // Checked on each call, since items can be added to this menu after the window is built.
    m_reports->menuAction()->setEnabled(!m_reports->isEmpty());
}

void TStudentuKlasif::runImport(bool photos)
{
    if (photos)
        RunStudentPhotoImport(this);
    else
        RunStudentCsvImport(this);
    refreshList();
}

void TStudentuKlasif::showEvent(QShowEvent* event)
{
    ListWindow::showEvent(event);
    updateOperations();
}

// ActivationChange arrives on gaining and on losing activation; isActiveWindow() keeps the gain,
// so the operations are checked again when the user returns to this window.
void TStudentuKlasif::changeEvent(QEvent* event)
{
    ListWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        updateOperations();
}

} // namespace kv::masterdata
