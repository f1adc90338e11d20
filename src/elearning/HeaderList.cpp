/*
 * Shows the header rows of one table in a list window that can be sorted, filtered, edited and
 * deleted from, with the table, captions and right code coming from a HeaderListSpec. Sorting and
 * filtering only change m_sort or m_filter and then refresh, and listSql builds the statement from
 * both together with the access rules. The sort order is read from the settings in the constructor
 * and written back in the destructor. While another list than the first is current, editing and
 * deleting go to the detail functions instead.
 */
#include "elearning/HeaderList.h"

#include "core/Session.h"
#include "core/WindowGuard.h"
#include "elearning/TListFiltrs.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QHeaderView>

namespace kv::elearning {

namespace {
// Must keep the order of the columns set in the constructor: a click on a header gives a section
// number, which is looked up here.
const QStringList kSortFields = {QStringLiteral("DATUMS"), QStringLiteral("NUMURS"), QStringLiteral("PRIEKSMETS"),
                                 QStringLiteral("TEMA"), QStringLiteral("GNOS")};
} // namespace

HeaderList::HeaderList(const HeaderListSpec& spec, QWidget* owner)
    : ListWindow(owner)
    , m_spec(spec)
{
    setObjectName(spec.objectName);
    Config c;
    c.caption = spec.caption;
    c.rightsCode = spec.rightCode;
    c.viewRight = spec.rightCode;
    c.quickSearch = false;
    c.closeOnChoice = false;
    c.table = spec.table->name;
    c.listCaption = spec.firstPage;
    c.editCaption = QStringLiteral("&Labot");
    setConfig(c);
    newAction()->setText(QStringLiteral("&Jauns"));
    deleteAction()->setText(QStringLiteral("&Dzēst"));
    closeAction()->setText(QStringLiteral("A&izvērt"));
    copyAction()->setVisible(false);
    QAction* filterAction = addToolAction("btAtlasit", QStringLiteral("Atlasīt"), spec.filterCaption);
    connect(filterAction, &QAction::triggered, this, &HeaderList::chooseFilter);

    const QString stored = m_settings.value(spec.orderKey + QStringLiteral("/Kartiba")).toString();
    // The stored text becomes part of the SQL, so it is taken only if it is a known order of this
    // table; anything else means no chosen order.
    m_sort = IsKnownSort(*spec.table, stored) ? stored : QString();
    m_settings.applied({{spec.orderKey + QStringLiteral("/Kartiba"), m_sort}});
    grid()->setObjectName(spec.gridName);
    setColumns({{QStringLiteral("Datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, kv::ui::CellFormat::Date},
                {QStringLiteral("Numurs"), QStringLiteral("NUMURS")},
                {QStringLiteral("Mācību priekšmets / Studiju kurss"), QStringLiteral("PRIEKSMETS")},
                {QStringLiteral("Tēma"), QStringLiteral("TEMA")},
                {QStringLiteral("Nosaukums"), QStringLiteral("GNOS")}});
    // Without this the header does not emit sectionClicked.
    grid()->horizontalHeader()->setSectionsClickable(true);
    connect(grid()->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { sortBy(kSortFields.value(section)); });
    // The setting holds the sort expression, not the field, so the column to mark is found by
    // comparing each field's expression with it.
    for (const QString& f : kSortFields)
        if (!m_sort.isEmpty() && m_sort == SortExpression(*spec.table, f))
            grid()->markSorted(f);
    resize(900, 600);
}

HeaderList::~HeaderList()
{
    saveSort();
}

void HeaderList::saveSort()
{
    m_settings.save({{m_spec.orderKey + QStringLiteral("/Kartiba"), m_sort}});
}

void HeaderList::showEvent(QShowEvent* event)
{
    // When showing is not allowed, the base window's own show handling is skipped and only the
    // plain dialog event runs.
    if (!kv::core::AllowShowing(this, m_spec.rightCode)) {
        QDialog::showEvent(event);
        return;
    }
    ListWindow::showEvent(event);
}

QString HeaderList::listSql(QVariantMap& params) const
{
    return HeaderListSql(*m_spec.table, m_filter, m_sort, access(), params);
}

kv::db::RowSet HeaderList::listRows() const
{
    try {
        return ListWindow::listRows();
    } catch (const kv::db::DbError&) {
        // a filter or order the database refuses: the live rows alone, access kept
        QVariantMap plain;
        // Uses its own parameter map, so no values bound for the refused filter come along.
        const QString sql = HeaderListSql(*m_spec.table, {}, {}, access(), plain);
        return kv::db::Query::select(kv::core::sessionTransaction(), sql, plain);
    }
}

void HeaderList::sortBy(const QString& field)
{
    // A field outside the sortable ones marks the title column. The refresh passes the current
    // key, where a new filter passes 0.
    m_sort = SortExpression(*m_spec.table, field);
    grid()->markSorted(kSortFields.contains(field) ? field : QStringLiteral("GNOS"));
    refreshList(currentKey());
}

TListFiltrs* HeaderList::filterDialog()
{
    // Created at first use and then kept, with this window as its Qt parent, which deletes it.
    if (!m_filterDialog)
        m_filterDialog = new TListFiltrs(m_spec.filterCaption, *m_spec.table, this);
    return m_filterDialog;
}

void HeaderList::chooseFilter()
{
    m_filter = filterDialog()->run();
    refreshList(0);
}

HeaderEditor* HeaderList::headerEditor()
{
    if (!m_editor)
        m_editor = new HeaderEditor(m_spec.editor, this);
    return m_editor;
}

int HeaderList::runEditor(int editKey)
{
    if (currentList() != 0)
        return runDetailEditor(editKey);
    HeaderEditor* e = headerEditor();
    // EditKey carries the key both ways: set before the dialog runs, read again once it is
    // accepted. A dialog not accepted gives 0.
    e->EditKey = editKey;
    return e->exec() == QDialog::Accepted ? e->EditKey : 0;
}

kv::ui::DeleteRequest HeaderList::deleteRequest(int key) const
{
    if (currentList() != 0)
        return detailDeleteRequest(key);
    kv::ui::DeleteRequest d{m_spec.table, key, grid()->currentValue(QStringLiteral("GNOS")).toString(), true, {}};
    d.question = m_spec.deleteAsk + d.name + QStringLiteral(" ?");
    d.okCancel = true;
    // The lambda captures the table pointer and the key by value, not this window, so it does not
    // depend on the window when it runs.
    const kv::core::TableDef* table = m_spec.table;
    d.remove = [table, key](kv::db::Transaction& tr) { return DeleteElearningRow(tr, *table, key); };
    return d;
}

} // namespace kv::elearning
