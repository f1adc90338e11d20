/*
 * Runs a window of one main grid and optional detail grids, filled with rows that a subclass
 * describes, and a tool bar that works on them. Lists go by index: 0 is the main grid, n is
 * m_details[n - 1]. A change of a grid's current key makes the lists that follow it read again,
 * while m_focusedList and currentList() settle which list an action works on. An action checks its
 * right, opens a modal editor or an editor panel, and the list is then read on the resulting key.
 * Closing the window or starting another entry passes through leaveEditing(), which can refuse.
 */
#include "core/ui/ListWindow.h"

#include "core/GridLayouts.h"
#include "core/Placeholders.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/WindowGuard.h"
#include "core/ui/RecordEditor.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::ui {

namespace {
// How soon after a read the window's activation counts as part of it.
constexpr int kJustReadMs = 500;
} // namespace

ListWindow::ListWindow(QWidget* parent)
    : QDialog(parent)
    , m_bar(new QToolBar(this))
    , m_filters(new QVBoxLayout)
    , m_lists(new QVBoxLayout)
    , m_listCaption(new QLabel(this))
    , m_grid(new KeyedGrid(this))
    , m_search(new QLineEdit(this))
    , m_count(new QLabel(this))
{
    setWindowFlags(Qt::Window);
    auto action = [this](const char* name, const QString& text, const QString& hint) {
        QAction* a = m_bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    m_new = action("actNew", QStringLiteral("Jauns"), QStringLiteral("Jauns ieraksts"));
    m_copy = action("actCopy", QStringLiteral("Kopēt"), QStringLiteral("Kopēt esošos datus jaunam ierakstam (ne visiem sarakstiem)"));
    m_edit = action("actEdit", QStringLiteral("Labot"), QStringLiteral("Ieraksta rekvizīti"));
    m_delete = action("actDelete", QStringLiteral("Dzēst"), QStringLiteral("Dzēst ierakstu"));
    // The separator marks where later actions go: addToolAction() and useEditorPanel() insert
    // before it, so "Aizvērt" stays last.
    m_closeSeparator = m_bar->addSeparator();
    m_closeAct = action("actClose", QStringLiteral("Aizvērt"), QStringLiteral("Aizvērt logu"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_new, &QAction::triggered, this, &ListWindow::newRecord);
    connect(m_copy, &QAction::triggered, this, &ListWindow::copyRecord);
    connect(m_edit, &QAction::triggered, this, &ListWindow::editRecord);
    connect(m_delete, &QAction::triggered, this, &ListWindow::deleteRecord);
    connect(m_closeAct, &QAction::triggered, this, &QDialog::close);

    m_grid->setObjectName(QStringLiteral("grdSaraksts"));
    m_search->setObjectName(QStringLiteral("shKlienti"));
    m_count->setObjectName(QStringLiteral("lblSkaits"));
    m_searchLabel = new QLabel(QStringLiteral("Ātrā meklēšana"), this);
    m_searchLabel->setBuddy(m_search);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_searchLabel);
    bottom->addWidget(m_search, 1);
    bottom->addWidget(m_count);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_bar);
    layout->addLayout(m_filters);
    m_listCaption->hide();
    // The lists get a widget of their own so that ensurePages() can move them into a tab as one
    // block.
    m_listPage = new QWidget(this);
    m_listPage->setLayout(m_lists);
    m_lists->setContentsMargins(0, 0, 0, 0);
    m_lists->addWidget(m_listCaption);
    m_lists->addWidget(m_grid, 1);
    layout->addWidget(m_listPage, 1);
    layout->addLayout(bottom);

    // the search follows the field's text, so corrections (Backspace) search again
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An emptied field searches nothing and leaves the current row where it is.
        if (!text.isEmpty())
            m_grid->searchPrefix(m_config.searchFields, text);
    });
    // Qt::OtherFocusReason is not among the reasons watchGrid() takes for the user's own move, so
    // Enter here does not give up an open entry.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_grid->setFocus(Qt::OtherFocusReason); });
    connect(m_grid, &KeyedGrid::chosen, this, &ListWindow::choose);
    watchGrid(m_grid, 0);
    resize(640, 480);
}

