#pragma once

#include "listgen/ListChoices.h"
#include "platform/db/DbError.h"

#include <QDialog>
#include <QVariantMap>
#include <memory>
#include <optional>

class QTableView;
class QLabel;

namespace kv::db {
class Connection;
class Transaction;
}

namespace kv::listgen {

class ListResultModel;

// "Atskaites caurskates režīms": the list's rows, fetched in pages as the
// user scrolls. "Saglabāt" keeps the column widths the user left and
// confirms the list for its output.
class TSQLBrow : public QDialog {
public:
    TSQLBrow(kv::db::Connection& connection, const QString& sql, const QVariantMap& params,
             std::vector<MyRec>& columns, QWidget* parent = nullptr);
    ~TSQLBrow() override;

    bool Confirmed = false;
    void spSaveClick();
    QTableView* grid() const { return m_grid; }
    // Why the rows could not be read (the window shows it); none when they were.
    const std::optional<kv::db::DbError>& failure() const { return m_failure; }

private:
    std::vector<MyRec>& m_columns;
    std::optional<kv::db::DbError> m_failure;
    std::unique_ptr<kv::db::Transaction> m_tr;
    ListResultModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
};

// Widest a column is shown.
inline constexpr int MaxBrowseWidth = 600;

} // namespace kv::listgen
