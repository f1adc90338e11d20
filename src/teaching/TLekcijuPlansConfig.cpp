/*
 * Builds a dialog of export choices, fills it from stored settings and writes every later change
 * straight back. The constructor creates the widgets, loads the options into them and only then
 * connects their signals, so loading stores nothing. From then on the widgets hold the state:
 * options() reads them, and store() saves that whole reading, whichever control changed.
 */
#include "teaching/TLekcijuPlansConfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::teaching {

TLekcijuPlansConfig::TLekcijuPlansConfig(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TLekcijuPlansConfig"));
    setWindowTitle(QStringLiteral("Lekciju plāna iestādīšana"));
    auto* box = new QGroupBox(QStringLiteral("Eksports uz EXCEL"));
    auto* courses = new QGroupBox(QStringLiteral("Studiju kursi"));
    auto* coursesLayout = new QVBoxLayout(courses);
    rdStudKursi = new QButtonGroup(this);
    const QStringList items = {QStringLiteral("Pilnais nosaukums"), QStringLiteral("Kods"), QStringLiteral("Neievietot")};
    // The index doubles as the button id and as the value of ExportOptions::courses: choosing
    // "Kods" gives 1. Reordering the texts would change what a stored number means.
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i));
        rdStudKursi->addButton(b, i);
        coursesLayout->addWidget(b);
    }
    chkStudProgrmma = new QCheckBox(QStringLiteral("Studiju programma"));
    chkTemas = new QCheckBox(QStringLiteral("Lekciju tēmas"));
    chkPiezimes = new QCheckBox(QStringLiteral("Piezīmes"));
    chkPasniedzejs = new QCheckBox(QStringLiteral("Pasniedzēja vārds, uzvārds"));
    auto* checks = new QVBoxLayout;
    for (QCheckBox* c : {chkStudProgrmma, chkTemas, chkPiezimes, chkPasniedzejs})
        checks->addWidget(c);
    checks->addStretch();
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(courses);
    // The check boxes get their parent here, when their layout joins that of the group box.
    boxLayout->addLayout(checks);

    auto* close = new QPushButton(QStringLiteral("Aizvērt"));
    close->setObjectName(QStringLiteral("btClose"));
    // Closing has nothing to save, and leaving with Escape undoes nothing, because each change is
    // already stored.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    const ExportOptions o = LoadExportOptions(m_settings);
    // The loaded number has to be one of the ids given above, 0 to 2; button() returns null for
    // others.
    rdStudKursi->button(o.courses)->setChecked(true);
    chkStudProgrmma->setChecked(o.programme);
    chkTemas->setChecked(o.topics);
    chkPiezimes->setChecked(o.notes);
    chkPasniedzejs->setChecked(o.teacher);
    // Reads the widgets back, so all five options must be set before this.
    m_settings.applied(ExportOptionsValues(options()));
    connect(rdStudKursi, &QButtonGroup::idClicked, this, [this] { store(); });
    for (QCheckBox* c : {chkStudProgrmma, chkTemas, chkPiezimes, chkPasniedzejs})
        connect(c, &QCheckBox::toggled, this, [this] { store(); });
    setFixedSize(sizeHint());
}

ExportOptions TLekcijuPlansConfig::options() const
{
    ExportOptions o;
    // checkedId() is -1 while no radio button is chosen; the full course name is used then.
    o.courses = rdStudKursi->checkedId() < 0 ? ExportOptions::CourseName : rdStudKursi->checkedId();
    o.programme = chkStudProgrmma->isChecked();
    o.topics = chkTemas->isChecked();
    o.notes = chkPiezimes->isChecked();
    o.teacher = chkPasniedzejs->isChecked();
    return o;
}

void TLekcijuPlansConfig::store()
{
    m_settings.save(ExportOptionsValues(options()));
}

} // namespace kv::teaching
