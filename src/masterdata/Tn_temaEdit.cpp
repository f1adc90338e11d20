#include "masterdata/Tn_temaEdit.h"

#include "masterdata/ClassifierEditors.h"
#include "masterdata/MasterTables.h"
#include "masterdata/MasterRights.h"

#include <QFormLayout>
#include <QLineEdit>

namespace kv::masterdata {

namespace {
kv::ui::EditorSpec spec(const Tn_temaEdit* self)
{
    kv::ui::EditorSpec s{&tables::N_TEMA()};
    s.checks = {NameCheck()};
    s.startValues = [self](kv::core::Record& r) { r[QStringLiteral("ISSTUDKURSS")] = self->CourseIsn; };
    return s;
}
} // namespace

Tn_temaEdit::Tn_temaEdit(QWidget* parent)
    : RecordEditor(spec(this), rights::Programmes, parent)
{
    setObjectName(QStringLiteral("Tn_temaEdit"));
    setWindowTitle(QStringLiteral("Mācību tēma"));
    auto* form = new QFormLayout(body());
    form->addRow(QStringLiteral("Kods"), textField(QStringLiteral("KODS")));
    form->addRow(QStringLiteral("Nosaukums"), textField(QStringLiteral("GNOS")));
}

} // namespace kv::masterdata
