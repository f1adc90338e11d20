/*
 * Lets the user choose a folder, a previous export date, a study year and student groups, then
 * writes the export files for them. The constructor builds the form and fills it from the stored
 * settings, while the group list waits for shown(). A click on the export button checks the input,
 * has BuildViisFiles() produce the contents in memory and passes them to WriteViisFiles(). Folder
 * and date go back to the settings when the window closes, whether or not an export was made.
 */
#include "statereports/TExportVIIS.h"

#include "core/FileViewing.h"
#include "core/MyProcDates.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/WindowGuard.h"
#include "core/ui/DateField.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "statereports/StateReportRights.h"
#include "statereports/ViisExport.h"
#include "core/ValueItems.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace kv::statereports {

namespace {

// The constructor reads its keys with this prefix and settingsValues() writes them with it, so
// both must keep using the same one or stored values are no longer found.
const QString kGroup = QStringLiteral("ExportVIIS");

} // namespace

TExportVIIS::TExportVIIS(QWidget* owner) : AdminWindow(QString::fromLatin1(rights::ViisExport), owner)
{
    setObjectName(QStringLiteral("TExportVIIS"));
    setWindowTitle(QStringLiteral("Datu eksports uz VIIS CSV formatā"));
    auto* grid = new QGridLayout(this);
    btExpFails = new QPushButton(QStringLiteral("Eksporta katalogs"), this);
    shVIISDir = new QLineEdit(this);
    grid->addWidget(btExpFails, 0, 0);
    grid->addWidget(shVIISDir, 0, 1, 1, 3);
    dtIepExpDatums = new kv::ui::DateField(this);
    dtIepExpDatums->setObjectName(QStringLiteral("dtIepExpDatums"));
    grid->addWidget(new QLabel(QStringLiteral("Iepriekšējā eksp. datums :"), this), 1, 0);
    grid->addWidget(dtIepExpDatums, 1, 1);
    cmbMacGads = new QComboBox(this);
    grid->addWidget(new QLabel(QStringLiteral("Mācību gads"), this), 1, 2);
    grid->addWidget(cmbMacGads, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Grupas eksportam :"), this), 2, 0, 1, 4);
    chkGrupas = new QListWidget(this);
    // Groups run down a column and continue in the next one; Adjust lays them out again when the
    // window is resized.
    chkGrupas->setFlow(QListView::TopToBottom);
    chkGrupas->setWrapping(true);
    chkGrupas->setResizeMode(QListView::Adjust);
    grid->addWidget(chkGrupas, 3, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    btExport = new QPushButton(QStringLiteral("Eksportēt"), this);
    btClose = new QPushButton(QStringLiteral("Aizvērt"), this);
    buttons->addStretch();
    buttons->addWidget(btExport);
    buttons->addWidget(btClose);
    grid->addLayout(buttons, 4, 0, 1, 4);
    connect(btExpFails, &QPushButton::clicked, this, &TExportVIIS::btExpFailsClick);
    connect(btExport, &QPushButton::clicked, this, &TExportVIIS::btExportClick);
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);

    // the study years up to the next one, starting on the current one
    const QDate today = kv::clock::today();
    // A study year is named by its starting autumn, with September as the first month: 15 March
    // 2024 gives 2023 and so "2023/2024", 1 September 2024 gives "2024/2025".
    const int year = today.month() >= 9 ? today.year() : today.year() - 1;
    cmbMacGads->addItems(kv::core::StudyYearList().split(u'\n'));
    // The box is not editable, so this only selects an entry whose text matches exactly; without a
    // match the selection stays as it was.
    cmbMacGads->setCurrentText(QStringLiteral("%1/%2").arg(year).arg(year + 1));

    // a refused file: nothing remembered
    shVIISDir->setText(m_settings.value(kGroup + QStringLiteral("/VIISFile")).toString());
    const QDate stored = m_settings.value(kGroup + QStringLiteral("/IeprExpDatums")).toDate();
    // With no stored date, or one that cannot be read as a date, the field starts on today.
    dtIepExpDatums->setDate(stored.isValid() ? stored : today);
    // Must follow the filling of both fields, because settingsValues() reads the values back from
    // the widgets.
    m_settings.applied(settingsValues());
    resize(543, 272);
}

void TExportVIIS::shown()
{
    // A repeated call would append every group a second time, so the list is filled once per
    // window.
    if (m_groupsRead)
        return;
    m_groupsRead = true;
    const kv::db::RowSet r = kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral("SELECT DISTINCT GRUPA FROM N_STUDENTS ORDER BY GRUPA"));
    for (int i = 0; i < r.size(); ++i) {
        // a null group cannot be chosen: the export compares exact texts
        if (!r.value(i, QStringLiteral("GRUPA")).isValid())
            continue;
        QListWidgetItem* item = kv::core::AddValueItem(chkGrupas, r.value(i, QStringLiteral("GRUPA")).toString());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item shows a check box only once it has a check state, so this is needed even for
        // an unticked group.
        item->setCheckState(Qt::Unchecked);
    }
}

