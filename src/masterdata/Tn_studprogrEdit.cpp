/*
 * Builds the study programme form: a page of main data, mostly bound through the binder, and a
 * page of semester ticks for six study years. The ticks have no binding of their own, so fillExtra
 * sets them from the KURSS1_SEM to KURSS6_SEM columns and collectExtra turns them back into those
 * columns. The list of base programmes is loaded in beforeFill, and its box is usable only while
 * the transfer box is ticked.
 */
#include "masterdata/Tn_studprogrEdit.h"

#include "core/PickerLists.h"
#include "core/Session.h"
#include "masterdata/MasterRights.h"
#include "masterdata/MasterTables.h"
#include "masterdata/ProgrammeRules.h"
#include "platform/db/Query.h"
#include "core/ValueItems.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::masterdata {

using kv::core::Record;

namespace {
// Each button's group id is the code given with its text, not its position, so texts can be
// reordered without changing stored codes. The group is handed back through the pointer for the
// caller to bind, and belongs to owner rather than to the box.
QGroupBox* radios(QWidget* owner, const QString& title, const QList<std::pair<int, QString>>& items, QButtonGroup** group)
{
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    *group = new QButtonGroup(owner);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i].second, box);
        (*group)->addButton(b, items[i].first);
        // Two columns, filled row by row: the third item, i = 2, lands in row 1, column 0.
        grid->addWidget(b, i / 2, i % 2);
    }
    return box;
}
} // namespace

