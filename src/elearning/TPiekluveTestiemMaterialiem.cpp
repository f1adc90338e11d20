#include "elearning/TPiekluveTestiemMaterialiem.h"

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

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::elearning {

TPiekluveTestiemMaterialiem::TPiekluveTestiemMaterialiem(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("TPiekluveTestiemMaterialiem"));
    setWindowTitle(QStringLiteral("Piekļuve testiem/materiāliem"));
    auto* v = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Grupa :"), this));
    grdGrupas = new kv::ui::KeyedGrid(this);
    grdGrupas->setObjectName(QStringLiteral("grdGrupas"));
    grdGrupas->setColumns({{QStringLiteral("Grupa"), QStringLiteral("GNOS")}});
    left->addWidget(grdGrupas);
    left->addWidget(new QLabel(QStringLiteral("Lietotāji"), this));
    grdUsers = new kv::ui::KeyedGrid(this);
    grdUsers->setObjectName(QStringLiteral("grdUsers"));
    grdUsers->setColumns({{QStringLiteral("Lietotāji"), QStringLiteral("GNOS"), kv::ui::AlignLeft, kv::ui::CellFormat::Text,
                           [](const QVariant& g) { return kv::core::UnscrambleUserName(g.toByteArray()).left(50); }}});
    left->addWidget(grdUsers);
    lists->addLayout(left, 1);
    grdTesti = new kv::ui::KeyedGrid(this);
    grdTesti->setObjectName(QStringLiteral("grdTesti"));
    grdTesti->setColumns({{QStringLiteral("Tests"), QStringLiteral("SHTESTS")},
                          {QStringLiteral("Materiāls"), QStringLiteral("SHMATERIALS")},
                          {QStringLiteral("Dat.No"), QStringLiteral("DAT_NO"), kv::ui::AlignLeft, kv::ui::CellFormat::Date},
                          {QStringLiteral("Dat.Līdz"), QStringLiteral("DAT_LIDZ"), kv::ui::AlignLeft, kv::ui::CellFormat::Date},
                          {QStringLiteral("Periods"), QStringLiteral("PERIODS"), kv::ui::AlignRight},
                          {QStringLiteral("Izmantots"), QStringLiteral("IZMANTOTS"), kv::ui::AlignRight}});
    lists->addWidget(grdTesti, 3); // the six grant columns whole, names included
    v->addLayout(lists, 1);

    auto* box = new QGroupBox(QStringLiteral("Testa / Materiāla piekļuve"), this);
    auto* g = new QGridLayout(box);
    cmbTests = new kv::core::PickCombo(box);
    cmbTests->setObjectName(QStringLiteral("cmbTests"));
    cmbMaterials = new kv::core::PickCombo(box);
    cmbMaterials->setObjectName(QStringLiteral("cmbMaterials"));
    DatNo = new kv::ui::DateField(box);
    DatLidz = new kv::ui::DateField(box);
    shLaiks = new QLineEdit(QStringLiteral("60"), box);
    shLaiks->setObjectName(QStringLiteral("shLaiks"));
    btAdd = new QPushButton(QStringLiteral("Pievienot"), box);
    btDzest = new QPushButton(QStringLiteral("Dzēst"), box);
    g->addWidget(new QLabel(QStringLiteral("Tests"), box), 0, 0);
    g->addWidget(cmbTests, 0, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Materiāls"), box), 1, 0);
    g->addWidget(cmbMaterials, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Piekļuves periods :"), box), 2, 0);
    g->addWidget(DatNo, 2, 1);
    g->addWidget(DatLidz, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Piekļuves laiks (min) :"), box), 3, 0);
    g->addWidget(shLaiks, 3, 1);
    g->addWidget(btAdd, 4, 1);
    g->addWidget(btDzest, 4, 2);
    v->addWidget(box);
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    v->addWidget(close, 0, Qt::AlignRight);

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
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    resize(1000, 600);
}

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
