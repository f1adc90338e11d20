/*
 * Runs a list's query read only and shows the rows in a grid that the user saves or closes. The
 * constructor builds the controls first, then opens the transaction, creates the model that reads
 * in it and sizes the columns from the caller's records. A database error is kept and shown in a
 * label under the grid. Saving writes the grid's widths back into the same records.
 */
#include "listgen/TSQLBrow.h"

#include "listgen/ListRun.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::listgen {

// The column records are held by reference, so the caller's vector must outlive the dialog. Widths
// are matched by position: record 0 sizes the first result column.
TSQLBrow::TSQLBrow(kv::db::Connection& connection, const QString& sql, const QVariantMap& params,
                   std::vector<MyRec>& columns, QWidget* parent)
    : QDialog(parent), m_columns(columns)
{
    setObjectName(QStringLiteral("SQLBrow"));
    setWindowTitle(QStringLiteral("Atskaites caurskates režīms"));
    resize(701, 437);
    auto* lay = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdCaurskate"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* error = new QLabel(this);
    error->setObjectName(QStringLiteral("lblKluda"));
    error->setWordWrap(true);
    error->hide();
    left->addWidget(m_grid);
    left->addWidget(error);
    lay->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Saglabāt"), this);
    save->setObjectName(QStringLiteral("spSave"));
    save->setToolTip(QStringLiteral("Saglabāt atskaiti sarakstā"));
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    close->setObjectName(QStringLiteral("cpClose"));
    buttons->addWidget(save);
    buttons->addWidget(close);
    buttons->addStretch();
    lay->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TSQLBrow::spSaveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    QStringList titles;
    for (const MyRec& r : m_columns)
        titles << r.FIELD_DESC;
    try {
        // read only, in a transaction of its own that lives while the rows are browsed
        m_tr = std::make_unique<kv::db::Transaction>(connection, kv::db::Transaction::Access::ReadOnly);
        m_model = new ListResultModel(*m_tr, sql, params, titles, this);
        m_grid->setModel(m_model);
        // A result column without a record counts as width 0 and is fitted to its content; a
        // stored 750 is shown as 600, a stored 120 stays 120.
        for (int i = 0; i < m_model->columnCount(); ++i) {
            const int stored = i < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(i)].Width : 0;
            if (stored > 0)
                m_grid->setColumnWidth(i, std::min(stored, MaxBrowseWidth));
            else
                m_grid->resizeColumnToContents(i); // heading and first rows whole, not a fixed 100
            m_grid->setColumnWidth(i, std::min(m_grid->columnWidth(i), MaxBrowseWidth));
        }
    } catch (const kv::db::DbError& e) {
        // When the transaction or the model's constructor throws, m_model is still null, which
        // spSaveClick tests before it reads widths.
        m_failure = e;
        error->setText(QStringLiteral("Veidojot atkaiti Jūs esat pielaiduši kļūdu !!! ") + e.serverText());
        error->show();
    }
}

// The model is also a child of the dialog, and Qt deletes children only in the base destructor,
// after m_tr is gone.
TSQLBrow::~TSQLBrow()
{
    delete m_model; // before the transaction it reads in
    m_model = nullptr;
}

void TSQLBrow::spSaveClick()
{
    if (m_model)
        for (int i = 0; i < m_model->columnCount() && i < static_cast<int>(m_columns.size()); ++i)
            m_columns[static_cast<size_t>(i)].Width = m_grid->columnWidth(i);
    Confirmed = true;
    accept();
}

} // namespace kv::listgen
