#include "core/ui/ListWindow.h"

#include "core/GridLayouts.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::ui {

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
    m_lists->addWidget(m_listCaption);
    m_lists->addWidget(m_grid, 1);
    layout->addLayout(m_lists, 1);
    layout->addLayout(bottom);

    // the search follows the field's text, so corrections (Backspace) search again
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty())
            m_grid->searchPrefix(m_config.searchFields, text);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_grid->setFocus(Qt::OtherFocusReason); });
    connect(m_grid, &KeyedGrid::chosen, this, &ListWindow::choose);
    watchGrid(m_grid, 0);
    resize(640, 480);
}

ListWindow::~ListWindow()
{
    // windows live to the end of the run; their layout is kept then too
    saveLayout();
}

void ListWindow::setConfig(const Config& config)
{
    m_config = config;
    setWindowTitle(config.caption);
    m_edit->setText(config.editCaption);
    m_listCaption->setText(config.listCaption);
    m_listCaption->setVisible(!config.listCaption.isEmpty());
    m_lists->setStretchFactor(m_grid, config.listStretch);
    for (QWidget* w : {static_cast<QWidget*>(m_searchLabel), static_cast<QWidget*>(m_search), static_cast<QWidget*>(m_count)})
        w->setVisible(config.quickSearch);
}

void ListWindow::watchGrid(KeyedGrid* grid, int index)
{
    connect(grid, &KeyedGrid::currentKeyChanged, this, [this] { updateActions(); });
    connect(grid, &KeyedGrid::focusEntered, this, [this, index] {
        m_currentList = index;
        updateActions();
    });
}

int ListWindow::addDetailList(const DetailList& detail)
{
    auto* caption = new QLabel(detail.caption, this);
    auto* grid = new KeyedGrid(this);
    grid->setObjectName(detail.gridName);
    m_lists->addWidget(caption);
    m_lists->addWidget(grid, detail.stretch);
    const int index = listCount();
    KeyedGrid* above = listGrid(index - 1);
    m_details.append({detail, grid, {}});
    watchGrid(grid, index);
    // the list follows the current row of the list above, keeping its own row
    connect(above, &KeyedGrid::currentKeyChanged, this, [this, index] { refreshDetail(index, listGrid(index)->currentKey()); });
    return index;
}

KeyedGrid* ListWindow::listGrid(int index) const
{
    if (index <= 0 || index > m_details.size())
        return m_grid;
    return m_details[index - 1].grid;
}

QString ListWindow::currentTable() const
{
    return m_currentList == 0 ? m_config.table : m_details[m_currentList - 1].spec.table;
}

void ListWindow::setListColumns(int index, const QList<GridColumn>& columns)
{
    if (index == 0) {
        setColumns(columns);
        return;
    }
    Detail& d = m_details[index - 1];
    if (!d.layoutShown.isEmpty() && d.grid->rows()->columnCount() > 0)
        kv::core::SaveGridColumns(d.grid, d.layoutShown);
    d.grid->setColumns(columns);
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
    m_bar->insertAction(m_closeSeparator, a);
    return a;
}

void ListWindow::setColumns(const QList<GridColumn>& columns)
{
    saveLayout();
    m_grid->setColumns(columns);
    m_layoutShown = layoutName();
    kv::core::LoadGridColumns(m_grid, m_layoutShown);
}

void ListWindow::saveLayout()
{
    if (!m_layoutShown.isEmpty() && m_grid->rows()->columnCount() > 0)
        kv::core::SaveGridColumns(m_grid, m_layoutShown);
    for (const Detail& d : m_details)
        if (!d.layoutShown.isEmpty() && d.grid->rows()->columnCount() > 0)
            kv::core::SaveGridColumns(d.grid, d.layoutShown);
}

