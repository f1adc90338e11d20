/*
 * Builds a fixed-size window with one radio button per document kind, a list of markers to read,
 * and two push buttons. The state is the checked button alone: its id is the index into the list
 * of template file names, and TemplateFile joins that name to the template folder each time it is
 * asked. Opening checks that the file exists and then passes it to the viewer.
 */
#include "documents/TDiplLigumuTeksti.h"

#include "core/FileViewing.h"
#include "documents/WordEngine.h"
#include "platform/prompts/Prompts.h"
#include "documents/DocumentRights.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::documents {

const QStringList& TDiplLigumuTeksti::TemplateNames()
{
    // The position in this list is the id of the radio button, so the order must match the
    // captions in the constructor: id 3 is the study contract in both.
    static const QStringList names = {QStringLiteral("DiplomaPielLV.docx"), QStringLiteral("DiplomaPielEN.docx"),
                                      QStringLiteral("DiplomaPielIT.docx"), QStringLiteral("StudijuLigums.docx")};
    return names;
}

const QStringList& TDiplLigumuTeksti::MarkerList()
{
    // Each line becomes one label in the window; the text after the dash explains the marker to
    // the reader.
    static const QStringList markers = {
        QStringLiteral("<DIPL_NR> - Diploma numurs"),
        QStringLiteral("<UZVARDS> - Uzvārds"),
        QStringLiteral("<VARDS> - Vārds"),
        QStringLiteral("<PERS_KODS> - Personas kods"),
        QStringLiteral("<KLASIFNOS> - Kvalifikācijas nosaukums"),
        QStringLiteral("<KURSA_NOS> - Kursa nosaukums"),
        QStringLiteral("<KREDITPUNKTI> - Kredītpunkti"),
        QStringLiteral("<ECTS_PUNKTI> - ECTS kredītpunkti"),
        QStringLiteral("<ATZIME> - Vērtējums"),
        QStringLiteral("<DIREKT_FIO> - Direktors"),
        QStringLiteral("<DIPL_NOS> - Diplomdarba nosaukums"),
        QStringLiteral("SUM<LAUKS> - Lauka summēšana"),
        QStringLiteral("<ATZ_ATSIFR> - Atzīmes atšifrējums vārdiem"),
    };
    return markers;
}

TDiplLigumuTeksti::TDiplLigumuTeksti(QWidget* owner)
    : AdminWindow(rights::TemplateTexts, owner)
{
    setObjectName(QStringLiteral("TDiplLigumuTeksti"));
    setWindowTitle(QStringLiteral("Diploma / līguma formas labošana"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    auto* kinds = new QGroupBox(QStringLiteral("Dokumenta veids"), this);
    auto* kindsLayout = new QVBoxLayout(kinds);
    DokumentaVeids = new QButtonGroup(this);
    const QStringList items = {QStringLiteral("Diploma pielikums latviski"), QStringLiteral("Diploma pielikums angliski"),
                               QStringLiteral("Diploma pielikums itāliski"), QStringLiteral("Studiju līgums ")};
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], kinds);
        // The id is set to the list index on purpose, since Choice returns it and TemplateFile
        // looks the name up by it.
        DokumentaVeids->addButton(button, i);
        kindsLayout->addWidget(button);
    }
    // With one button checked from the start, an exclusive group keeps a choice at all times, so
    // Choice does not give -1 for a window in use.
    DokumentaVeids->button(0)->setChecked(true);

    auto* GroupBox1 = new QGroupBox(QStringLiteral("Vadības simboli"), this);
    auto* markersLayout = new QVBoxLayout(GroupBox1);
    for (const QString& marker : MarkerList())
        markersLayout->addWidget(new QLabel(marker, GroupBox1));

    auto* btIelasit = new QPushButton(QStringLiteral("Atvērt MsWord"), this);
    auto* btClose = new QPushButton(QStringLiteral("Aizvērt"), this);
    btIelasit->setObjectName(QStringLiteral("btIelasit"));
    btClose->setObjectName(QStringLiteral("btClose"));
    connect(btIelasit, &QPushButton::clicked, this, &TDiplLigumuTeksti::btIelasitClick);
    connect(btClose, &QPushButton::clicked, this, &TDiplLigumuTeksti::btCloseClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btIelasit);
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kinds);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    // Ties the window to the size its contents ask for, so the user cannot resize it and it grows
    // when labels are added.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TDiplLigumuTeksti::Choice() const
{
    return DokumentaVeids->checkedId();
}

void TDiplLigumuTeksti::SetChoice(int choice)
{
    // An id without a button gives null here, and the present choice then stays.
    if (QAbstractButton* button = DokumentaVeids->button(choice))
        button->setChecked(true);
}

QString TDiplLigumuTeksti::TemplateFile() const
{
    // A choice of -1 falls back to the first template. An index past the end would give an empty
    // name and not a crash, because value() checks the range.
    return QDir(TemplateFolder()).filePath(TemplateNames().value(qMax(0, Choice())));
}

void TDiplLigumuTeksti::btIelasitClick()
{
    const QString file = TemplateFile();
    // A folder of that name counts as missing too. The return keeps the viewer from being called
    // with a name that leads to no file.
    if (!QFileInfo(file).isFile()) {
        kv::prompts().message(QStringLiteral("Veidne \"%1\" nav atrasta !!!").arg(file), kv::Prompts::Icon::Warning,
                              QString(), this);
        return;
    }
    kv::core::ViewFile(file, this, QStringLiteral("Veidni \"%1\" neizdevās atvērt !!!").arg(file));
}

void TDiplLigumuTeksti::btCloseClick()
{
    close();
}

QWidget* CreateTemplateChoiceWindow(QWidget* owner)
{
    return new TDiplLigumuTeksti(owner);
}

} // namespace kv::documents
