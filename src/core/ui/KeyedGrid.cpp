#include "core/ui/KeyedGrid.h"

#include <QHeaderView>
#include "core/GridLayouts.h"
#include "core/Session.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QSet>
#include <algorithm>

namespace kv::ui {

KeyedGrid::KeyedGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new RowSetModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsMovable(true);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { notifyIfChanged(); });
    connect(m_model, &RowSetModel::edited, this, &KeyedGrid::cellEdited);
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT chosen(currentKey()); });
    // the header flips its indicator on every click; it stays where the list
    // is sorted until the owner's sorting (connected later) moves it
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { markSorted(m_sortedField); });
}

namespace {
// Widest a column is made by fitting; the user can still widen it.
constexpr int kFitMaxWidth = 320;
} // namespace

void KeyedGrid::setColumns(const QList<GridColumn>& columns)
{
    m_model->setColumns(columns);
    // every title readable at once
    QHeaderView* h = horizontalHeader();
    // titles turn bold while their column is highlighted
    QFont bold = h->font();
    bold.setBold(true);
    const QFontMetrics titles(bold);
    for (int i = 0; i < h->count(); ++i) {
        const QString title = m_model->headerData(i, Qt::Horizontal).toString();
        const int w = std::max(h->defaultSectionSize(), titles.horizontalAdvance(title) + 24);
        h->resizeSection(i, w);
    }
    m_autoWidths = sectionWidths();
    m_fitting = true;
    m_shownOnce = false;
    markSorted(m_sortedField);
    m_lastKey = -1;
    notifyIfChanged();
}

QList<int> KeyedGrid::sectionWidths() const
{
    QList<int> out;
    const QHeaderView* h = horizontalHeader();
    // the last column stretches with the window: its width tells nothing
    for (int i = 0; i + 1 < h->count(); ++i)
        out << h->sectionSize(i);
    return out;
}

void KeyedGrid::fitColumnsToRows()
{
    if (!m_fitting || m_model->isEmpty())
        return;
    if (sectionWidths() != m_autoWidths) {
        m_fitting = false; // a saved layout or the user decided
        return;
    }
    QHeaderView* h = horizontalHeader();
    // every row read counts (up to a long screenful of them), not only those
    // the viewport happens to show
    const int rows = std::min(m_model->rowCount(), 2000);
    // the program's own widths: they are not the user's to be saved
    kv::core::AdjustGridColumns(this, [&] {
        // the last column stretches to the edge anyway
        for (int c = 0; c + 1 < h->count(); ++c) {
            if (isColumnHidden(c))
                continue;
            int widest = 0;
            for (int r = 0; r < rows; ++r)
                widest = std::max(widest, sizeHintForIndex(m_model->index(r, c)).width());
            const int designed = h->sectionSize(c);
            h->resizeSection(c, std::clamp(widest + 2, designed, std::max(designed, kFitMaxWidth)));
        }
    });
    m_autoWidths = sectionWidths();
    // rows read before the first show are fitted again when it comes
    if (m_shownOnce)
        m_fitting = false;
}

void KeyedGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!m_model->isEmpty())
        fitColumnsToRows();
}

void KeyedGrid::markSorted(const QString& field)
{
    m_sortedField = field;
    QHeaderView* h = horizontalHeader();
    const int column = columnOf(field);
    h->setSortIndicatorShown(column >= 0);
    h->setSortIndicator(column, Qt::AscendingOrder);
}

QString KeyedGrid::sortedField() const
{
    return m_sortedField;
}

bool KeyedGrid::reload(const QString& sql, const QVariantMap& params, int key)
{
    return setRows(kv::db::Query::select(kv::core::sessionTransaction(), sql, params), key);
}

bool KeyedGrid::setRows(kv::db::RowSet rows, int key)
{
    // rows read anew while a cell is typed into (its text just handed over)
    // may close the cell's editor (when they could not be put in place by
    // their keys), which would send the cursor on to the next field of the
    // window: it stays in the grid
    const bool typing = state() == QAbstractItemView::EditingState && isAncestorOf(QApplication::focusWidget());
    // the cursor stays in its column too (the rows' reset forgets it)
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const int before = currentKey();
    const QSet<int> ticked = selectedKeySet();
    {
        // one notice after the new rows stand, not one per step; the ticks
        // are put back by key below, not carried through every row's move
        const QSignalBlocker block(selectionModel());
        selectionModel()->clearSelection();
        m_model->setRows(std::move(rows));
    }
    if (typing && !isAncestorOf(QApplication::focusWidget()))
        setFocus();
    fitColumnsToRows();
    const QModelIndex at = key != 0 ? m_model->indexOfKey(key) : QModelIndex();
    const QModelIndex current = at.isValid() ? at : m_model->index(0, 0);
    // the user's ticks stay (those of rows still listed) unless the cursor is
    // sent away from a row that is still there: a list read anew on its
    // current row, or one whose current row another workstation deleted
    const int after = m_model->keyOf(current);
    const bool stays = after == before || !m_model->indexOfKey(before).isValid();
    if (!stays || !selectKeys(ticked, current, column))
        setCurrentRowIndex(current, column);
    m_lastKey = -1;
    notifyIfChanged();
    Q_EMIT rowsRead();
    return at.isValid();
}