void ListWindow::refreshRights()
{
    using namespace kv::core;
    const QString& code = m_config.rightsCode;
    m_canView = m_config.viewRight.isEmpty() || HasRight(m_config.viewRight, View);
    m_canEdit = m_canView && (HasRight(code, Edit) || (m_config.editAllowsView && HasRight(code, View)));
    m_canNew = m_canView && HasRight(code, New);
    m_canDelete = m_canView && HasRight(code, Delete);
    updateActions();
}

void ListWindow::updateActions()
{
    const int key = currentGrid()->currentKey();
    const bool row = key != 0;
    m_new->setEnabled(m_canNew);
    m_copy->setEnabled(m_canNew && row);
    m_edit->setEnabled(m_canEdit && row);
    m_delete->setEnabled(m_canDelete);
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
    const int previous = m_grid->currentKey();
    try {
        if (!m_grid->setRows(listRows(), key != 0 ? key : previous) && key != 0 && previous != 0)
            m_grid->selectKey(previous);
    } catch (const kv::db::DbError& e) {
        // the rows shown stay; the failure is told once, not at every activation
        m_count->setText(ListReadFailedMessage);
        const bool tell = !m_readFailed;
        m_readFailed = true;
        updateActions();
        if (tell)
            kv::prompts().failure(ListReadFailedMessage, e.serverText(), this);
        return;
    }
    m_readFailed = false;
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
    const int master = listGrid(index - 1)->currentKey();
    if (!m_canView || master == 0) {
        grid->clearRows();
        return;
    }
    QVariantMap params;
    const QString sql = detailSql(index, master, params);
    grid->reload(sql, params, key);
}

void ListWindow::refreshCurrent(int key)
{
    if (m_currentList == 0)
        refreshList(key);
    else
        refreshDetail(m_currentList, key != 0 ? key : currentGrid()->currentKey());
}

void ListWindow::newRecord()
{
    if (!m_canNew)
        return;
    // a detail row needs its row in the list above
    if (m_currentList > 0 && listGrid(m_currentList - 1)->currentKey() == 0) {
        kv::prompts().message(m_details[m_currentList - 1].spec.missingMasterMessage, Prompts::Icon::Warning, {}, this);
        return;
    }
    const int saved = runEditor(0);
    refreshCurrent(saved);
}

void ListWindow::copyRecord()
{
    const int key = currentGrid()->currentKey();
    if (!m_canNew || key == 0)
        return;
    const int saved = runEditor(-key);
    refreshCurrent(saved != 0 ? saved : key);
}

void ListWindow::editRecord()
{
    const int key = currentGrid()->currentKey();
    if (!m_canEdit || key == 0)
        return;
    if (key == 1 && !m_config.placeholderEditable) {
        kv::prompts().message(SystemRowEditMessage, Prompts::Icon::Warning, {}, this);
        return;
    }
    runEditor(key);
    refreshCurrent(key);
}

void ListWindow::deleteRecord()
{
    if (!m_canDelete)
        return;
    KeyedGrid* grid = currentGrid();
    const int key = grid->currentKey();
    const int next = m_config.deleteSelectsNeighbour ? grid->neighbourKey() : 0;
    if (ConfirmAndDelete(this, deleteRequest(key)) != DeleteOutcome::Deleted)
        return;
    if (m_currentList == 0)
        refreshList(next);
    else
        refreshDetail(m_currentList, next);
}

void ListWindow::choose(int key)
{
    if (!m_config.closeOnChoice)
        return;
    SelectedIsn = key;
    close();
}

void ListWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    refreshRights();
    refreshList(SelectedIsn);
    if (SelectedIsn != 0 && !m_config.keepChoice)
        SelectedIsn = 0;
    m_grid->setFocus(Qt::OtherFocusReason);
}

void ListWindow::reject()
{
    if (isVisible() && !settleEdits())
        return;
    QDialog::reject();
}

void ListWindow::hideEvent(QHideEvent* event)
{
    saveLayout();
    QDialog::hideEvent(event);
}

void ListWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // changes made meanwhile by others appear on return to the window
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        refreshRights();
        refreshList();
    }
}

} // namespace kv::ui
