/*
 * Edits the settings row through controls found by column name, so SettingColumns() drives the
 * setup, the filling and the collecting alike. m_shown keeps the row as last loaded or saved; fill
 * puts it on the controls, and collect builds an edited copy from them. The store receives both
 * rows and writes only the differences, which is why m_shown must not change while the user is
 * typing. A save closes the window, whereas a euro conversion leaves it open and loads the row
 * again; both refresh what the session holds.
 */
#include "core/admin/TSistemasIestatijumi.h"

#include "ui_TSistemasIestatijumi.h"

#include "core/DateFormat.h"
#include "core/Rights.h"
#include "core/Startup.h"
#include "core/admin/EurConversion.h"
#include "core/ui/DateField.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "core/RightCodes.h"

#include <QDate>
#include <algorithm>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QIntValidator>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace kv::core {

namespace {
// Characters a text field shows at least, and its frame and inner margins.
constexpr int kShownCharacters = 24;
constexpr int kFieldFrame = 12;
} // namespace

TSistemasIestatijumi::TSistemasIestatijumi(QWidget* owner)
    : AdminWindow(rights::SystemSettings, owner)
    , ui(std::make_unique<Ui::TSistemasIestatijumi>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("TSistemasIestatijumi"));
    // every edit control is named after its column
    for (const SettingColumn& c : SettingColumns()) {
        // A column added to SettingColumns() needs a control with the same object name in the
        // form, and of the class its kind implies: the casts here, in fill and in collect go by
        // the kind and are not checked at run time.
        QWidget* w = findChild<QWidget*>(c.name);
        Q_ASSERT(w);
        if (c.kind == SettingKind::Text || c.kind == SettingKind::Secret) {
            auto* edit = static_cast<QLineEdit*>(w);
            // Stops typing at the length the column can hold, so a too long text does not get as
            // far as the database.
            edit->setMaxLength(c.length);
            // wide enough for what such a field usually holds (a host with
            // its port, an account number), whatever room the form would give
            const int shown = std::min(c.length, kShownCharacters);
            // The width is that of a row of zeros plus the frame: a column of 11 characters gets
            // room for 11, one of 100 only for 24.
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(shown, u'0')) + kFieldFrame);
        }
        else if (c.kind == SettingKind::Integer)
            static_cast<QLineEdit*>(w)->setValidator(new QIntValidator(w));
        else if (c.kind == SettingKind::Decimal)
            w->setLocale(QLocale::system()); // the time slots show the workstation's decimal point, as amounts do
        m_editors.insert(c.name, w);
    }
    m_pages = ui->pgLapas;
    m_save = ui->btSave;
    m_convert = ui->btEurParrekins;
    m_status = ui->StatusBar;
    connect(m_save, &QPushButton::clicked, this, &TSistemasIestatijumi::btSaveClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSistemasIestatijumi::BitBtn1Click);
    connect(m_convert, &QPushButton::clicked, this, &TSistemasIestatijumi::btEurParrekinsClick);
}

// Defined here, where the Ui class is complete, because the unique_ptr has to delete it.
TSistemasIestatijumi::~TSistemasIestatijumi() = default;

void TSistemasIestatijumi::shown()
{
    // Without the edit right the window still opens for viewing, with both writing buttons off.
    const bool canEdit = allowed(RightFlag::Edit);
    m_save->setEnabled(canEdit);
    m_convert->setEnabled(canEdit);
    // every showing starts from the stored values; abandoned edits are gone
    try {
        m_shown = SystemSettingsStore::load();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Iestatījumus nolasīt neizdevās."), e.serverText(), this);
        // An empty row takes the place of the last one, so the fields do not show values from an
        // earlier showing as if they had just been read.
        m_shown = SystemSettingsRow();
    }
    fill(m_shown);
    if (m_shown.secretUnreadable) {
        // an empty field would look like no password at all
        auto* pw = static_cast<QLineEdit*>(m_editors.value(QStringLiteral("USER_PASW_IN")));
        // A placeholder is not the field's text: collect still reads the field as empty, so this
        // notice cannot be stored as a password.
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
            // A null number leaves the field empty, so it can be told from a stored 0.
            static_cast<QLineEdit*>(w)->setText(v.isValid() ? QString::number(v.toInt()) : QString());
            break;
        case SettingKind::Date:
            static_cast<QLineEdit*>(w)->setText(v.toDate().isValid() ? v.toDate().toString(kDateFormat) : QString());
            break;
        case SettingKind::Decimal:
            // A spin box has no empty state, so a null shows as zero.
            static_cast<QDoubleSpinBox*>(w)->setValue(v.toDouble());
            break;
        case SettingKind::Flag:
            // Anything but T, null included, leaves the box unticked.
            static_cast<QCheckBox*>(w)->setChecked(v.toString() == QLatin1String("T"));
            break;
        }
    }
}

// Returns false when a date cannot be read; the row is then only partly filled and must not be
// used.
bool TSistemasIestatijumi::collect(SystemSettingsRow& row)
{
    // Starting from the shown row carries over isn, eurFlag and secretUnreadable, which have no
    // control of their own.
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
            auto* field = static_cast<kv::ui::DateField*>(w);
            // Text that is no date, such as 31 February, stops the collecting, while an empty
            // field passes and becomes a null below.
            if (!field->date().isValid() && !field->text().trimmed().isEmpty()) {
                m_pages->setCurrentIndex(0); // the field's page first, where it is told
                field->verify();
                return false;
            }
            v = field->date().isValid() ? QVariant(field->date()) : QVariant();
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
    // The right is checked again here, apart from the button's state, which was set when the
    // window was shown.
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
    // Reached only after a successful save, so after a failure the next try still compares with
    // the row as it was loaded.
    m_shown = edited;
    followInSession();
    close();
}

void TSistemasIestatijumi::followInSession()
{
    // what the session holds of the settings (the institution's name in the
    // e-mails and printouts) takes effect now, not at the next login
    try {
        // The settings are already committed at this point, so an error is only reported and the
        // caller goes on.
        RefreshInstitutionDetails();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Iestatījumi ir saglabāti, bet tos neizdevās nolasīt no jauna; "
                                             "iestādes nosaukums stāsies spēkā nākamajā pieslēgšanās reizē."),
                              e.serverText(), this);
    }
}

void TSistemasIestatijumi::BitBtn1Click()
{
    // Edits are dropped without a question; the next showing loads the stored row again.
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
        // showMessage only schedules a repaint, which would wait until the conversion returns to
        // the event loop; repaint draws the text at once.
        m_status->repaint();
    };
    // The conversion gets the shown and the edited row, as a save does. With any other outcome the
    // window stays as it is, with the user's input.
    if (EurConversion::run(&m_shown, &edited, status, &EurConversion::askUser) != EurConversion::Outcome::Converted)
        return;
    followInSession(); // the conversion stored the page's edits too
    try {
        // The stored row has changed, so it becomes the new base for comparison; otherwise a later
        // save would compare with values from before the conversion.
        m_shown = SystemSettingsStore::load();
        fill(m_shown);
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Iestatījumus nolasīt neizdevās."), e.serverText(), this);
    }
    // Shown even if reading back failed, since the conversion itself is complete by then.
    m_status->showMessage(QStringLiteral("Konvertācija pabeigta."));
}

} // namespace kv::core
