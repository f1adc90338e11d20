/*
 * Builds the order wording form in code, with every input bound to its column as it is created, so
 * nothing is filled or collected by hand here. The flag boxes come from two tables, so a flag
 * added to either gets its box and binding without a change in this constructor.
 */
#include "masterdata/Tn_pavele.h"

#include "masterdata/ClassifierRules.h"
#include "masterdata/MasterTables.h"
#include "masterdata/MasterRights.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kv::masterdata {

Tn_pavele::Tn_pavele(QWidget* parent)
    : RecordEditor(OrderWordingEditorSpec(), rights::OrderWordings, parent)
{
    setObjectName(QStringLiteral("Tn_pavele"));
    setWindowTitle(QStringLiteral("Rīkojuma formulējums"));
    auto* layout = new QVBoxLayout(body());
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Formulējums"), textField(QStringLiteral("GNOS")));
    form->addRow(QStringLiteral("Numura sākums"), textField(QStringLiteral("NR_PREFIX")));
    auto* counter = new QLineEdit;
    binder().integer(counter, QStringLiteral("NR_COUNTER"), QStringLiteral("Numura skaitītājs"));
    form->addRow(QStringLiteral("Numura skaitītājs"), counter);
    layout->addLayout(form);

    auto* group = new QGroupBox(QStringLiteral("Maināmie lauki"));
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    int i = 0;
    // Boxes fill two columns row by row: i = 0 and 1 share row 0, and i = 2 starts row 1.
    for (const tables::OrderKindFlag& f : tables::OrderKindChangeFlags()) {
        auto* box = new QCheckBox(QString::fromUtf8(f.caption));
        binder().flag(box, QString::fromLatin1(f.column));
        grid->addWidget(box, i / 2, i % 2);
        ++i;
    }
    layout->addWidget(group);
    // These flags stand below the group, one under another, and only VIIS_P_26 gets a fixed object
    // name.
    for (const tables::OrderKindFlag& f : tables::OrderKindTypeFlags()) {
        auto* box = new QCheckBox(QString::fromUtf8(f.caption));
        const QString column = QString::fromLatin1(f.column);
        if (column == QLatin1String("VIIS_P_26"))
            box->setObjectName(QStringLiteral("DBCheckBox1"));
        binder().flag(box, column);
        layout->addWidget(box);
    }
}

} // namespace kv::masterdata