void TExportVIIS::btExpFailsClick()
{
    const QString chosen = kv::prompts().folder(QStringLiteral("Eksporta katalogs"), shVIISDir->text(), this);
    // An empty answer leaves the folder already entered untouched.
    if (!chosen.isEmpty())
        shVIISDir->setText(chosen);
}

// The checks run in order and the first that fails ends the click, before any data is read or
// written.
void TExportVIIS::btExportClick()
{
    if (!allowed(kv::core::View)) {
        kv::prompts().message(kv::core::NoRightMessage(), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    if (shVIISDir->text().trimmed().isEmpty()) {
        kv::prompts().message(QStringLiteral("Nav izvēlēts katalogs !!!"), kv::Prompts::Icon::Warning, {}, this);
        btExpFails->setFocus();
        return;
    }
    if (!dtIepExpDatums->verify())
        return;
    if (cmbMacGads->currentText().isEmpty()) {
        kv::prompts().message(QStringLiteral("Nav izvēlēts mācību gads !!!"), kv::Prompts::Icon::Warning, {}, this);
        cmbMacGads->setFocus();
        return;
    }
    ViisInput in;
    in.studyYear = cmbMacGads->currentText();
    in.previousExport = dtIepExpDatums->date();
    for (int i = 0; i < chkGrupas->count(); ++i)
        if (chkGrupas->item(i)->checkState() == Qt::Checked)
            in.groups << kv::core::ValueOf(chkGrupas->item(i));
    if (in.groups.isEmpty()) {
        kv::prompts().message(QStringLiteral("Nav izvēlētas grupas !!!"), kv::Prompts::Icon::Warning, {}, this);
        chkGrupas->setFocus();
        return;
    }
    // Trimmed in the same way as in the check above, so the path tested is the path written to.
    const QString folder = shVIISDir->text().trimmed();
    ViisExportResult files;
    // All contents are built before the first write, so a failed read ends here without reaching
    // WriteViisFiles().
    try {
        files = BuildViisFiles(kv::core::sessionTransaction(), in);
    } catch (const std::exception& e) {
        kv::prompts().failure(QStringLiteral("Eksporta datus nevarēja nolasīt."), QString::fromUtf8(e.what()), this);
        return;
    }
    // The result is an error text; empty means success.
    const QString error = WriteViisFiles(folder, in.studyYear, files.files);
    if (!error.isEmpty()) {
        kv::prompts().failure(error, {}, this);
        return;
    }
    QString text = kv::core::FileMadeText(QStringLiteral("Faili izveidoti !!!"), folder);
    // Values altered to fit the format are listed for the user, and the message then appears as a
    // warning although the files were made.
    if (!files.cleaned.isEmpty())
        text += QStringLiteral("\n\nVērtībās ar \";\", rindas pārnesumu vai tabulāciju tie aizstāti ar \",\" un atstarpi:\n")
            + files.cleaned.join(u'\n');
    kv::prompts().message(text, files.cleaned.isEmpty() ? kv::Prompts::Icon::Information : kv::Prompts::Icon::Warning,
                          {}, this);
}

// The date is the one shown in the field, not the day of the last export. Leaving its key out of
// the map, rather than adding an invalid date, is what protects the stored one.
QVariantMap TExportVIIS::settingsValues() const
{
    QVariantMap values{{kGroup + QStringLiteral("/VIISFile"), shVIISDir->text()}};
    if (dtIepExpDatums->date().isValid()) // a text that is no date keeps the one stored
        values.insert(kGroup + QStringLiteral("/IeprExpDatums"), dtIepExpDatums->date());
    return values;
}

void TExportVIIS::saveSettings()
{
    m_settings.save(settingsValues());
}

// The close button arrives here too, through QWidget::close().
void TExportVIIS::closeEvent(QCloseEvent* event)
{
    saveSettings();
    AdminWindow::closeEvent(event);
}

} // namespace kv::statereports
