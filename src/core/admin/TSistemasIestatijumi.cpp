#include "core/admin/TSistemasIestatijumi.h"

#include "core/DateFormat.h"
#include "core/Rights.h"
#include "core/admin/EurConversion.h"
#include "core/ui/DateField.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "core/RightCodes.h"

#include <QDate>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::core {

TSistemasIestatijumi::TSistemasIestatijumi(QWidget* owner)
    : AdminWindow(rights::SystemSettings, owner)
{
    setObjectName(QStringLiteral("TSistemasIestatijumi"));
    setWindowTitle(QStringLiteral("Sistēmas iestatījumi"));

    for (const SettingColumn& c : SettingColumns()) {
        QWidget* w = nullptr;
        switch (c.kind) {
        case SettingKind::Text:
        case SettingKind::Secret: {
            auto* e = new QLineEdit(this);
            e->setMaxLength(c.length);
            if (c.kind == SettingKind::Secret)
                e->setEchoMode(QLineEdit::Password);
            w = e;
            break;
        }
        case SettingKind::Integer: {
            auto* e = new QLineEdit(this);
            e->setValidator(new QIntValidator(e));
            w = e;
            break;
        }
        case SettingKind::Date: {
            w = new kv::ui::DateField(this);
            break;
        }
        case SettingKind::Decimal: {
            auto* e = new QDoubleSpinBox(this);
            e->setDecimals(2);
            e->setRange(0, 24);
            e->setSingleStep(0.05);
            w = e;
            break;
        }
        case SettingKind::Flag:
            w = new QCheckBox(this);
            break;
        }
        w->setObjectName(c.name);
        m_editors.insert(c.name, w);
    }

    m_pages = new QTabWidget(this);
    m_pages->addTab(buildOrganisationPage(), QStringLiteral("Organizācijas dati"));
    m_pages->addTab(buildLessonsPage(), QStringLiteral("Nodarbību laiki"));
    m_pages->addTab(buildParametersPage(), QStringLiteral("Parametri"));

    m_save = new QPushButton(QStringLiteral("Saglabāt"), this);
    m_save->setObjectName(QStringLiteral("btSave"));
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    connect(m_save, &QPushButton::clicked, this, &TSistemasIestatijumi::btSaveClick);
    connect(close, &QPushButton::clicked, this, &TSistemasIestatijumi::BitBtn1Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
}

QWidget* TSistemasIestatijumi::editor(const QString& column)
{
    return m_editors.value(column);
}

QWidget* TSistemasIestatijumi::buildOrganisationPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Iestādes nosaukums :"), editor("ORGNOS"));
    form->addRow(QStringLiteral("Reģ.Nr izglītības iestāžu reģistrā :"), editor("REG_NR_IZGLIT"));
    form->addRow(QStringLiteral("Reģ.Nr komercreģistrā"), editor("REG_NR"));
    form->addRow(QStringLiteral("Adrese :"), editor("ORGADR"));
    auto* accreditation = new QHBoxLayout;
    accreditation->addWidget(editor("AKREDIT_NR"));
    accreditation->addWidget(new QLabel(QStringLiteral("Datums :")));
    accreditation->addWidget(editor("AKREDIT_DAT"));
    form->addRow(QStringLiteral("Akreditācijas lapas numurs :"), accreditation);
    form->addRow(QStringLiteral("Direkt/Rektora vārds, uzv."), editor("DIREKT_FIO"));
    auto* director = new QHBoxLayout;
    director->addWidget(editor("DIREKT_TEL"));
    director->addWidget(new QLabel(QStringLiteral("Amats :")));
    director->addWidget(editor("DIREKTAMATS"));
    form->addRow(QStringLiteral("Direktora/Rektora telefons :"), director);
    auto* methodist = new QHBoxLayout;
    methodist->addWidget(editor("METODIKE_FIO"));
    methodist->addWidget(new QLabel(QStringLiteral("Amats :")));
    methodist->addWidget(editor("METODIKE_AMATS"));
    form->addRow(QStringLiteral("Metodiķa(-es) vārds, uzv."), methodist);

    auto* orders = new QGroupBox(QStringLiteral("Pavēļu numuri :"));
    auto* of = new QFormLayout(orders);
    of->addRow(QStringLiteral("Nemainīgā daļa"), editor("PAVNR_PREFIX"));
    of->addRow(QStringLiteral("Mainīgā daļa(skaitītājs)"), editor("PAVNR_COUNTER"));
    of->addRow(QStringLiteral("Pavēles nobīde no augšas"), editor("PAVELETOPOFFSET"));

    auto* mail = new QGroupBox(QStringLiteral("Dati par e-mail"));
    auto* mf = new QFormLayout(mail);
    mf->addRow(QStringLiteral("Izejošais HOST"), editor("HOST_OUT"));
    mf->addRow(QStringLiteral("e-mail vārds :"), editor("USER_NAME_MAIL"));
    mf->addRow(QStringLiteral("e-mail :"), editor("USER_MAIL"));
    mf->addRow(QStringLiteral("Ienāk. HOST"), editor("HOST_IN"));
    mf->addRow(QStringLiteral("e-mail vārds :"), editor("USER_NAME_MAIL_IN"));
    mf->addRow(QStringLiteral("parole :"), editor("USER_PASW_IN"));

    auto* bank = new QGroupBox(QStringLiteral("Bankas rekvizīti"));
    auto* bf = new QFormLayout(bank);
    bf->addRow(QStringLiteral("Banka :"), editor("BANKNOS"));
    bf->addRow(QStringLiteral("Bankas kods"), editor("BANKKODS"));
    bf->addRow(QStringLiteral("Bankas konts"), editor("BANKKONTS"));

    auto* groups = new QHBoxLayout;
    groups->addWidget(orders);
    groups->addWidget(mail);
    groups->addWidget(bank);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(groups);
    layout->addStretch();
    return page;
}

