#include "core/ui/ListWindow.h"

#include "core/GridLayouts.h"
#include "core/Rights.h"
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
    m_new = action("NewN_KLIENT", QStringLiteral("Jauns"), QStringLiteral("Jauns ieraksts"));
    m_copy = action("btKope", QStringLiteral("Kopēt"), QStringLiteral("Kopēt esošos datus jaunam ierakstam (ne visiem sarakstiem)"));
    m_edit = action("EditN_KLIENT", QStringLiteral("Labot"), QStringLiteral("Ieraksta rekvizīti"));
    m_delete = action("Dzest", QStringLiteral("Dzēst"), QStringLiteral("Dzēst ierakstu"));
    m_bar->addSeparator();
    m_closeAct = action("Atlikt", QStringLiteral("Aizvērt"), QStringLiteral("Aizvērt logu"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_new, &QAction::triggered, this, &ListWindow::newRecord);
    connect(m_copy, &QAction::triggered, this, &ListWindow::copyRecord);
    connect(m_edit, &QAction::triggered, this, &ListWindow::editRecord);
    connect(m_delete, &QAction::triggered, this, &ListWindow::deleteRecord);
    connect(m_closeAct, &QAction::triggered, this, &QDialog::close);

    m_grid->setObjectName(QStringLiteral("grdSaraksts"));
    m_search->setObjectName(QStringLiteral("shKlienti"));
    m_count->setObjectName(QStringLiteral("lblSkaits"));
    auto* label = new QLabel(QStringLiteral("Ātrā meklēšana"), this);
    label->setBuddy(m_search);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(label);
    bottom->addWidget(m_search, 1);
    bottom->addWidget(m_count);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_bar);
    layout->addLayout(m_filters);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    // the search follows the field's text, so corrections (Backspace) search again
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty())
            m_grid->searchPrefix(m_config.searchFields, text);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_grid->setFocus(Qt::OtherFocusReason); });
    connect(m_grid, &KeyedGrid::chosen, this, &ListWindow::choose);
    connect(m_grid, &KeyedGrid::currentKeyChanged, this, [this] { updateActions(); });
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
    const int key = m_grid->currentKey();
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
        QVariantMap params;
        const QString sql = listSql(params);
        if (!m_grid->reload(sql, params, key != 0 ? key : previous) && key != 0 && previous != 0)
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

void ListWindow::newRecord()
{
    if (!m_canNew)
        return;
    const int saved = runEditor(0);
    refreshList(saved);
}

void ListWindow::copyRecord()
{
    const int key = m_grid->currentKey();
    if (!m_canNew || key == 0)
        return;
    const int saved = runEditor(-key);
    refreshList(saved);
}

void ListWindow::editRecord()
{
    const int key = m_grid->currentKey();
    if (!m_canEdit || key == 0)
        return;
    if (key == 1 && !m_config.placeholderEditable) {
        kv::prompts().message(SystemRowEditMessage, Prompts::Icon::Warning, {}, this);
        return;
    }
    runEditor(key);
    refreshList(key);
}

void ListWindow::deleteRecord()
{
    if (!m_canDelete)
        return;
    const int key = m_grid->currentKey();
    const int next = m_grid->neighbourKey();
    if (ConfirmAndDelete(this, deleteRequest(key)) == DeleteOutcome::Deleted)
        refreshList(next);
}

void ListWindow::choose(int key)
{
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
