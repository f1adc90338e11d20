/*
 * Lists the teachers, filtered by three radio buttons, and opens one kept card for editing. The
 * button ids 0 to 2 are the TeacherFilter values, and listSql reads the checked one each time the
 * list is loaded. The CSV import asks for a file, runs under a progress dialog, and then reloads
 * the list before it shows the result.
 */
#include "masterdata/TPasniedzejiKlasif.h"

#include "core/Rights.h"
#include "masterdata/MasterTables.h"
#include "masterdata/TeacherImport.h"
#include "masterdata/Tn_pasniedzejs.h"
#include "platform/clock/Clock.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "masterdata/MasterRights.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::masterdata {

namespace {
const QString kLastFileKey = QStringLiteral("PasnKlasif/PasniedzejiCSV");
}

TPasniedzejiKlasif::TPasniedzejiKlasif(QWidget* parent)
    : ListWindow(parent)
    , m_filter(new QButtonGroup(this))
    , m_import(new QAction(QStringLiteral("Pasniedzēju imports no CSV faila"), this))
{
    setObjectName(QStringLiteral("TPasniedzejiKlasif"));
    Config c;
    c.caption = QStringLiteral("Pasniedzēju saraksts");
    c.rightsCode = rights::Teachers;
    c.viewRight = rights::Teachers;
    c.editAllowsView = true;
    c.keepChoice = true;
    c.searchFields = {QStringLiteral("UZVARDS"), QStringLiteral("VARDS"), QStringLiteral("PERS_KODS")};
    c.editCaption = QStringLiteral("Skatīt/Labot");
    c.table = tables::N_PASNIEDZEJS().name;
    setConfig(c);
    setColumns({{QStringLiteral("Uzvārds"), QStringLiteral("UZVARDS")}, {QStringLiteral("Vārds"), QStringLiteral("VARDS")}});

    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("rdAktivie"));
    auto* row = new QHBoxLayout(box);
    const char* items[] = {"Aktīvie", "Neaktīvie", "Visi"};
    // The loop index becomes the button id and is later cast to TeacherFilter, so the captions
    // must keep the order of that enum.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(items[i]), box);
        m_filter->addButton(b, i);
        row->addWidget(b);
    }
    m_filter->button(0)->setChecked(true);
    filterArea()->addWidget(box);
    // idClicked is emitted for a user's click, not for setChecked(), so code that changes the
    // filter has to reload the list itself, as setFilter does.
    connect(m_filter, &QButtonGroup::idClicked, this, [this] { refreshList(); });

    m_import->setObjectName(QStringLiteral("PasniedzjuimportsnoCSVfaila1"));
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(m_import);
    connect(m_import, &QAction::triggered, this, &TPasniedzejiKlasif::importCsv);
}

void TPasniedzejiKlasif::actionsUpdated()
{
    // importing adds teachers: the same right as "Jauns"
    m_import->setEnabled(newAction()->isEnabled());
}

TeacherFilter TPasniedzejiKlasif::filter() const
{
    // checkedId() is -1 when no button is checked; max() turns that into 0, the first filter.
    return TeacherFilter(std::max(0, m_filter->checkedId()));
}

void TPasniedzejiKlasif::setFilter(TeacherFilter filter)
{
    m_filter->button(int(filter))->setChecked(true);
    refreshList();
}

QString TPasniedzejiKlasif::listSql(QVariantMap& params) const
{
    // Today's date is read at each load, so a window left open past midnight uses the new day at
    // its next refresh.
    return TeacherListSql(filter(), kv::clock::today(), params);
}

Tn_pasniedzejs* TPasniedzejiKlasif::card()
{
    if (!m_card)
        m_card = new Tn_pasniedzejs(this);
    return m_card;
}

int TPasniedzejiKlasif::runEditor(int editKey)
{
    Tn_pasniedzejs* c = card();
    c->EditKey = editKey;
    // EditKey is read again after exec(), so a key that the card set while saving is what the list
    // receives. Zero means that nothing was accepted.
    return c->exec() == QDialog::Accepted ? c->EditKey : 0;
}

kv::ui::DeleteRequest TPasniedzejiKlasif::deleteRequest(int key) const
{
    const QString name = grid()->currentValue(QStringLiteral("UZVARDS")).toString() + u' '
        + grid()->currentValue(QStringLiteral("VARDS")).toString();
    return kv::ui::DeleteRequest{&tables::N_PASNIEDZEJS(), key, name, true, name, {}};
}

void TPasniedzejiKlasif::importCsv()
{
    // The right is tested here as well as on the menu action, because importCsv() is public and
    // can be called without the action.
    if (!kv::core::HasRight(rights::Teachers, kv::core::New))
        return;
    auto settings = kv::settings::kolvara();
    const QString path = kv::prompts().openFile(QStringLiteral("Izvēlaties CSV failu, no kura  importēt"),
                                                settings ? settings->value(kLastFileKey).toString() : QString(),
                                                QStringLiteral("CSV faili (*.CSV *.csv)"),
                                                this);
    if (path.isEmpty()) {
        refreshList();
        return;
    }
    // Without settings the import still runs; the path is just not remembered for the next file
    // dialog.
    if (settings) {
        settings->setValue(kLastFileKey, path);
        settings.sync();
    }
    TeacherImportReport report;
    {
        // The inner block ends the progress dialog's life before the list is reloaded and the
        // result is shown.
        kv::ui::DialogProgress progress(this, QStringLiteral("Pasniedzēju imports"));
        report = ImportTeachersFile(path, progress);
    }
    refreshList();
    kv::ui::ShowImportResult(report, TeacherImportWording(), this);
}

} // namespace kv::masterdata