// saveLayout() uses the names stored when the columns were set. The virtual layoutName() could not
// be asked here, since the subclass part is already destroyed; the grids are child widgets and
// still exist.
ListWindow::~ListWindow()
{
    // windows live to the end of the run; their layout is kept then too
    saveLayout();
}

void ListWindow::setConfig(const Config& config)
{
    m_config = config;
    if (config.embedded) {
        // a page of its owner: no frame of its own, nothing to close
        setWindowFlags(Qt::Widget);
        m_closeAct->setVisible(false);
        m_closeSeparator->setVisible(false);
        layout()->setContentsMargins(0, 0, 0, 0);
    }
    setWindowTitle(config.caption);
    m_edit->setText(config.editCaption);
    m_listCaption->setText(config.listCaption);
    // with pages the caption is the first page's title
    m_listCaption->setVisible(!config.listCaption.isEmpty() && !m_pages);
    if (m_pages)
        m_pages->setTabText(0, config.listCaption);
    m_lists->setStretchFactor(m_grid, config.listStretch);
    // A braced list needs one element type, so the pointers to different widget classes are cast
    // to QWidget* first.
    for (QWidget* w : {static_cast<QWidget*>(m_searchLabel), static_cast<QWidget*>(m_search), static_cast<QWidget*>(m_count)})
        w->setVisible(config.quickSearch);
}

// The index is captured by value in the connections. It stays right because lists are only
// appended, never removed or reordered.
void ListWindow::watchGrid(KeyedGrid* grid, int index)
{
    connect(grid, &KeyedGrid::currentKeyChanged, this, [this] { updateActions(); });
    connect(grid, &KeyedGrid::focusEntered, this, [this, index] {
        m_focusedList = index;
        // the user entering a list (a click, Tab) gives up the entry of its own
        // panel; the program's own focus moves (the window activated again
        // after a picker, a page turned to) do not
        const RecordEditor* open = editingPanel();
        const Qt::FocusReason why = listGrid(index)->lastFocusReason();
        const bool byUser = why == Qt::MouseFocusReason || why == Qt::TabFocusReason || why == Qt::BacktabFocusReason
            || why == Qt::ShortcutFocusReason;
        // Only the list's own panel is left: with an invoice header open, a click into the lines
        // keeps the header's entry. The answer of leaveEditing() is not needed, because an entry
        // that stays open keeps New, Copy, Edit and Delete off through updateActions().
        if (open && open == editorPanel(index) && byUser)
            leaveEditing();
        updateActions();
    });
}

int ListWindow::addDetailList(const DetailList& detail)
{
    auto* caption = new QLabel(detail.caption, this);
    auto* grid = new KeyedGrid(this);
    grid->setObjectName(detail.gridName);
    if (detail.page.isEmpty()) {
        m_lists->addWidget(caption);
        m_lists->addWidget(grid, detail.stretch);
    } else {
        // The tab widget must exist before the page is made, as it is the page's parent.
        ensurePages();
        auto* page = new QWidget(m_pages);
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(caption);
        caption->setVisible(!detail.caption.isEmpty());
        v->addWidget(grid, 1);
        m_pages->addTab(page, detail.page);
    }
    // Taken before the append, so the first detail list gets 1 and its entry lands at
    // m_details[0].
    const int index = listCount();
    m_details.append({detail, grid, {}});
    // masterOf() answers 0 for an index beyond m_details, so this must follow the append; asked
    // earlier, it would tie every detail list to the main one.
    KeyedGrid* master = listGrid(masterOf(index));
    watchGrid(grid, index);
    // the list follows the current row of the list it belongs to, keeping its own row
    connect(master, &KeyedGrid::currentKeyChanged, this, [this, index] { refreshDetail(index, listGrid(index)->currentKey()); });
    return index;
}

// The result is always below a valid index, so the lists form chains that end at 0 and cannot
// follow each other in a circle. For list 3, master -1 gives 2, master 0 gives 0, and master 3 or
// more falls back to 2.
int ListWindow::masterOf(int index) const
{
    if (index <= 0 || index > m_details.size())
        return 0;
    const int master = m_details[index - 1].spec.master;
    return master >= 0 && master < index ? master : index - 1;
}