QWidget* TSistemasIestatijumi::buildLessonsPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout;
    for (int i = 1; i <= 20; ++i) {
        // two columns of ten lessons
        const int row = (i - 1) % 10;
        const int col = (i - 1) / 10 * 3;
        grid->addWidget(new QLabel(QStringLiteral("%1. nodarbība").arg(i)), row, col);
        grid->addWidget(editor(QStringLiteral("LAIKS%1_NO").arg(i)), row, col + 1);
        grid->addWidget(editor(QStringLiteral("LAIKS%1_LIDZ").arg(i)), row, col + 2);
    }
    auto* days = new QGroupBox(QStringLiteral("Darba dienas"));
    auto* dl = new QVBoxLayout(days);
    const QStringList names = {"Pirmdiena", "Otrdiena", "Trešdiena", "Ceturdiena", "Piektdiena", "Sestdiena", "Svētdiena"};
    for (int d = 1; d <= 7; ++d) {
        auto* box = static_cast<QCheckBox*>(editor(QStringLiteral("WORKDAY_%1").arg(d)));
        box->setText(names[d - 1]);
        dl->addWidget(box);
    }
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(days);
    return page;
}

QWidget* TSistemasIestatijumi::buildParametersPage()
{
    auto* page = new QWidget;
    m_convert = new QPushButton(QStringLiteral("Cenu pārrēķins LVL->EUR"), page);
    m_convert->setObjectName(QStringLiteral("btEurParrekins"));
    connect(m_convert, &QPushButton::clicked, this, &TSistemasIestatijumi::btEurParrekinsClick);
    m_status = new QStatusBar(page);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_convert, 0, Qt::AlignLeft);
    layout->addStretch();
    layout->addWidget(m_status);
    return page;
}

void TSistemasIestatijumi::shown()
{
    const bool canEdit = allowed(RightFlag::Edit);
    m_save->setEnabled(canEdit);
    m_convert->setEnabled(canEdit);
    // every showing starts from the stored values; abandoned edits are gone
    try {
        m_shown = SystemSettingsStore::load();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Iestatījumus nolasīt neizdevās."), e.serverText(), this);
        m_shown = SystemSettingsRow();
    }
    fill(m_shown);
    if (m_shown.secretUnreadable) {
        // an empty field would look like no password at all
        auto* pw = static_cast<QLineEdit*>(m_editors.value(QStringLiteral("USER_PASW_IN")));
        pw->setPlaceholderText(QStringLiteral("saglabātā parole nav nolasāma"));
        kv::prompts().message(
            QStringLiteral("Saglabāto ienākošā e-pasta paroli šajā darbstacijā nevar nolasīt: tā aizsargāta ar citu "
                           "instalācijas atslēgu. Iekopējiet instalācijas atslēgu %1 no tās darbstacijas, kur parole "
                           "saglabāta, vai ievadiet paroli no jauna.")
                .arg(kv::settings::secretKeyFile()),
            kv::Prompts::Icon::Warning, QString(), this);
    }
}

