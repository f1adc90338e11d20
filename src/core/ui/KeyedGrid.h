#pragma once

// A grid over a RowSetModel that works by record key: reload() keeps or moves
// to a key, currentKey() tells the key of the current row (0 when the list is
// empty), chosen() fires on a double click or Enter. Row numbers never leave
// this class. It is read-only unless fields are made editable: then a text
// typed into such a cell comes as cellEdited(key, field, text) for the owner
// to store (the owner decides when a cell opens, by the edit triggers).
//
//   auto* grid = new kv::ui::KeyedGrid(this);
//   grid->setObjectName("grdSaraksts");          // also names its saved layout
//   grid->setColumns(cols);
//   grid->reload(sql, params, grid->currentKey());
//   connect(grid, &KeyedGrid::chosen, this, [](int key) { … });

#include "core/ui/RowSetModel.h"

#include <QSet>
#include <QTableView>

namespace kv::ui {

class KeyedGrid : public QTableView {
    Q_OBJECT
public:
    explicit KeyedGrid(QWidget* parent = nullptr);

    RowSetModel* rows() const { return m_model; }
    void setColumns(const QList<GridColumn>& columns);

    // Reads the list again and makes the row with `key` current; when it is
    // not listed, the first row. Returns whether `key` was found. The rows
    // the user ticked (several where the selection mode allows) stay ticked
    // by their keys, those no longer listed dropping out, unless the cursor
    // moves away from a row still listed (then only the new row is ticked,
    // as a click on it would).
    bool reload(const QString& sql, const QVariantMap& params = {}, int key = 0);
    // Shows the given rows (already read) the same way.
    bool setRows(kv::db::RowSet rows, int key = 0);
    void clearRows();

    int currentKey() const;
    QVariant currentValue(const QString& field) const;
    // The value of a field of the row with `key`; invalid when not listed.
    QVariant value(int key, const QString& field) const;
    // The keys of the rows selected (several where the selection mode allows), in list order.
    QList<int> selectedKeys() const;
    // The cell of `field` in the row with `key` (invalid when either is not shown).
    QModelIndex cellOf(int key, const QString& field) const;
    void setEditableFields(const QStringList& fields);
    bool selectKey(int key);
    void selectFirst();
    int count() const { return m_model->rowCount(); }
    bool isEmpty() const { return m_model->isEmpty(); }
    // The key of the row after the current one (or before it at the end): where
    // the cursor goes when the current row disappears.
    int neighbourKey() const;
    // Moves to the first row whose field (tried in order) begins with `prefix`
    // in either case; stays when none does. Returns whether a row was found.
    bool searchPrefix(const QStringList& fields, const QString& prefix);
    // Moves the current row by `rows`, stopping at the first or last row.
    void moveBy(int rows);
    // The list is sorted by the column of `field`: its heading shows the sort
    // indicator (ascending); an empty or unlisted field shows none. Lists
    // sorted by a click on a heading call this with the field they sort by.
    void markSorted(const QString& field);
    // The field whose heading shows the indicator (empty: none).
    QString sortedField() const;
    // Why the grid last took the focus (with focusEntered): the user's click
    // or Tab, or the program's own move (the window activated again, a page
    // turned to, setFocus).
    Qt::FocusReason lastFocusReason() const { return m_focusReason; }

Q_SIGNALS:
    void cellEdited(int key, const QString& field, const QString& text);
    void currentKeyChanged(int key);
    // The rows were put in anew (setRows, reload, clearRows), after the
    // current row was set: what shows figures of the rows follows here.
    void rowsRead();
    void chosen(int key);
    void focusEntered();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The column that shows `field` (any case), -1 when none does.
    int columnOf(const QString& field) const;

    RowSetModel* m_model;
    int m_lastKey = -1;
    // The widths this grid gave its columns (by their titles, then fitted to
    // the rows): the columns are fitted to their texts when rows are read and
    // once more at the first show, for as long as nobody else (a saved
    // layout, the user) changed a width meanwhile.
    QList<int> m_autoWidths;
    bool m_fitting = true;
    bool m_shownOnce = false;
    QString m_sortedField;
    Qt::FocusReason m_focusReason = Qt::OtherFocusReason;
    QList<int> sectionWidths() const;
    QSet<int> selectedKeySet() const;
    // Ticks the rows of `keys` still listed and makes `current` the current
    // row (in `column`) without ticking it; false, with nothing changed, when
    // none of them is listed.
    bool selectKeys(const QSet<int>& keys, const QModelIndex& current, int column);
    void fitColumnsToRows();
    // The row of `index` made current, in `column` (the current one when below 0).
    void setCurrentRowIndex(const QModelIndex& index, int column = -1);
    void notifyIfChanged();
};

} // namespace kv::ui
