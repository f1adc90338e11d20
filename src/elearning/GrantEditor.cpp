#include "elearning/GrantEditor.h"

#include "ui_GrantEditor.h"

#include "core/Session.h"
#include "elearning/ElearningRights.h"
#include "elearning/Grants.h"
#include "elearning/Widgets.h"
#include "platform/clock/Clock.h"

#include <QVBoxLayout>

namespace kv::elearning {

namespace {

const QStringList kRemembered = {QStringLiteral("ISTESTS"), QStringLiteral("ISMATERIALS"), QStringLiteral("DAT_NO"),
                                 QStringLiteral("DAT_LIDZ"), QStringLiteral("PERIODS")};

// The rules, with a new grant's starting values from the editor.
kv::ui::EditorSpec specOf(const kv::core::Record* last, const std::function<int()>* userOf)
{
    kv::ui::EditorSpec s = GrantEditorSpec();
    s.startValues = [last, userOf](kv::core::Record& r) {
        for (const QString& c : kRemembered)
            r[c] = last->value(c);
        r[QStringLiteral("ISUSER")] = (*userOf)();
    };
    return s;
}

} // namespace

GrantEditor::GrantEditor(std::function<int()> userOf, QWidget* parent)
    : RecordEditor(specOf(&m_last, &m_userOf), QString::fromLatin1(rights::AccessPeriods), parent)
    , ui(std::make_unique<Ui::GrantEditor>())
    , m_userOf(std::move(userOf))
{
    setObjectName(QStringLiteral("GrantEditor"));
    setWindowTitle(QStringLiteral("Testa / Materiāla piekļuve"));
    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    auto* form = new QWidget(body());
    ui->setupUi(form);
    v->addWidget(form);
    binder().comboKey(ui->cmbTests, QStringLiteral("ISTESTS"));
    binder().comboKey(ui->cmbMaterials, QStringLiteral("ISMATERIALS"));
    binder().date(ui->DatNo, QStringLiteral("DAT_NO"));
    binder().date(ui->DatLidz, QStringLiteral("DAT_LIDZ"));
    // the minutes as typed: the checks tell a text that is no whole number
    binder().text(ui->shLaiks, QStringLiteral("PERIODS"));
    const QDate today = kv::clock::today();
    m_last = {{QStringLiteral("DAT_NO"), today},
              {QStringLiteral("DAT_LIDZ"), today.addDays(1)},
              {QStringLiteral("PERIODS"), QStringLiteral("60")}};
    connect(ui->cmbTests, &kv::core::PickCombo::closedUp, this, [this] { ui->cmbMaterials->setCurrentIndex(-1); });
    connect(ui->cmbMaterials, &kv::core::PickCombo::closedUp, this, [this] { ui->cmbTests->setCurrentIndex(-1); });
    // the next grant starts where this one left off
    connect(this, &RecordEditor::saved, this, [this] { m_last = m_saving; });
}

GrantEditor::~GrantEditor() = default;

kv::core::PickCombo* GrantEditor::tests() const { return ui->cmbTests; }
kv::core::PickCombo* GrantEditor::materials() const { return ui->cmbMaterials; }
kv::ui::DateField* GrantEditor::from() const { return ui->DatNo; }
kv::ui::DateField* GrantEditor::to() const { return ui->DatLidz; }
QLineEdit* GrantEditor::minutes() const { return ui->shLaiks; }

void GrantEditor::refillLists()
{
    auto& tr = kv::core::sessionTransaction();
    FillKeyedCombo(ui->cmbTests, LiveTitles(tr, tables::Tests()));
    FillKeyedCombo(ui->cmbMaterials, LiveTitles(tr, tables::Materials()));
}

void GrantEditor::chooseTest(int key)
{
    ui->cmbTests->setKey(key);
    ui->cmbMaterials->setCurrentIndex(-1);
}

void GrantEditor::chooseMaterial(int key)
{
    ui->cmbMaterials->setKey(key);
    ui->cmbTests->setCurrentIndex(-1);
}

void GrantEditor::beforeFill()
{
    // a new entry offers the tests and materials as they are now
    if (editing().mode() == kv::ui::EditMode::New)
        refillLists();
}

void GrantEditor::collectExtra(kv::core::Record& record)
{
    // a list left without a pick names nothing (not the key it was filled with)
    if (ui->cmbTests->currentIndex() < 0)
        record[QStringLiteral("ISTESTS")] = QVariant();
    if (ui->cmbMaterials->currentIndex() < 0)
        record[QStringLiteral("ISMATERIALS")] = QVariant();
    // the user the grant is for is the one chosen in the list when it is saved
    if (editing().mode() == kv::ui::EditMode::New)
        record[QStringLiteral("ISUSER")] = m_userOf();
}

bool GrantEditor::confirmSave()
{
    // what is being saved (the panel shows the list's row again once it is)
    m_saving.clear();
    for (const QString& c : kRemembered)
        m_saving[c] = editing().record().value(c);
    return true;
}

void GrantEditor::afterPrepare()
{
    ui->cmbTests->setFocus(Qt::OtherFocusReason);
}

} // namespace kv::elearning
