#pragma once

// The model of the plan grid: the rows of a student's plan, shown like any
// other list, where the study year, semester, points and transfer columns
// may be typed over. A typed value is not kept by the model: it is handed to
// `edited`, and the grid is read again once the write is done.

#include "core/ui/RowSetModel.h"

#include <QAbstractItemView>
#include <functional>

namespace kv::masterdata {

class PlanRowsModel : public kv::ui::RowSetModel {
    Q_OBJECT
public:
    explicit PlanRowsModel(QObject* parent = nullptr);

    // Whether the editable columns take typing (the user's edit right).
    void setEditable(bool editable) { m_editable = editable; }
    bool editable() const { return m_editable; }

    // Called with the row's key, the column's field, the typed text and the
    // value the cell held (what the write expects to find still stored).
    std::function<void(int key, const QString& field, const QString& text, const QVariant& read)> edited;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool m_editable = false;
};

// The keys of the rows selected in a view over a RowSetModel, in list order.
QList<int> SelectedKeys(const QAbstractItemView* view);
// Every key of the model, in list order.
QList<int> AllKeys(const kv::ui::RowSetModel* model);

} // namespace kv::masterdata