void ListWindow::ensurePages()
{
    if (m_pages)
        return;
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgLapas"));
    // This comes before addTab(), which gives m_listPage a new parent and so takes it out of this
    // layout; afterwards there would be nothing to replace and the tab widget would have no place
    // in the window.
    delete layout()->replaceWidget(m_listPage, m_pages); // the item that held the lists is ours to delete
    m_pages->addTab(m_listPage, m_config.listCaption.isEmpty() ? m_config.caption : m_config.listCaption);
    m_listCaption->hide();
    // Connected after the first addTab(), because the first page becomes current at once and emits
    // currentChanged; pageChanged() is meant for later turns only.
    connect(m_pages, &QTabWidget::currentChanged, this, &ListWindow::pageChanged);
}

// The number returned is a tab index, not a list index; pageOfList() translates from list to tab.
int ListWindow::addPage(const QString& title, QWidget* page)
{
    ensurePages();
    return m_pages->addTab(page, title);
}

int ListWindow::pageOfList(int index) const
{
    if (!m_pages || index <= 0 || index > m_details.size())
        return 0;
    const Detail& d = m_details[index - 1];
    if (d.spec.page.isEmpty())
        return 0;
    // The tab widget knows only the page widget, so the search climbs from the grid until a parent
    // is one of the tabs. This holds also when the grid sits deeper inside its page.
    for (QWidget* p = d.grid->parentWidget(); p; p = p->parentWidget()) {
        const int at = m_pages->indexOf(p);
        if (at >= 0)
            return at;
    }
    return 0;
}

// The tab widget has already switched when this runs, so refusing the turn means switching back.
// Until m_shownPage is set below, it still names the page that was left.
void ListWindow::pageChanged(int page)
{
    if (RecordEditor* open = editingPanel()) {
        const EditorPanel* p = nullptr;
        for (const EditorPanel& each : m_panels)
            if (each.editor == open)
                p = &each;
        if (p && !p->keepAcrossPages && pageOfList(p->list) != page && !leaveEditing()) {
            // the entry stays (its save failed): back to its page
            const QSignalBlocker block(m_pages);
            // With the signals blocked, going back does not run pageChanged() a second time and
            // ask about the same entry again.
            m_pages->setCurrentIndex(m_shownPage);
            return;
        }
    }
    m_shownPage = page;
    // the list of the page turned to is the one the tool bar acts on, read anew
    int list = -1;
    for (int i = 1; i < listCount(); ++i)
        if (!m_details[i - 1].spec.page.isEmpty() && pageOfList(i) == page)
            list = i;
    if (list > 0) {
        // Set by hand because turning a page need not move the focus into its grid, and the tool
        // bar goes by m_focusedList.
        m_focusedList = list;
        refreshDetail(list, listGrid(list)->currentKey());
    } else if (pageOfList(m_focusedList) != page) {
        // Reached when the page has no list of its own and the focused list lies elsewhere. Going
        // from list 2 on page 1 back to page 0 makes the main list current; a list under the main
        // one keeps its place while page 0 is shown.
        m_focusedList = 0;
    }
    updateActions();
    pageShown(page);
}

bool ListWindow::listReadOnly(int index) const
{
    if (index == 0)
        return m_config.readOnly;
    return index <= m_details.size() && m_details[index - 1].spec.readOnly;
}

bool ListWindow::currentListReadOnly() const
{
    return listReadOnly(currentList());
}

// m_focusedList itself is not changed, so the tool bar's list is worked out anew at each call.
// With look-only list 0 focused and list 2 on the same page marked toolBarTarget, the answer is 2;
// without such a list it is 0 and the actions stay off.
int ListWindow::currentList() const
{
    // a look-only list passes the tool bar on to the list that takes it there
    if (listReadOnly(m_focusedList))
        for (int i = 1; i < listCount(); ++i)
            if (m_details[i - 1].spec.toolBarTarget && pageOfList(i) == pageOfList(m_focusedList))
                return i;
    return m_focusedList;
}

