/*
 * Lets certain columns of a row list be typed over and turns the typed text into a callback
 * instead of a change to the rows. A view asks flags() whether a cell opens and data() for the
 * starting text, then gives the result to setData(), which consults both again before passing it
 * on. Two free functions collect row keys from a view or a model.
 */
#include "masterdata/plans/PlanRowsModel.h"

#include "masterdata/plans/StudyPlans.h"

#include <QItemSelectionModel>
#include <algorithm>

namespace kv::masterdata {

PlanRowsModel::PlanRowsModel(QObject* parent)
    : RowSetModel(parent)
{
}

Qt::ItemFlags PlanRowsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = RowSetModel::flags(index);
    // The field must be in EditablePlanColumns(), the same list UpdatePlanCell accepts.
    if (m_editable && index.isValid() && index.column() < columns().size()
        && EditablePlanColumns().contains(columns()[index.column()].field))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant PlanRowsModel::data(const QModelIndex& index, int role) const
{
    // the editor starts from the text the cell shows
    return RowSetModel::data(index, role == Qt::EditRole ? int(Qt::DisplayRole) : role);
}

bool PlanRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString text = value.toString();
    if (text == data(index, Qt::DisplayRole).toString())
        return false; // nothing changed: nothing written
    // The callback gets the stored value from valueOf(), not the shown text, because
    // UpdatePlanCell compares it with the database.
    if (edited)
        edited(keyOf(index), columns()[index.column()].field, text, valueOf(index, columns()[index.column()].field));
    return true;
}

QList<int> SelectedKeys(const QAbstractItemView* view)
{
    const auto* model = qobject_cast<const kv::ui::RowSetModel*>(view->model());
    if (!model || !view->selectionModel())
        return {};
    QModelIndexList rows = view->selectionModel()->selectedRows();
    // Selected rows may come in the order they were picked, so they are sorted by position.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<int> keys;
    for (const QModelIndex& i : rows)
        keys << model->keyOf(i);
    return keys;
}

QList<int> AllKeys(const kv::ui::RowSetModel* model)
{
    QList<int> keys;
    for (int r = 0; r < model->rowCount(); ++r)
        keys << model->keyOf(model->index(r, 0));
    return keys;
}

} // namespace kv::masterdata