QSet<int> KeyedGrid::selectedKeySet() const
{
    const QList<int> keys = selectedKeys();
    QSet<int> set(keys.cbegin(), keys.cend());
    set.remove(0);
    return set;
}

bool KeyedGrid::selectKeys(const QSet<int>& keys, const QModelIndex& current, int column)
{
    // the rows ticked, a run of neighbours at a time
    QItemSelection ticks;
    const int rows = m_model->rowCount();
    const int lastColumn = std::max(0, m_model->columnCount() - 1);
    for (int r = 0; r < rows && !keys.isEmpty();) {
        if (!keys.contains(m_model->keyOf(m_model->index(r, 0)))) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 < rows && keys.contains(m_model->keyOf(m_model->index(end + 1, 0))))
            ++end;
        ticks.append(QItemSelectionRange(m_model->index(r, 0), m_model->index(end, lastColumn)));
        r = end + 1;
    }
    if (ticks.isEmpty())
        return false;
    const QModelIndex target = m_model->index(current.row(), std::min(column, lastColumn));
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    selectionModel()->select(ticks, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
    notifyIfChanged();
    return true;
}

void KeyedGrid::clearRows()
{
    setRows({});
}

int KeyedGrid::currentKey() const
{
    return m_model->keyOf(currentIndex());
}

QVariant KeyedGrid::currentValue(const QString& field) const
{
    return m_model->valueOf(currentIndex(), field);
}

QVariant KeyedGrid::value(int key, const QString& field) const
{
    return m_model->valueOf(m_model->indexOfKey(key), field);
}

QList<int> KeyedGrid::selectedKeys() const
{
    // from the selection's ranges: a whole college ticked row by row is as
    // quick to walk as one block
    QList<int> rows;
    const QItemSelection ranges = selectionModel()->selection();
    for (const QItemSelectionRange& range : ranges)
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<int> keys;
    keys.reserve(rows.size());
    for (const int row : std::as_const(rows))
        keys << m_model->keyOf(m_model->index(row, 0));
    return keys;
}

int KeyedGrid::columnOf(const QString& field) const
{
    const QList<GridColumn>& cols = m_model->columns();
    for (int c = 0; c < cols.size() && !field.isEmpty(); ++c)
        if (cols[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QModelIndex KeyedGrid::cellOf(int key, const QString& field) const
{
    const QModelIndex row = m_model->indexOfKey(key);
    const int column = columnOf(field);
    return row.isValid() && column >= 0 ? m_model->index(row.row(), column) : QModelIndex();
}

void KeyedGrid::setEditableFields(const QStringList& fields)
{
    m_model->setEditableFields(fields);
}

bool KeyedGrid::selectKey(int key)
{
    const QModelIndex at = m_model->indexOfKey(key);
    if (!at.isValid())
        return false;
    setCurrentRowIndex(at);
    return true;
}

void KeyedGrid::selectFirst()
{
    setCurrentRowIndex(m_model->index(0, 0));
}

int KeyedGrid::neighbourKey() const
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return 0;
    QModelIndex next = m_model->index(cur.row() + 1, 0);
    if (!next.isValid())
        next = m_model->index(cur.row() - 1, 0);
    return m_model->keyOf(next);
}

bool KeyedGrid::searchPrefix(const QStringList& fields, const QString& prefix)
{
    // typed in either case, Latvian letters included
    const QModelIndex at = m_model->findPrefix(fields, prefix, Qt::CaseInsensitive);
    if (!at.isValid())
        return false;
    setCurrentRowIndex(at);
    return true;
}

void KeyedGrid::moveBy(int rows)
{
    if (m_model->isEmpty())
        return;
    const int from = currentIndex().isValid() ? currentIndex().row() : 0;
    const int to = std::clamp(from + rows, 0, m_model->rowCount() - 1);
    setCurrentRowIndex(m_model->index(to, 0));
}

void KeyedGrid::setCurrentRowIndex(const QModelIndex& index, int column)
{
    if (!index.isValid()) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        notifyIfChanged();
        return;
    }
    if (column < 0)
        column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = m_model->index(index.row(), std::min(column, std::max(0, m_model->columnCount() - 1)));
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
    notifyIfChanged();
}

void KeyedGrid::notifyIfChanged()
{
    const int key = currentKey();
    if (key == m_lastKey)
        return;
    m_lastKey = key;
    Q_EMIT currentKeyChanged(key);
}

void KeyedGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT chosen(currentKey());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void KeyedGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    m_focusReason = event->reason();
    Q_EMIT focusEntered();
}

} // namespace kv::ui