// An index out of range gives the main grid, so the result is never null, but a wrong index is not
// noticed here either.
KeyedGrid* ListWindow::listGrid(int index) const
{
    if (index <= 0 || index > m_details.size())
        return m_grid;
    return m_details[index - 1].grid;
}

QString ListWindow::currentTable() const
{
    const int list = currentList();
    return list == 0 ? m_config.table : m_details[list - 1].spec.table;
}

// An index above 0 is used on m_details unchecked, so it must be one that addDetailList()
// returned.
void ListWindow::setListColumns(int index, const QList<GridColumn>& columns)
{
    if (index == 0) {
        setColumns(columns);
        return;
    }
    Detail& d = m_details[index - 1];
    // The old widths are saved before setColumns() replaces the columns. On the first call
    // layoutShown is empty and nothing is written.
    if (!d.layoutShown.isEmpty() && d.grid->rows()->columnCount() > 0)
        kv::core::SaveGridColumns(d.grid, d.layoutShown);
    d.grid->setColumns(columns);
    // All lists of the window share layoutName(), so the grids' object names have to differ for
    // their layouts to be kept apart.
    d.layoutShown = layoutName();
    kv::core::LoadGridColumns(d.grid, d.layoutShown);
}

QAction* ListWindow::addToolAction(const char* name, const QString& text, const QString& hint)
{
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    // Each action goes directly before the separator, so added actions stand in the order of the
    // calls.
    m_bar->insertAction(m_closeSeparator, a);
    return a;
}

void ListWindow::setColumns(const QList<GridColumn>& columns)
{
    saveLayout();
    m_grid->setColumns(columns);
    // By default this is the object name, so a subclass sets its object name before its columns.
    m_layoutShown = layoutName();
    kv::core::LoadGridColumns(m_grid, m_layoutShown);
}

void ListWindow::saveLayout()
{
    // A grid with no columns yet is skipped, so that an empty layout does not replace the stored
    // one.
    if (!m_layoutShown.isEmpty() && m_grid->rows()->columnCount() > 0)
        kv::core::SaveGridColumns(m_grid, m_layoutShown);
    for (const Detail& d : m_details)
        if (!d.layoutShown.isEmpty() && d.grid->rows()->columnCount() > 0)
            kv::core::SaveGridColumns(d.grid, d.layoutShown);
}

// Without a viewRight everyone may view, and without the right to view nothing else is allowed.
// editAllowsView lets the view flag of rightsCode open the editor; writeWithView comes last and
// overrides the three flags with m_canView.
void ListWindow::refreshRights()
{
    using namespace kv::core;
    const QString& code = m_config.rightsCode;
    m_canView = m_config.viewRight.isEmpty() || HasRight(m_config.viewRight, View);
    m_canEdit = m_canView && (HasRight(code, Edit) || (m_config.editAllowsView && HasRight(code, View)));
    m_canNew = m_canView && HasRight(code, New);
    m_canDelete = m_canView && HasRight(code, Delete);
    if (m_config.writeWithView)
        m_canEdit = m_canNew = m_canDelete = m_canView;
    updateActions();
}

void ListWindow::updateActions()
{
    // Key 0 means that the current list has no current row.
    const int key = currentGrid()->currentKey();
    const bool row = key != 0;
    const RecordEditor* open = editingPanel();
    // while an entry is open the tool bar only saves it
    const bool writable = !currentListReadOnly() && !open;
    if (m_saveAct)
        m_saveAct->setEnabled(open && open->canSave());
    m_new->setEnabled(m_canNew && writable);
    m_copy->setEnabled(m_canNew && row && writable);
    m_edit->setEnabled(m_canEdit && row && writable);
    // Unlike Copy and Edit, this does not ask for a current row, so deleteCurrent() can be called
    // with key 0.
    m_delete->setEnabled(m_canDelete && writable);
    m_search->setEnabled(m_canView);
    actionsUpdated();
}

