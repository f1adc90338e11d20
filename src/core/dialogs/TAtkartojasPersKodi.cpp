/*
 * Asks the user which of several students with the same personal code is meant.
 * RegisterCoreDialogs hands the registry a chooser, whose choose method passes the code to the
 * dialog, runs it modally and returns the key of the picked student. The dialog object is reused
 * between calls, so showEvent clears and refills the list at each showing.
 */
#include "core/dialogs/TAtkartojasPersKodi.h"
#include "core/ListReading.h"

#include "core/Registry.h"
#include "core/ValueItems.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace kv::core {

TAtkartojasPersKodi::TAtkartojasPersKodi(QWidget* parent)
    : QDialog(parent)
    , cmbStudents(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Ir vairāki studenti ar šo personas kodu :"));
    cmbStudents->setObjectName(QStringLiteral("cmbStudents"));
    cmbStudents->setMaxVisibleItems(9);
    cmbStudents->setMinimumContentsLength(60);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Students"), this));
    layout->addWidget(cmbStudents);
    layout->addWidget(buttons);
}

int TAtkartojasPersKodi::selectedIsn() const
{
    return cmbStudents->currentData().toInt();
}

void TAtkartojasPersKodi::showEvent(QShowEvent* event)
{
    cmbStudents->clear();
    kv::core::ReadListsReporting(this, [this] {
        for (const DuplicateStudent& s : StudentsWithPersonalCode(PersKods))
            kv::core::AddValueItem(cmbStudents, s.text, s.isn);
    });
    // With no students the index is -1, currentData is invalid and selectedIsn returns 0.
    cmbStudents->setCurrentIndex(cmbStudents->count() > 0 ? 0 : -1);
    QDialog::showEvent(event);
}

DialogPersonalCodeChooser::~DialogPersonalCodeChooser()
{
    // A widget may only go while the application still exists; at the very
    // end of the run the process takes it with it.
    if (QApplication::instance())
        delete m_dialog;
}

int DialogPersonalCodeChooser::choose(const QString& personalCode)
{
    if (!m_dialog)
        m_dialog = new TAtkartojasPersKodi();
    // Set before exec, because showEvent reads it while the dialog opens.
    m_dialog->PersKods = personalCode;
    m_dialog->exec();
    return m_dialog->selectedIsn();
}

void RegisterCoreDialogs(Registry& registry)
{
    // Static because the registry is given only its address. It is destroyed after main returns,
    // when the application object may already be gone.
    static DialogPersonalCodeChooser chooser;
    registry.provide<PersonalCodeChooser>(&chooser);
}

} // namespace kv::core
