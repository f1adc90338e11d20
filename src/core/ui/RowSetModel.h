#pragma once

// The one table model of the system: rows of a kv::db::RowSet shown through
// a column table (GridColumns.h). The key of each row (field "ISN" unless
// told otherwise) is given by KeyRole; find rows by key with indexOfKey().
// Filtering and ordering belong in the SQL. The rows are never changed here:
// a grid whose cells are typed into (setEditableFields) hands each typed text
// to its owner (edited), which stores it and gives the rows read anew.
//
//   RowSetModel m;
//   m.setColumns(cols);
//   m.load("SELECT ISN, KODS, GNOS FROM N_TEMA WHERE ISSTUDKURSS=:K ORDER BY KODS", {{"K", course}});
//   int key = m.keyOf(view->currentIndex());

#include "core/ui/GridColumns.h"
#include "platform/db/Query.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace kv::ui {

class RowSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowSetModel(QObject* parent = nullptr);

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    void setKeyField(const QString& field) { m_keyField = field.toUpper(); }
    // The fields whose cells can be typed into (when the view lets them).
    void setEditableFields(const QStringList& fields);

    // Replaces the rows; the texts of a row's cells are made once, when first
    // shown (a control character in a value shown as a blank, as printouts
    // show it; an editor gets the value as it stands). Rows read anew over the same columns are matched by their keys:
    // those gone are removed, those come inserted, the rest changed where
    // they stand, so that a view keeps its current cell and an open editor.
    void setRows(kv::db::RowSet rows);
    // Runs the query on the session transaction and shows its rows.
    void load(const QString& sql, const QVariantMap& params = {});
    void clear();

    const kv::db::RowSet& rowSet() const { return m_rows; }
    bool isEmpty() const { return m_rows.rows.isEmpty(); }

    int keyOf(const QModelIndex& index) const;
    QModelIndex indexOfKey(int key) const;
    QVariant valueOf(const QModelIndex& index, const QString& field) const;
    // The first row, in list order, where the text of one of the fields
    // (tried in the order given) begins with `prefix`. Each field is tried
    // over the whole list before the next one.
    QModelIndex findPrefix(const QStringList& fields, const QString& prefix,
                           Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A text typed into an editable cell: edited() when it differs from the
    // cell's text; the row itself stays as read.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void edited(int key, const QString& field, const QString& text);

private:
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndex; // per grid column, the row set column (-1 when missing)
    QString m_keyField = QStringLiteral("ISN");
    int m_keyIndex = -1;
    QStringList m_editable;
    kv::db::RowSet m_rows;
    mutable QList<QStringList> m_texts; // per row, the texts shown, made when first asked for
    const QStringList& texts(int row) const;
    // The text of a cell as its value stands (what an editor gets).
    QString cellText(int row, int column) const;
    void rebuild();
    // The new rows put in place of the old by their keys; false (nothing
    // changed) where that cannot be done and the model is reset instead.
    bool updateByKeys(kv::db::RowSet& rows);
};

} // namespace kv::ui