void ListWindow::refreshList(int key)
{
    if (!m_canView) {
        m_grid->clearRows();
        m_count->setText(QStringLiteral("Nav tiesību skatīt šo sarakstu"));
        updateActions();
        return;
    }
    // Remembered before setRows() replaces the rows. If a saved row 7 is not in the new rows, for
    // instance because a filter hides it, the list goes back to the row that was current, say 3.
    const int previous = m_grid->currentKey();
    try {
        if (!m_grid->setRows(listRows(), key != 0 ? key : previous) && key != 0 && previous != 0)
            m_grid->selectKey(previous);
    } catch (const kv::db::DbError& e) {
        // the rows shown stay; the failure is told once, not at every activation
        m_count->setText(ListReadFailedMessage);
        const bool tell = !m_readFailed;
        // Set before the message is shown. Closing the message activates the window, changeEvent()
        // reads the list again, and a second failure must then stay silent instead of opening the
        // message over and over.
        m_readFailed = true;
        updateActions();
        if (tell)
            kv::prompts().failure(ListReadFailedMessage, e.serverText(), this);
        return;
    }
    m_readFailed = false;
    // Only a successful read is timed, so after a failed one the next activation is not held back
    // by it.
    m_readAt = kv::clock::now().toMSecsSinceEpoch();
    m_count->setText(QStringLiteral("Ierakstu skaits: %1").arg(m_grid->count()));
    updateActions();
}

kv::db::RowSet ListWindow::listRows() const
{
    QVariantMap params;
    const QString sql = listSql(params);
    return kv::db::Query::select(kv::core::sessionTransaction(), sql, params);
}

void ListWindow::refreshDetail(int index, int key)
{
    if (index <= 0 || index > m_details.size())
        return;
    KeyedGrid* grid = m_details[index - 1].grid;
    const int master = listGrid(masterOf(index))->currentKey();
    // Without a current row above there is nothing to belong to, so the rows are cleared and the
    // database is not asked.
    if (!m_canView || master == 0) {
        grid->clearRows();
        return;
    }
    grid->setRows(detailRows(index, master), key);
}

kv::db::RowSet ListWindow::detailRows(int index, int masterKey) const
{
    QVariantMap params;
    const QString sql = detailSql(index, masterKey, params);
    return kv::db::Query::select(kv::core::sessionTransaction(), sql, params);
}

// Key 0 means "stay on the current row". refreshList() settles that itself, while refreshDetail()
// passes its key on as it is, so the current key is put in here.
void ListWindow::refreshCurrent(int key)
{
    const int list = currentList();
    if (list == 0)
        refreshList(key);
    else
        refreshDetail(list, key != 0 ? key : currentGrid()->currentKey());
}

void ListWindow::newRecord()
{
    if (!m_canNew || currentListReadOnly())
        return;
    const int list = currentList();
    // a detail row needs its row in the list above
    if (list > 0 && listGrid(masterOf(list))->currentKey() == 0) {
        kv::prompts().message(m_details[list - 1].spec.missingMasterMessage, Prompts::Icon::Warning, {}, this);
        return;
    }
    if (panelOf(list)) {
        // Another list's panel may still hold an entry, so that one is left first; if it stays, no
        // new one is begun.
        if (leaveEditing())
            beginEditing(list, 0);
        return;
    }
    // A cancelled editor returns 0, and the list is still read again on the row it had.
    const int saved = runEditor(0);
    refreshCurrent(saved);
}

void ListWindow::copyRecord()
{
    // Read before leaveEditing(), which may save an entry and move the current row; the copy is
    // then still of the row the user chose.
    const int key = currentGrid()->currentKey();
    if (!m_canNew || key == 0 || currentListReadOnly())
        return;
    if (panelOf(currentList())) {
        if (leaveEditing())
            beginEditing(currentList(), -key);
        return;
    }
    // The minus sign tells the editor to copy: for row 12 it gets -12. If it returns 40, row 40
    // becomes current; if it returns 0, row 12 stays.
    const int saved = runEditor(-key);
    refreshCurrent(saved != 0 ? saved : key);
}