Tn_studprogrEdit::Tn_studprogrEdit(QWidget* parent)
    : RecordEditor(ProgrammeEditorSpec(), rights::Programmes, parent)
    , m_transfer(new QCheckBox(QStringLiteral("Pārskaitīšana no citas mācību iestādes")))
    , m_base(new QComboBox)
    , m_key(new QLabel)
{
    setObjectName(QStringLiteral("Tn_studprogrEdit"));
    setWindowTitle(QStringLiteral("Studiju programma"));
    auto* tabs = new QTabWidget;
    (new QVBoxLayout(body()))->addWidget(tabs);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabPamatdati"));
    tabs->addTab(page, QStringLiteral("Pamatdati"));
    auto* form = new QFormLayout(page);
    auto edit = [&](const char* column) { return textField(QLatin1String(column)); };
    // Puts two inputs in one form row with a label between them, sharing the width equally. The
    // row is returned so that a caller can append more to it, as the accreditation row does.
    auto pair = [&](QWidget* a, const QString& label, QWidget* b) {
        auto* row = new QHBoxLayout;
        row->addWidget(a, 1);
        row->addWidget(new QLabel(label));
        row->addWidget(b, 1);
        return row;
    };
    auto* duration = new QLineEdit;
    binder().number(duration, QStringLiteral("STUD_ILGUMS"), QStringLiteral("Studiju ilgums"), 1);
    form->addRow(QStringLiteral("Klasifikācijas kods"), pair(edit("KODS"), QStringLiteral("Studiju ilgums"), duration));
    // The key is shown in a label and not bound; fillExtra writes it.
    m_key->setObjectName(QStringLiteral("ISN"));
    form->addRow(QStringLiteral("Iekšējais kods"), pair(m_key, QStringLiteral("Licences Nr"), edit("LICENCES_NR")));
    form->addRow(QStringLiteral("Klasifikācijas nosaukums"), edit("KLASIFNOS"));
    form->addRow(QStringLiteral("Iegūstamais grāds "), edit("IEGUST_GRADS"));
    form->addRow(QStringLiteral("Nosaukums"), edit("GNOS"));
    form->addRow(QStringLiteral("Saīsinājums"), edit("INOS"));
    // radios has to run before the binding, as it is what gives level its group.
    QButtonGroup* level = nullptr;
    form->addRow(radios(this, QStringLiteral("Studiju līmenis"),
                        {{1, QStringLiteral("1. līmeņa augstākā izglītība")}, {2, QStringLiteral("2. līmeņa augstākā izglītība")},
                         {3, QStringLiteral("Profesionālais bakalaurs")}, {4, QStringLiteral("Profesionālais maģistrs")},
                         {5, QStringLiteral("Akadēmiskais bakalaurs")}, {6, QStringLiteral("Akadēmiskais maģistrs")},
                         {7, QStringLiteral("Doktors")}},
                        &level));
    // The codes run from 1 to 7, so a programme without a level matches no button.
    binder().choice(level, QStringLiteral("STUD_LIMENIS"));
    form->addRow(QStringLiteral("Angliski"), edit("GNOS_EN"));
    form->addRow(QStringLiteral("Itāliski"), edit("GNOS_IT"));
    QLineEdit* from = dateField(QStringLiteral("AKREDIT_NO"));
    QLineEdit* to = dateField(QStringLiteral("AKREDIT_LIDZ"));
    auto* credits = new QLineEdit;
    binder().integer(credits, QStringLiteral("KREDITPUNKTI"), QStringLiteral("Kredītp."));
    auto* accreditation = pair(from, QStringLiteral("-"), to);
    accreditation->addWidget(new QLabel(QStringLiteral("Kredītp.")));
    accreditation->addWidget(credits);
    form->addRow(QStringLiteral("Akreditācijas periods"), accreditation);
    form->addRow(QStringLiteral("Programmas direktors"), edit("PROGR_DIREKT"));
    auto* requirements = new QPlainTextEdit;
    binder().memo(requirements, QStringLiteral("PRASIBAS"));
    form->addRow(QStringLiteral("Programmas prasības\n(kvalifikācijas iegūšanas\nnosacījumi )"), requirements);
    QButtonGroup* mode = nullptr;
    form->addRow(radios(this, QStringLiteral("Studiju laiks"),
                        {{0, QStringLiteral("Pilna laika studijas")}, {1, QStringLiteral("Nepilna laika studijas")}}, &mode));
    // Here the codes start at 0, so 0 means full-time studies and is a real choice, not a missing
    // one.
    binder().choice(mode, QStringLiteral("STUD_LAIKS"));
    binder().flag(m_transfer, QStringLiteral("PARSKAITITS"));
    form->addRow(m_transfer);
    binder().comboKey(m_base, QStringLiteral("ISPAMATAPROGR"));
    form->addRow(QStringLiteral("Pamata studiju programma :"), m_base);
    // unticking disables the choice but keeps the stored base programme
    connect(m_transfer, &QCheckBox::toggled, m_base, &QWidget::setEnabled);

    auto* semesters = new QWidget;
    semesters->setObjectName(QStringLiteral("tabSemKursos"));
    tabs->addTab(semesters, QStringLiteral("Semestri kursos"));
    auto* grid = new QGridLayout(semesters);
    // The counts of six years and fourteen semesters are repeated in fillExtra and collectExtra;
    // all three have to change together.
    for (int year = 1; year <= 6; ++year) {
        auto* box = new QGroupBox(QStringLiteral("%1. Kurss").arg(year));
        auto* list = new QListWidget;
        list->setObjectName(QStringLiteral("chkKurss_%1").arg(year));
        for (int k = 1; k <= 14; ++k) {
            auto* item = new QListWidgetItem(QStringLiteral("%1. semestris").arg(k), list);
            // Leaves out the selectable flag, so an item can be ticked but not highlighted.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        (new QVBoxLayout(box))->addWidget(list);
        // Three boxes to a row: year 5 gives 4 / 3 = 1 and 4 % 3 = 1, the middle of the second
        // row.
        grid->addWidget(box, (year - 1) / 3, (year - 1) % 3);
        // Appended in year order, so the list of a year is found at index year - 1.
        m_years << list;
    }
}

void Tn_studprogrEdit::beforeFill()
{
    // the programmes that are not transfer programmes themselves, this one
    // too, and "Nav noteikts" for no base programme
    m_base->clear();
    const kv::db::RowSet rs = kv::core::ProgrammeChoices(kv::core::sessionTransaction(),
                                                         kv::core::ProgrammeOrder::ByNameThenShortName,
                                                         kv::core::ProgrammeSet::BasesForTransfer);
    // Items are labelled with the name followed by the short name, and carry the ISN for the
    // ISPAMATAPROGR binding.
    for (const QVariantList& r : rs.rows) // ISN, INOS, GNOS
        kv::core::AddValueItem(m_base, r.value(2).toString() + u' ' + r.value(1).toString(), r.value(0).toInt());
}

void Tn_studprogrEdit::fillExtra(const Record& record)
{
    const int key = editing().key();
    // A key of 0 or less is not a stored programme's number, so the label stays empty.
    m_key->setText(key > 0 ? QString::number(key) : QString());
    for (int year = 1; year <= 6; ++year) {
        // CheckSemesters turns the column's text into semester numbers counted from 1, while list
        // rows count from 0: semester 5 is row 4. Every box is set either way, so no tick survives
        // from the record shown before.
        const QList<int> checked = CheckSemesters(record.value(QStringLiteral("KURSS%1_SEM").arg(year)).toString());
        QListWidget* list = m_years[year - 1];
        for (int k = 1; k <= 14; ++k)
            list->item(k - 1)->setCheckState(checked.contains(k) ? Qt::Checked : Qt::Unchecked);
    }
    // Needed besides the connection, because toggled is sent only when the tick changes; a box
    // that stays unticked after filling would leave the base programme enabled.
    m_base->setEnabled(m_transfer->isChecked());
}

// The reverse of fillExtra: all six columns are rewritten from the ticks, including those of years
// without any.
void Tn_studprogrEdit::collectExtra(Record& record)
{
    for (int year = 1; year <= 6; ++year) {
        QList<int> checked;
        QListWidget* list = m_years[year - 1];
        // Numbers are gathered in ascending order whatever order they were ticked in, so ticking 2
        // and then 1 still gives 1, 2.
        for (int k = 1; k <= 14; ++k)
            if (list->item(k - 1)->checkState() == Qt::Checked)
                checked << k;
        record[QStringLiteral("KURSS%1_SEM").arg(year)] = CollectSemesters(checked);
    }
}

} // namespace kv::masterdata
