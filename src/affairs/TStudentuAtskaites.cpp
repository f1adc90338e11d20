/*
 * Lets the user narrow the contracts register by programme, course and group, and previews it. The
 * three lists depend on each other in that order: the courses are read for the chosen programme,
 * and the groups for the programme and course together. A change in one box therefore refills
 * those after it, while shown() refills all three and puts the earlier choices back. BitBtn1Click
 * turns the boxes into a ContractFilter, checks it and hands it to the register.
 */
#include "affairs/TStudentuAtskaites.h"

#include "ui_TStudentuAtskaites.h"

#include "affairs/AffairsRights.h"
#include "core/MyProcLookups.h"
#include "core/PickerLists.h"
#include "core/Session.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "core/ValueItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace kv::affairs {

namespace {

// Puts the box back on a text it held, when the refilled list has it.
void keepText(QComboBox* box, const QString& text)
{
    // A text the new list no longer has leaves the box on whatever the refill selected.
    const int i = kv::core::FindValue(box, text);
    if (i >= 0)
        box->setCurrentIndex(i);
}

} // namespace

TStudentuAtskaites::TStudentuAtskaites(QWidget* owner)
    : AdminWindow(QString::fromLatin1(rights::StudentReports), owner)
    , ui(std::make_unique<Ui::TStudentuAtskaites>())
{
    ui->setupUi(this);
    cmbStudProgr = ui->cmbStudProgr;
    chkVisasProgr = ui->chkVisasProgr;
    cmbKurss = ui->cmbKurss;
    chkVisiKursi = ui->chkVisiKursi;
    cmbGrupa = ui->cmbGrupa;
    chkVisasGrupas = ui->chkVisasGrupas;
    setFixedSize(sizeHint());

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TStudentuAtskaites::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    // activated fires only for a choice made by the user, not for setCurrentIndex or a refill in
    // code. The refills in shown() therefore do not set off these handlers.
    connect(cmbStudProgr, &QComboBox::activated, this, [this] { cmbStudProgrCloseUp(); });
    connect(cmbKurss, &QComboBox::activated, this, [this] { cmbKurssCloseUp(); });
}

// Defined here because the header only declares the Ui class, and unique_ptr needs the complete
// type to delete it.
TStudentuAtskaites::~TStudentuAtskaites() = default;

void TStudentuAtskaites::refillProgrammes()
{
    // Taken before clear(), which drops the current item and its data. The programme is held by
    // ISN, so it is found again even if its name has changed.
    const QVariant held = cmbStudProgr->currentData();
    cmbStudProgr->clear();
    const kv::db::RowSet rs = kv::core::ProgrammeChoices(kv::core::sessionTransaction(), kv::core::ProgrammeOrder::ByName,
                                                         kv::core::ProgrammeSet::WithStudents);
    for (const QVariantList& row : rs.rows) // ISN, INOS, GNOS
        kv::core::AddValueItem(cmbStudProgr, row.value(2).toString(), row.value(0));
    // A programme no longer listed gives way to the first one, and an empty list to no selection.
    const int i = held.isValid() ? cmbStudProgr->findData(held) : -1;
    cmbStudProgr->setCurrentIndex(i >= 0 ? i : (cmbStudProgr->count() > 0 ? 0 : -1));
}

void TStudentuAtskaites::shown()
{
    // Coming back to the window (from the preview or another window) keeps
    // what the user chose; the lists are read afresh around it.
    const QString course = kv::core::CurrentValue(cmbKurss);
    const QString group = kv::core::CurrentValue(cmbGrupa);
    refillProgrammes();
    const int programme = cmbStudProgr->currentData().toInt();
    kv::core::FillCourseCombo(cmbKurss, programme, false);
    // On the first showing there is no earlier choice to restore, so the selection made by the
    // refill stands.
    if (m_filled)
        keepText(cmbKurss, course);
    kv::core::FillGroupCombo(cmbGrupa, programme, kv::core::CurrentValue(cmbKurss), false, false);
    if (m_filled)
        keepText(cmbGrupa, group);
    m_filled = true;
}

void TStudentuAtskaites::cmbStudProgrCloseUp()
{
    // Runs as a slot, and Qt does not support exceptions leaving one, so a database error is
    // reported here.
    try {
        const int programme = cmbStudProgr->currentData().toInt();
        kv::core::FillCourseCombo(cmbKurss, programme, false);
        kv::core::FillGroupCombo(cmbGrupa, programme, kv::core::CurrentValue(cmbKurss), false, false);
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Sarakstus nolasīt neizdevās !!!"), e.serverText(), this);
    }
}

void TStudentuAtskaites::cmbKurssCloseUp()
{
    try {
        kv::core::FillGroupCombo(cmbGrupa, cmbStudProgr->currentData().toInt(), kv::core::CurrentValue(cmbKurss), false, false);
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Sarakstus nolasīt neizdevās !!!"), e.serverText(), this);
    }
}

ContractFilter TStudentuAtskaites::currentFilter() const
{
    ContractFilter f;
    f.VisasProgr = chkVisasProgr->isChecked();
    f.StudProgrIsn = cmbStudProgr->currentData().toInt();
    f.StudProgrNosaukums = kv::core::CurrentValue(cmbStudProgr);
    f.VisiKursi = chkVisiKursi->isChecked();
    f.KurssText = kv::core::CurrentValue(cmbKurss);
    f.VisasGrupas = chkVisasGrupas->isChecked();
    f.Grupa = kv::core::CurrentValue(cmbGrupa);
    return f;
}

void TStudentuAtskaites::BitBtn1Click()
{
    const ContractFilter f = currentFilter();
    // The course is checked first, so with both choices missing the user is asked for the course
    // before the programme.
    if (!FilterCourse(f)) {
        kv::prompts().message(QStringLiteral("Izvēlaties kursu vai atzīmējiet \"Visi\" !!!"), kv::Prompts::Icon::Warning,
                              {}, this);
        return;
    }
    // An empty programme box has no data, which toInt() turns into 0. That is acceptable only with
    // "all" ticked.
    if (!f.VisasProgr && f.StudProgrIsn == 0) {
        kv::prompts().message(QStringLiteral("Izvēlaties studiju programmu vai atzīmējiet \"Visas\" !!!"),
                              kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    // Created at the first preview and then reused, so the filter has to be set anew before each
    // Preview().
    if (!m_register)
        m_register = std::make_unique<TPrLigumi>();
    m_register->Filter = f;
    try {
        m_register->Preview();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Līgumu reģistru sagatavot neizdevās !!!"), e.serverText(), this);
    }
}

} // namespace kv::affairs
