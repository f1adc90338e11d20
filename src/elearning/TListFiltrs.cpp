/*
 * Runs the modal filter dialog of a list. Each run() refills the three combos through the session
 * transaction, puts the earlier choices back, shows the dialog and then turns the controls into a
 * ListFilter. The result of exec() is not looked at, so filter() has to cope with whatever state
 * the controls were left in.
 */
#include "elearning/TListFiltrs.h"

#include "ui_TListFiltrs.h"

#include "core/ui/DateField.h"

#include "core/Session.h"
#include "elearning/Lookups.h"
#include "elearning/Widgets.h"

namespace kv::elearning {

TListFiltrs::TListFiltrs(const QString& caption, const kv::core::TableDef& table, QWidget* owner)
    : QDialog(owner)
    , ui(std::make_unique<Ui::TListFiltrs>())
    , m_table(table)
{
    ui->setupUi(this);
    setWindowTitle(caption);
    const ListFilter defaults;
    // an end left empty is the default one
    for (kv::ui::DateField* d : {ui->edNo, ui->edLidz})
        d->setOptional(true);
    ui->edNo->setDate(defaults.from);
    ui->edLidz->setDate(defaults.to);
}

TListFiltrs::~TListFiltrs() = default;

void TListFiltrs::accept()
{
    if (kv::ui::VerifyDates({ui->edNo, ui->edLidz}))
        QDialog::accept();
}

void TListFiltrs::readLists()
{
    // the first showing stands on key 1: no choice
    auto keep = [](kv::core::PickCombo* c) { return c->count() == 0 ? 1 : c->key(); };
    // Read before the refill, which replaces the items, and set again after it: a course combo
    // standing on key 7 is asked to stand on 7 again.
    const int author = keep(ui->cmbAutors), course = keep(ui->cmbKurss), topic = keep(ui->cmbTema);
    auto& tr = kv::core::sessionTransaction();
    FillKeyedCombo(ui->cmbAutors, Authors(tr, m_table));
    FillKeyedCombo(ui->cmbKurss, Courses(tr));
    FillKeyedCombo(ui->cmbTema, Topics(tr));
    ui->cmbAutors->setKey(author);
    ui->cmbKurss->setKey(course);
    ui->cmbTema->setKey(topic);
}

ListFilter TListFiltrs::run()
{
    readLists();
    exec();
    return filter();
}

ListFilter TListFiltrs::filter() const
{
    const ListFilter defaults;
    ListFilter f;
    f.from = ui->edNo->date().isValid() ? ui->edNo->date() : defaults.from;
    f.to = ui->edLidz->date().isValid() ? ui->edLidz->date() : defaults.to;
    f.number = ui->edNumurs->text();
    // A ticked "all" box wins over its combo: with author 7 still selected and the box ticked, the
    // filter gets 1, the no-choice key.
    f.author = ui->chkVisiAutori->isChecked() ? 1 : ui->cmbAutors->key();
    f.course = ui->chkVisiKursi->isChecked() ? 1 : ui->cmbKurss->key();
    f.topic = ui->chkVisasTemas->isChecked() ? 1 : ui->cmbTema->key();
    return f;
}

} // namespace kv::elearning
