/*
 * Builds the edit windows of the classifier tables and picks the right one for a table name. The
 * simple windows differ only in caption, table, rights code and a list of field descriptions; the
 * shared base class turns each description into an input control, binds it to its column and adds
 * it to the form. Tables that need more have editor classes of their own, reached through the same
 * factory.
 */
#include "masterdata/ClassifierEditors.h"

#include "masterdata/ClassifierRules.h"
#include "masterdata/ClassifierTables.h"
#include "masterdata/MasterTables.h"
#include "masterdata/Tn_pavele.h"
#include "masterdata/Tn_semestri.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kv::masterdata {

using kv::core::Record;

namespace {
// The rights code is looked up by the table's name, so a new table also needs its entry among the
// classifier tables; without one the code is empty.
QString rightsOf(const kv::core::TableDef& table)
{
    const ClassifierTable* t = FindClassifierTable(table.name);
    return t ? t->rightsCode : QString();
}
} // namespace

// RecordEditor is constructed first because the form and the bindings made here use its body() and
// binder(). Rows appear in the order of the descriptions.
TSimpleClassifierEditor::TSimpleClassifierEditor(const QString& caption, const kv::core::TableDef& table,
                                                 const QString& rightsCode, const QList<SimpleField>& fields,
                                                 QWidget* parent)
    : RecordEditor(SimpleClassifierEditorSpec(table), rightsCode, parent)
{
    setWindowTitle(caption);
    auto* form = new QFormLayout(body());
    for (const SimpleField& f : fields) {
        // The controls are created without a parent; addRow below hands them to the widget that
        // carries the form.
        QWidget* w = nullptr;
        switch (f.kind) {
        case SimpleField::Kind::Text:
            w = textField(f.column);
            break;
        case SimpleField::Kind::Memo: {
            auto* e = new QPlainTextEdit;
            binder().memo(e, f.column);
            w = e;
            break;
        }
        case SimpleField::Kind::List:
        case SimpleField::Kind::IntegerList: {
            auto* c = new QComboBox;
            c->addItems(f.items);
            // Both list kinds offer the same sort of drop-down and differ in the binding: one
            // binds the column as text, the other as an integer. The integer binding also gets the
            // field's name, taken from the label without its colon and outer blanks.
            if (f.kind == SimpleField::Kind::List)
                binder().comboText(c, f.column);
            else
                binder().comboInteger(c, f.column, f.label.trimmed().remove(u':').trimmed());
            w = c;
            break;
        }
        case SimpleField::Kind::Money: {
            auto* e = new QLineEdit;
            // The second trimmed() matters for a label such as "Cena ar nodokli :", where removing
            // the colon leaves a blank at the end.
            e->setAlignment(Qt::AlignRight);
            // money: two decimals, as shown; a stored value not typed over stays exact
            binder().amount(e, f.column, kv::core::MoneyField(f.label.trimmed().remove(u':').trimmed()), 2);
            w = e;
            break;
        }
        }
        form->addRow(f.label, w);
    }
}

// rightsOf is a free function, so it can be called here while the base class is still to be
// constructed.
Tn_usergroup::Tn_usergroup(QWidget* parent)
    : TSimpleClassifierEditor(QStringLiteral("Lietotāju grupa"), tables::N_USERGROUP(), rightsOf(tables::N_USERGROUP()),
                              {{QStringLiteral("Nosaukums"), QStringLiteral("GNOS")}}, parent)
{
    setObjectName(QStringLiteral("Tn_usergroup"));
}

namespace {
// The number is padded to two digits, so the fourteen codes run from "13001" to "13014" and all
// have five characters.
QStringList statisticsCodes()
{
    QStringList codes;
    for (int i = 1; i <= 14; ++i)
        codes << QStringLiteral("130%1").arg(i, 2, 10, QLatin1Char('0'));
    return codes;
}
} // namespace

// The statistics code is chosen from a list but bound as text, unlike the tax rate of Tn_prece,
// which is bound as an integer.
Tn_rajons::Tn_rajons(QWidget* parent)
    : TSimpleClassifierEditor(QStringLiteral("Novads"), tables::N_RAJONS(), rightsOf(tables::N_RAJONS()),
                              {{QStringLiteral("Nosaukums"), QStringLiteral("GNOS")},
                               {QStringLiteral("Kods"), QStringLiteral("KODS")},
                               {QStringLiteral("Dzīvesvietas kods statistikas atskaitei :"), QStringLiteral("STAT_2400_1"),
                                SimpleField::Kind::List, statisticsCodes()}},
                              parent)
{
    setObjectName(QStringLiteral("Tn_rajons"));
}

Tn_telpa::Tn_telpa(QWidget* parent)
    : TSimpleClassifierEditor(QStringLiteral("Lekciju/Nodarbību telpa"), tables::N_TELPA(), rightsOf(tables::N_TELPA()),
                              {{QStringLiteral("Nosaukums"), QStringLiteral("GNOS")},
                               {QStringLiteral("Numurs"), QStringLiteral("KODS")},
                               {QStringLiteral("Apraksts"), QStringLiteral("APRAKSTS"), SimpleField::Kind::Memo}},
                              parent)
{
    setObjectName(QStringLiteral("Tn_telpa"));
}

// The tax rates are written as strings because the drop-down shows text; IntegerList makes the
// binding treat the choice as a number.
Tn_prece::Tn_prece(QWidget* parent)
    : TSimpleClassifierEditor(QStringLiteral("Mācību maksa"), tables::N_PRECE(), rightsOf(tables::N_PRECE()),
                              {{QStringLiteral("Nosaukums"), QStringLiteral("GNOS")},
                               {QStringLiteral("Nodoklis"), QStringLiteral("NODOKLIS"), SimpleField::Kind::IntegerList,
                                {"0", "5", "10", "12", "18", "21", "22"}},
                               {QStringLiteral("Cena ar nodokli :"), QStringLiteral("PARDCENA1"), SimpleField::Kind::Money}}, parent)
{
    setObjectName(QStringLiteral("Tn_prece"));
}

// The name must match exactly, upper case included. An unknown table gives null, so the caller has
// to test the result. The editor belongs to the parent when one is given, otherwise to the caller.
// A new editor class can be reached from here only after it gets a branch of its own.
kv::ui::RecordEditor* CreateClassifierEditor(const QString& table, QWidget* parent)
{
    if (table == QLatin1String("N_USERGROUP"))
        return new Tn_usergroup(parent);
    if (table == QLatin1String("N_RAJONS"))
        return new Tn_rajons(parent);
    if (table == QLatin1String("N_TELPA"))
        return new Tn_telpa(parent);
    if (table == QLatin1String("N_PRECE"))
        return new Tn_prece(parent);
    if (table == QLatin1String("N_SEMESTRI"))
        return new Tn_semestri(parent);
    if (table == QLatin1String("N_PAVELES"))
        return new Tn_pavele(parent);
    return nullptr;
}

} // namespace kv::masterdata
