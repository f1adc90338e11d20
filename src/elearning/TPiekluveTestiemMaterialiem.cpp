#include "elearning/TPiekluveTestiemMaterialiem.h"

#include "ui_TPiekluveTestiemMaterialiem.h"

#include "core/Passwords.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/WindowGuard.h"
#include "core/admin/PickCombo.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/WriteFailure.h"
#include "elearning/ElearningRights.h"
#include "elearning/Widgets.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/prompts/Prompts.h"

#include <QLineEdit>
#include <QPushButton>

namespace kv::elearning {

TPiekluveTestiemMaterialiem::TPiekluveTestiemMaterialiem(QWidget* owner)
    : QWidget(owner, Qt::Window)
    , ui(std::make_unique<Ui::TPiekluveTestiemMaterialiem>())
{
    ui->setupUi(this);
    grdGrupas = ui->grdGrupas;
    grdUsers = ui->grdUsers;
    grdTesti = ui->grdTesti;
    cmbTests = ui->cmbTests;
    cmbMaterials = ui->cmbMaterials;
    DatNo = ui->DatNo;
    DatLidz = ui->DatLidz;
    shLaiks = ui->shLaiks;
    btAdd = ui->btAdd;
    btDzest = ui->btDzest;
    grdGrupas->setColumns({{QStringLiteral("Grupa"), QStringLiteral("GNOS")}});
    grdUsers->setColumns({{QStringLiteral("Lietotāji"), QStringLiteral("GNOS"), kv::ui::AlignLeft, kv::ui::CellFormat::Text,
                           [](const QVariant& g) { return kv::core::UnscrambleUserName(g.toByteArray()).left(50); }}});
    // the six grant columns whole, names included
    grdTesti->setColumns({{QStringLiteral("Tests"), QStringLiteral("SHTESTS")},
                          {QStringLiteral("Materiāls"), QStringLiteral("SHMATERIALS")},
                          {QStringLiteral("Dat.No"), QStringLiteral("DAT_NO"), kv::ui::AlignLeft, kv::ui::CellFormat::Date},
                          {QStringLiteral("Dat.Līdz"), QStringLiteral("DAT_LIDZ"), kv::ui::AlignLeft, kv::ui::CellFormat::Date},
                          {QStringLiteral("Periods"), QStringLiteral("PERIODS"), kv::ui::AlignRight},
                          {QStringLiteral("Izmantots"), QStringLiteral("IZMANTOTS"), kv::ui::AlignRight}});

    DatNo->setDate(kv::clock::today());
    DatLidz->setDate(kv::clock::today().addDays(1));
    btAdd->setEnabled(kv::core::HasRight(QString::fromLatin1(rights::AccessPeriods), 2));
    btDzest->setEnabled(kv::core::HasRight(QString::fromLatin1(rights::AccessPeriods), 3));
    connect(grdGrupas, &kv::ui::KeyedGrid::currentKeyChanged, this, [this](int) { OpenGroupUsers(); });
    connect(grdUsers, &kv::ui::KeyedGrid::currentKeyChanged, this, [this](int) { OpenUserGrants(); });
    connect(cmbTests, &kv::core::PickCombo::closedUp, this, [this] { cmbMaterials->setCurrentIndex(-1); });
    connect(cmbMaterials, &kv::core::PickCombo::closedUp, this, [this] { cmbTests->setCurrentIndex(-1); });
    connect(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(btDzest, &QPushButton::clicked, this, &TPiekluveTestiemMaterialiem::btDzestClick);
}

TPiekluveTestiemMaterialiem::~TPiekluveTestiemMaterialiem() = default;

void TPiekluveTestiemMaterialiem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!kv::core::AllowShowing(this, QString::fromLatin1(rights::AccessPeriods)))
        return;
    const int test = cmbTests->key();
    const int material = cmbMaterials->key();
    FillKeyedCombo(cmbTests, LiveTitles(kv::core::sessionTransaction(), tables::Tests()));
    FillKeyedCombo(cmbMaterials, LiveTitles(kv::core::sessionTransaction(), tables::Materials()));
    cmbTests->setKey(test);
    cmbMaterials->setKey(material);
    grdGrupas->reload(QStringLiteral("SELECT ISN, GNOS FROM N_USERGROUP ORDER BY GNOS COLLATE WIN1257_LV"), {},
                      grdGrupas->currentKey());
    OpenGroupUsers();
}

void TPiekluveTestiemMaterialiem::OpenGroupUsers()
{
    grdUsers->reload(QStringLiteral("SELECT ISN, GNOS FROM N_USER WHERE ISUSERGROUP = :G ORDER BY GNOS"),
                     {{QStringLiteral("G"), grdGrupas->currentKey()}}, grdUsers->currentKey());
    OpenUserGrants();
}

void TPiekluveTestiemMaterialiem::OpenUserGrants()
{
    grdTesti->reload(UserGrantsSql(), {{QStringLiteral("ISUSER"), grdUsers->currentKey()}}, grdTesti->currentKey());
}

void TPiekluveTestiemMaterialiem::chooseTest(int key)
{
    cmbTests->setKey(key);
    cmbMaterials->setCurrentIndex(-1);
}

void TPiekluveTestiemMaterialiem::chooseMaterial(int key)
{
    cmbMaterials->setKey(key);
    cmbTests->setCurrentIndex(-1);
}

bool TPiekluveTestiemMaterialiem::btAddClick()
{
    if (!btAdd->isEnabled())
        return false;
    const GrantRequest request{grdUsers->currentKey(), cmbTests->key(), cmbMaterials->key(), DatNo->date(), DatLidz->date(),
                               shLaiks->text()};
    const Refusal r = CheckGrant(request);
    if (r.refused()) {
        kv::prompts().message(r.message, kv::Prompts::Icon::Warning, {}, this);
        if (r.field == QLatin1String("MINUTES"))
            shLaiks->setFocus();
        else if (r.field == QLatin1String("USER"))
            grdUsers->setFocus();
        else if (r.field == QLatin1String("DAT_NO"))
            DatNo->setFocus();
        return false;
    }
    int key = 0;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        key = AddGrant(uow.transaction(), request);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e));
        return false;
    }
    grdTesti->reload(UserGrantsSql(), {{QStringLiteral("ISUSER"), grdUsers->currentKey()}}, key);
    return true;
}

void TPiekluveTestiemMaterialiem::btDzestClick()
{
    const int key = grdTesti->currentKey();
    if (!btDzest->isEnabled() || key < 1)
        return; // nothing selected: nothing to ask about
    if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties dzēst ?"), kv::Prompts::Buttons::OkCancel, {},
                          kv::Prompts::Icon::Question, this)
        != kv::Prompts::Answer::Ok)
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        DeleteGrant(uow.transaction(), key);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Delete, kv::ui::DescribeFailure(e));
        return;
    }
    OpenUserGrants();
}

} // namespace kv::elearning
