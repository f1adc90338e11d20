#pragma once

// The filter dialog of the materials and tests lists ("Materiālu atlase",
// "Testu atlase"): dates, number, author, course and topic. Its three lists
// are read anew each time it is shown; however it is closed, the list
// follows what it holds.

#include "core/RecordStore.h"
#include "elearning/Records.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TListFiltrs;
}

namespace kv::elearning {

class TListFiltrs : public QDialog {
    Q_OBJECT
public:
    TListFiltrs(const QString& caption, const kv::core::TableDef& table, QWidget* owner);
    ~TListFiltrs() override;

    // Reads the lists again, shows the dialog and gives the filter it holds.
    ListFilter run();
    // The filter the controls hold now.
    ListFilter filter() const;

    // Its button: a date field holding no date refuses first.
    void accept() override;

private:
    void readLists();
    std::unique_ptr<Ui::TListFiltrs> ui;
    const kv::core::TableDef& m_table;
};

} // namespace kv::elearning