void ListWindow::editRecord()
{
    const int key = currentGrid()->currentKey();
    if (!m_canEdit || key == 0 || currentListReadOnly())
        return;
    // only a table's placeholder row is refused; key 1 of any other table
    // (the first grade of a new database) is an ordinary row
    if (key == 1 && kv::core::HasPlaceholderRow(currentTable())) {
        kv::prompts().message(SystemRowEditMessage, Prompts::Icon::Warning, {}, this);
        return;
    }
    if (panelOf(currentList())) {
        if (leaveEditing())
            beginEditing(currentList(), key);
        return;
    }
    // The result is not used, since an edited row keeps its key. The list is read again even after
    // a cancel.
    runEditor(key);
    refreshCurrent(key);
}

void ListWindow::deleteRecord()
{
    if (!m_canDelete || currentListReadOnly() || editingPanel())
        return;
    KeyedGrid* grid = currentGrid();
    const int key = grid->currentKey();
    // Asked before the delete, while the row still has its place among the others. With 0 no
    // neighbour is named and the main list falls back to its first row.
    const int next = m_config.deleteSelectsNeighbour ? grid->neighbourKey() : 0;
    const int list = currentList();
    // A delete that was declined or failed leaves the rows and the current row untouched.
    if (deleteCurrent(key) != DeleteOutcome::Deleted)
        return;
    if (list == 0)
        refreshList(next);
    else
        refreshDetail(list, next);
}

DeleteOutcome ListWindow::deleteCurrent(int key)
{
    return ConfirmAndDelete(this, deleteRequest(key));
}

// The main list and the lists under it share m_lists, and addWidget() appends at its end. A panel
// meant to stand directly under the main list therefore goes in before further lists are added.
QVBoxLayout* ListWindow::listArea(int index) const
{
    if (index > 0 && index <= m_details.size() && !m_details[index - 1].spec.page.isEmpty())
        if (auto* v = qobject_cast<QVBoxLayout*>(m_details[index - 1].grid->parentWidget()->layout()))
            return v;
    return m_lists;
}

// The pointer leads into m_panels and holds only until another panel is appended.
const ListWindow::EditorPanel* ListWindow::panelOf(int list) const
{
    for (const EditorPanel& p : m_panels)
        if (p.list == list)
            return &p;
    return nullptr;
}

RecordEditor* ListWindow::editorPanel(int list) const
{
    const EditorPanel* p = panelOf(list);
    return p ? p->editor : nullptr;
}

RecordEditor* ListWindow::editingPanel() const
{
    for (const EditorPanel& p : m_panels)
        if (p.editor->isEditing())
            return p.editor;
    return nullptr;
}

// The list must exist before its panel: for an unknown index listGrid() gives the main grid, and
// the panel would follow the wrong rows.
void ListWindow::useEditorPanel(const EditorPanel& panel)
{
    m_panels.append(panel);
    RecordEditor* e = panel.editor;
    e->setPanel();
    // One save action serves all panels, made with the first of them; saveEditing() finds the
    // panel whose entry is open.
    if (!m_saveAct) {
        m_saveAct = new QAction(QStringLiteral("Saglabāt"), this);
        m_saveAct->setObjectName(QStringLiteral("actSave"));
        m_saveAct->setToolTip(QStringLiteral("Saglabāt ierakstu"));
        m_saveAct->setStatusTip(m_saveAct->toolTip());
        m_bar->insertAction(m_closeSeparator, m_saveAct);
        connect(m_saveAct, &QAction::triggered, this, &ListWindow::saveEditing);
    }
    const int list = panel.list;
    // while browsed, the panel shows the current row
    connect(listGrid(list), &KeyedGrid::currentKeyChanged, e, [e](int key) { e->showRecord(key); });
    connect(e, &RecordEditor::editingChanged, this, [this, e, list](bool editing) {
        // The current row can have changed while the entry was open, so the panel is set to it
        // again when the entry ends.
        if (!editing)
            e->showRecord(listGrid(list)->currentKey());
        updateActions();
    });
    // The list is read first, so that panelSaved() finds the saved row already listed.
    connect(e, &RecordEditor::saved, this, [this, list](int key, bool inserted) {
        if (list == 0)
            refreshList(key);
        else
            refreshDetail(list, key);
        panelSaved(list, key, inserted);
    });
    e->showRecord(listGrid(list)->currentKey());
    updateActions();
}

