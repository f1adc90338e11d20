/*
 * Builds the two-field form of a topic record and adds no load or save steps of its own to
 * RecordEditor.
 */
#include "masterdata/Tn_temaEdit.h"

#include "masterdata/ProgrammeRules.h"
#include "masterdata/MasterRights.h"

#include <QFormLayout>
#include <QLineEdit>

namespace kv::masterdata {

// The lambda reads CourseIsn only when called: the base is constructed before that member is
// initialised, and the opener sets it later still.
Tn_temaEdit::Tn_temaEdit(QWidget* parent)
    : RecordEditor(TopicEditorSpec([this] { return CourseIsn; }), rights::Programmes, parent)
{
    setObjectName(QStringLiteral("Tn_temaEdit"));
    setWindowTitle(QStringLiteral("Mācību tēma"));
    auto* form = new QFormLayout(body());
    form->addRow(QStringLiteral("Kods"), textField(QStringLiteral("KODS")));
    form->addRow(QStringLiteral("Nosaukums"), textField(QStringLiteral("GNOS")));
}

} // namespace kv::masterdata