void TSistemasIestatijumi::fill(const SystemSettingsRow& row)
{
    for (const SettingColumn& c : SettingColumns()) {
        QWidget* w = m_editors.value(c.name);
        const QVariant v = row.value(c.name);
        switch (c.kind) {
        case SettingKind::Text:
        case SettingKind::Secret:
            static_cast<QLineEdit*>(w)->setText(v.toString());
            break;
        case SettingKind::Integer:
            static_cast<QLineEdit*>(w)->setText(v.isValid() ? QString::number(v.toInt()) : QString());
            break;
        case SettingKind::Date:
            static_cast<QLineEdit*>(w)->setText(v.toDate().isValid() ? v.toDate().toString(kDateFormat) : QString());
            break;
        case SettingKind::Decimal:
            static_cast<QDoubleSpinBox*>(w)->setValue(v.toDouble());
            break;
        case SettingKind::Flag:
            static_cast<QCheckBox*>(w)->setChecked(v.toString() == QLatin1String("T"));
            break;
        }
    }
}

bool TSistemasIestatijumi::collect(SystemSettingsRow& row)
{
    row = m_shown;
    for (const SettingColumn& c : SettingColumns()) {
        QWidget* w = m_editors.value(c.name);
        QVariant v;
        switch (c.kind) {
        case SettingKind::Text:
        case SettingKind::Secret:
            v = static_cast<QLineEdit*>(w)->text();
            break;
        case SettingKind::Integer:
            v = static_cast<QLineEdit*>(w)->text().trimmed();
            break;
        case SettingKind::Date: {
            const QString text = static_cast<QLineEdit*>(w)->text();
            if (QString(text).remove(u'.').trimmed().isEmpty())
                break;
            const QDate d = static_cast<kv::ui::DateField*>(w)->date();
            if (!d.isValid()) {
                m_pages->setCurrentIndex(0);
                w->setFocus();
                kv::prompts().message(QStringLiteral("Nekorekts datums !!!"), kv::Prompts::Icon::Warning, QString(), this);
                return false;
            }
            v = d;
            break;
        }
        case SettingKind::Decimal:
            v = static_cast<QDoubleSpinBox*>(w)->value();
            break;
        case SettingKind::Flag:
            v = static_cast<QCheckBox*>(w)->isChecked() ? QStringLiteral("T") : QStringLiteral("F");
            break;
        }
        row.values.insert(c.name, v);
    }
    return true;
}

void TSistemasIestatijumi::btSaveClick()
{
    if (!allowed(RightFlag::Edit))
        return;
    SystemSettingsRow edited;
    if (!collect(edited))
        return;
    try {
        SystemSettingsStore::save(m_shown, edited);
    } catch (const kv::db::DbError& e) {
        // the window stays open with the user's input
        kv::prompts().failure(QStringLiteral("Iestatījumus saglabāt neizdevās."), e.serverText(), this);
        return;
    }
    m_shown = edited;
    close();
}

void TSistemasIestatijumi::BitBtn1Click()
{
    close();
}

void TSistemasIestatijumi::btEurParrekinsClick()
{
    if (!allowed(RightFlag::Edit))
        return;
    SystemSettingsRow edited;
    if (!collect(edited))
        return;
    const auto status = [this](const QString& text) {
        m_status->showMessage(text);
        m_status->repaint();
    };
    if (EurConversion::run(&m_shown, &edited, status, &EurConversion::askUser) != EurConversion::Outcome::Converted)
        return;
    try {
        m_shown = SystemSettingsStore::load();
        fill(m_shown);
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Iestatījumus nolasīt neizdevās."), e.serverText(), this);
    }
    m_status->showMessage(QStringLiteral("Konvertācija pabeigta."));
}

} // namespace kv::core
