#include "core/ui/RecordEditor.h"

#include "core/Rights.h"
#include "platform/prompts/Prompts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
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
    // room for a name of a few words in the small editors
    setMinimumWidth(440);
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
    connect(m_save, &QPushButton::clicked, this, [this] { trySave(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit* RecordEditor::textField(const QString& column)
{
    auto* e = new QLineEdit;
    m_binder.text(e, column, m_editing.spec().table->width(column));
    return e;
}

QLineEdit* RecordEditor::dateField(const QString& column)
{
    auto* e = new QLineEdit;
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
    afterPrepare();
    return true;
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
    Record& r = m_editing.record();
    QString message;
    const QString bad = m_binder.collect(r, &message);
    collectExtra(r);
    if (!bad.isEmpty()) {
        kv::prompts().message(message, Prompts::Icon::Warning, {}, this);
        m_binder.focus(bad);
        return false;
    }
    const SaveResult res = m_editing.save();
    if (!res.ok) {
        if (!res.message.isEmpty()) {
            kv::prompts().message(res.message, Prompts::Icon::Warning, {}, this);
            m_binder.focus(res.focusField);
        } else {
            kv::prompts().failure(QStringLiteral("Ierakstu neizdevās saglabāt !!!"), res.error, this);
        }
        return false;
    }
    EditKey = res.key;
    accept();
    return true;
}

} // namespace kv::ui