bool ListWindow::beginEditing(int list, int editKey)
{
    RecordEditor* e = editorPanel(list);
    return e && e->begin(editKey);
}

bool ListWindow::saveEditing()
{
    RecordEditor* e = editingPanel();
    return e && e->trySave();
}

// True means that no entry stands in the way; after false the caller has to stop what it was
// doing.
bool ListWindow::leaveEditing()
{
    RecordEditor* e = editingPanel();
    if (!e)
        return true;
    if (m_leaving)
        return false; // already being asked (the question's own focus changes)
    // Held while leave() may be asking the user: the focus changes its question causes can come
    // back here through watchGrid(), and would otherwise ask again.
    m_leaving = true;
    const bool left = e->leave();
    m_leaving = false;
    updateActions();
    return left;
}

void ListWindow::closeEvent(QCloseEvent* event)
{
    // an entry is never lost by closing the window: asked first, kept when its save fails
    if (!leaveEditing()) {
        event->ignore();
        return;
    }
    // For a visible dialog QDialog::closeEvent() calls reject(), so settleEdits() is asked on this
    // way too. The leaveEditing() there finds no open entry and returns true at once.
    QDialog::closeEvent(event);
}

void ListWindow::reject()
{
    if (m_config.embedded) {
        // Escape gives the entry up; without one it is the owner's
        if (editingPanel()) {
            leaveEditing();
            return;
        }
        // QDialog::reject() would hide only this part and leave a gap in the owner, so the request
        // goes to the owner's window.
        QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(owner))
            dialog->reject();
        else if (owner)
            owner->close();
        return;
    }
    if (!leaveEditing())
        return;
    // Only a visible window is asked about its edits.
    if (isVisible() && !settleEdits())
        return;
    QDialog::reject();
}

void ListWindow::choose(int key)
{
    if (!m_config.closeOnChoice || m_config.embedded)
        return;
    // close() ends in reject(), so exec() does not return Accepted for a choice; the caller reads
    // SelectedIsn, where 0 means nothing was chosen.
    SelectedIsn = key;
    close();
}

void ListWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // a window its right guards checks it itself; a user turned away reads nothing
    if (m_config.turnAway && !m_config.viewRight.isEmpty() && !event->spontaneous()
        && !kv::core::AllowShowing(this, m_config.viewRight))
        return;
    if (m_config.embedded)
        return; // the owner reads the lists: it knows whose rows they are
    // The rights come first, because refreshList() clears the list or reads it according to
    // m_canView.
    refreshRights();
    // A caller can set SelectedIsn before showing the window, and that row becomes current. It is
    // then cleared, unless keepChoice is set, so that an old key is not taken for a new choice.
    refreshList(SelectedIsn);
    if (SelectedIsn != 0 && !m_config.keepChoice)
        SelectedIsn = 0;
    m_grid->setFocus(Qt::OtherFocusReason);
}

void ListWindow::hideEvent(QHideEvent* event)
{
    saveLayout();
    QDialog::hideEvent(event);
}

void ListWindow::changeEvent(QEvent* event)
{
    // Qt sends this event to child widgets as well, so an embedded list is read when its owner's
    // window is activated, provided its page is visible.
    QDialog::changeEvent(event);
    // changes made meanwhile by others appear on return to the window
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        refreshRights();
        // The window system activates a window just opened, or one whose
        // dialog has read its list before closing, once that read is over: the
        // rows are that moment's, and a whole year of invoices is not read
        // twice. Once only: a return to the window reads the list again. The
        // time is the program's clock, which a test holds still.
        const qint64 sinceRead = kv::clock::now().toMSecsSinceEpoch() - m_readAt;
        // A read at 10000 ms and an activation at 10120 ms are 120 ms apart, so the rows stand; at
        // 10500 ms the list is read again. A negative difference, from a clock set back, also
        // leads to a read.
        const bool justRead = m_readAt >= 0 && sinceRead >= 0 && sinceRead < kJustReadMs;
        // Cleared before refreshList(), which sets it anew when its read succeeds.
        m_readAt = -1;
        if (!justRead)
            refreshList();
    }
}

} // namespace kv::ui
