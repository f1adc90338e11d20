#include "core/ui/RecordEditor.h"

#include "core/ui/DateField.h"

#include "core/Rights.h"
#include "core/ui/WriteFailure.h"
#include "platform/prompts/Prompts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace kv::ui {

using kv::core::Record;
using kv::core::RecordStore;
using kv::core::TableDef;

RecordEditor::RecordEditor(EditorSpec spec, const QString& rightsCode, QWidget* parent)
    : QDialog(parent)
    , m_editing(std::move(spec))
    , m_rightsCode(rightsCode)
    , m_body(new QWidget(this))
    , m_save(new QPushButton(QStringLiteral("&Saglabāt"), this))
    , m_close(new QPushButton(QStringLiteral("&Aizvērt"), this))
{
    setModal(true);
    m_save->setObjectName(QStringLiteral("btSave"));
    m_close->setObjectName(QStringLiteral("btClose"));
    m_save->setAutoDefault(false);
    m_close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_body, 1);
    layout->addLayout(buttons);
    // Room for a name of a few words in the small editors. A strut, not the
    // dialog's own minimum width: that would stand in for what the fields
    // need, and a wider form would be squeezed below it.
    layout->addSpacerItem(new QSpacerItem(440, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    connect(m_save, &QPushButton::clicked, this, [this] { trySave(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit* RecordEditor::textField(const QString& column)
{
    auto* e = new QLineEdit;
    m_binder.text(e, column, m_editing.spec().table->width(column));
    return e;
}

DateField* RecordEditor::dateField(const QString& column)
{
    auto* e = new DateField;
    m_binder.date(e, column);
    return e;
}

bool RecordEditor::saveAllowed() const
{
    if (m_rightsCode.isEmpty())
        return true;
    return m_editing.mode() == EditMode::Edit ? kv::core::HasRight(m_rightsCode, kv::core::Edit)
                                              : kv::core::HasRight(m_rightsCode, kv::core::New);
}

bool RecordEditor::prepare()
{
    if (!m_editing.open(EditKey)) {
        kv::prompts().message(QStringLiteral("Ieraksts nav atrasts (to, iespējams, izdzēsis cits lietotājs) !!!"),
                              Prompts::Icon::Warning, {}, this);
        return false;
    }
    beforeFill();
    m_binder.fill(m_editing.record());
    fillExtra(m_editing.record());
    m_save->setEnabled(saveAllowed());
    // a user who may not save sees it on every control, not only when saving
    m_binder.setReadOnly(!saveAllowed());
    afterPrepare();
    m_filled = m_editing.record();
    m_baseline = collectedRecord();
    m_forceUnsaved = false;
    return true;
}

Record RecordEditor::collectedRecord(bool* readable)
{
    Record probe = m_editing.record();
    const QString bad = m_binder.collect(probe);
    collectExtra(probe);
    if (readable)
        *readable = bad.isEmpty();
    return probe;
}

namespace {
bool isKeyOrStamp(const QString& column, const QString& key)
{
    return column == key || column.startsWith(QLatin1String("ISUSER_")) || column.startsWith(QLatin1String("IEVDAT_"));
}
} // namespace

bool RecordEditor::hasUnsavedChanges()
{
    if (m_editing.mode() == EditMode::None || (m_panel && !m_editingNow))
        return false;
    if (m_forceUnsaved)
        return true;
    bool readable = true;
    const Record now = collectedRecord(&readable);
    if (!readable)
        return true; // a half-typed date or number is a change too
    const QString key = m_editing.spec().table->keyColumn;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!isKeyOrStamp(it.key(), key) && !SameValue(it.value(), m_baseline.value(it.key())))
            return true;
    return false;
}

void RecordEditor::reject()
{
    if (m_panel) {
        // Escape in a panel gives the entry up, as closing the dialog would
        leave();
        return;
    }
    if (isVisible() && saveAllowed() && hasUnsavedChanges()
        && kv::prompts().ask(m_discardQuestion, Prompts::Buttons::YesNo, {}, Prompts::Icon::Question, this)
               == Prompts::Answer::Yes) {
        // a save stopped by a check or a refusal keeps the editor open with the user's input
        saveRequested();
        return;
    }
    QDialog::reject();
}

void RecordEditor::showChangedMeanwhile(const SaveResult& res)
{
    // the controls show the row as stored now, the user's other changes on top
    m_binder.fill(m_editing.record());
    fillExtra(m_editing.record());
    m_filled = m_editing.record();
    m_baseline = collectedRecord();
    // the user's own changes are still waiting to be saved
    m_forceUnsaved = true;
    kv::prompts().message(res.message, Prompts::Icon::Warning, {}, this);
    if (!res.conflictColumns.isEmpty())
        m_binder.focus(res.conflictColumns.first());
}

int RecordEditor::exec()
{
    if (!prepare())
        return QDialog::Rejected;
    return QDialog::exec();
}

bool RecordEditor::trySave()
{
    if (!saveAllowed())
        return false;
    if (m_panel && !m_editingNow)
        return false;
    Record& r = m_editing.record();
    Record probe = r;
    QString message;
    const QString bad = m_binder.collect(probe, &message);
    collectExtra(probe);
    // only what the user changed goes into the record: a control that still
    // reads as it was filled keeps the stored value exactly (a rounded number too)
    for (auto it = probe.cbegin(); it != probe.cend(); ++it)
        if (!SameValue(it.value(), m_baseline.value(it.key())) || !r.contains(it.key())
            || !SameValue(r.value(it.key()), m_filled.value(it.key())))
            r[it.key()] = it.value();
    if (!bad.isEmpty()) {
        kv::prompts().message(message, Prompts::Icon::Warning, {}, this);
        m_binder.focus(bad);
        return false;
    }
    if (const SaveResult pre = m_editing.check(); !pre.ok) {
        kv::prompts().message(pre.message, Prompts::Icon::Warning, {}, this);
        m_binder.focus(pre.focusField);
        return false;
    }
    // an amount is never taken as 0 without a word
    if (const QString empty = m_binder.emptyAmount(&message); !empty.isEmpty()) {
        kv::prompts().message(message, Prompts::Icon::Warning, {}, this);
        m_binder.focus(empty);
        return false;
    }
    if (!confirmSave())
        return false;
    const bool inserted = m_editing.mode() != EditMode::Edit;
    const SaveResult res = m_editing.save();
    if (!res.ok) {
        if (res.conflict) {
            showChangedMeanwhile(res);
        } else if (!res.message.isEmpty()) {
            kv::prompts().message(res.message, Prompts::Icon::Warning, {}, this);
            m_binder.focus(res.focusField);
        } else {
            ReportWriteFailure(this, WriteAction::Save, res.failure);
        }
        return false;
    }
    m_filled = m_editing.record();
    m_baseline = collectedRecord();
    m_forceUnsaved = false;
    EditKey = res.key;
    if (m_panel) {
        m_editingNow = false;
        m_binder.setReadOnly(true);
        Q_EMIT editingChanged(false);
        Q_EMIT saved(res.key, inserted);
        return true;
    }
    accept();
    return true;
}

void RecordEditor::setValues(const Record& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        m_editing.record()[it.key()] = it.value();
        m_filled[it.key()] = it.value();
    }
    m_binder.fillColumns(values);
    // what the controls show now is the baseline of those columns
    const Record shown = collectedRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_baseline[it.key()] = shown.value(it.key());
    m_forceUnsaved = true;
}

void RecordEditor::setPanel()
{
    if (m_panel)
        return;
    m_panel = true;
    setModal(false);
    setWindowFlags(Qt::Widget);
    m_save->hide();
    m_close->hide();
    layout()->setContentsMargins(0, 0, 0, 0);
    showRecord(0);
}

void RecordEditor::showRecord(int key)
{
    if (m_editingNow)
        return;
    // the row as stored, never an entry: every control read-only
    if (key > 0 && m_editing.open(key)) {
        beforeFill();
        m_binder.fill(m_editing.record());
        fillExtra(m_editing.record());
    } else {
        m_editing.open(0);
        const Record blank = m_editing.store().blank();
        beforeFill();
        m_binder.fill(blank);
        fillExtra(blank);
    }
    m_binder.setReadOnly(false);
    m_binder.setReadOnly(true);
}

bool RecordEditor::begin(int editKey)
{
    EditKey = editKey;
    m_binder.setReadOnly(false);
    if (!prepare())
        return false;
    m_editingNow = true;
    Q_EMIT editingChanged(true);
    return true;
}

bool RecordEditor::leave()
{
    if (!m_editingNow)
        return true;
    if (saveAllowed() && hasUnsavedChanges()
        && kv::prompts().ask(m_discardQuestion, Prompts::Buttons::YesNo, {}, Prompts::Icon::Question, this)
               == Prompts::Answer::Yes)
        return saveRequested() || !m_editingNow;
    discard();
    return true;
}

void RecordEditor::discard()
{
    if (!m_editingNow)
        return;
    m_editingNow = false;
    m_forceUnsaved = false;
    m_binder.setReadOnly(true);
    Q_EMIT editingChanged(false);
}

} // namespace kv::ui
