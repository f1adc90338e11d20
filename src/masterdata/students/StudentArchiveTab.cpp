#include "masterdata/students/StudentArchiveTab.h"

#include "core/ui/WriteFailure.h"

#include "core/ui/KeyedGrid.h"
#include "masterdata/students/ArchiveDocuments.h"
#include "masterdata/students/DocumentOpener.h"
#include "masterdata/students/PictureBox.h"
#include "masterdata/StudentTables.h"
#include "masterdata/students/StudentWidgets.h"
#include "masterdata/students/TShowScan.h"
#include "platform/prompts/Prompts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::masterdata {

using kv::ui::CellFormat;


StudentArchiveTab::StudentArchiveTab(QWidget* parent)
    : QWidget(parent)
    , m_grid(new kv::ui::KeyedGrid(this))
    , m_scan(new PictureBox(QString(), this))
{
    m_grid->setObjectName(QStringLiteral("grdO_DOCARHIVS"));
    m_grid->setColumns({
        {QStringLiteral("Saņemts"), QStringLiteral("DAT_PIENEM"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Atdots"), QStringLiteral("DAT_IZDOD"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Dokumenta veids"), QStringLiteral("DOK_VEIDS")},
        {QStringLiteral("Dokumenta nosaukums"), QStringLiteral("DOK_NOS")},
        {QStringLiteral("Numurs"), QStringLiteral("NUMURS")},
        {QStringLiteral("Kods"), QStringLiteral("KODS")},
        {QStringLiteral("Links"), QStringLiteral("LINKS")},
    });
    m_scan->setObjectName(QStringLiteral("imgDocScan"));
    m_scan->deleteAction()->setVisible(false);

    auto* fields = new QFormLayout;
    auto addLine = [&](const QString& label, const QString& column, bool date) {
        auto* e = new QLineEdit(this);
        if (date)
            m_binder.date(e, column);
        else
            m_binder.text(e, column, tables::O_DOCARHIVS().width(column));
        fields->addRow(label, e);
        return e;
    };
    addLine(QStringLiteral("Pieņemts (dat.)"), QStringLiteral("DAT_PIENEM"), true);
    addLine(QStringLiteral("Atdots (dat.)"), QStringLiteral("DAT_IZDOD"), true);
    addLine(QStringLiteral("Veids"), QStringLiteral("DOK_VEIDS"), false);
    addLine(QStringLiteral("Nosaukums"), QStringLiteral("DOK_NOS"), false);
    addLine(QStringLiteral("Numurs"), QStringLiteral("NUMURS"), false);
    addLine(QStringLiteral("Kods"), QStringLiteral("KODS"), false);
    addLine(QStringLiteral("Links"), QStringLiteral("LINKS"), false)->setReadOnly(true);
    auto* notesBox = new QGroupBox(QStringLiteral("Piezīmes"), this);
    auto* notes = new QPlainTextEdit(notesBox);
    m_binder.memo(notes, QStringLiteral("PIEZIMES"));
    (new QVBoxLayout(notesBox))->addWidget(notes);
    auto* scanBox = new QGroupBox(QStringLiteral("Ieskanētais dokuments :"), this);
    (new QVBoxLayout(scanBox))->addWidget(m_scan);

    auto* row = new QHBoxLayout;
    m_new = AddButton(row, "btNew", QStringLiteral("Jauns"));
    m_edit = AddButton(row, "btEdit", QStringLiteral("Labot"));
    m_delete = AddButton(row, "btDzest", QStringLiteral("Dzēst"));
    m_save = AddButton(row, "btDocSave", QStringLiteral("Saglabāt"));
    m_max = AddButton(row, "btDokMAX", QStringLiteral("Dokumenta MAX"));
    m_links = AddButton(row, "btLinks", QStringLiteral("Links"));
    row->addStretch();
    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(notesBox);
    lower->addLayout(left, 1);
    lower->addWidget(scanBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(lower, 1);
    layout->addLayout(row);

    connect(m_new, &QPushButton::clicked, this, &StudentArchiveTab::newDocument);
    connect(m_edit, &QPushButton::clicked, this, &StudentArchiveTab::editDocument);
    connect(m_save, &QPushButton::clicked, this, &StudentArchiveTab::saveDocument);
    connect(m_delete, &QPushButton::clicked, this, &StudentArchiveTab::deleteDocument);
    connect(m_links, &QPushButton::clicked, this, &StudentArchiveTab::chooseLink);
    connect(m_max, &QPushButton::clicked, this, &StudentArchiveTab::showScanOutside);
    connect(m_scan, &PictureBox::loadRequested, this, &StudentArchiveTab::loadScan);
    connect(m_grid, &kv::ui::KeyedGrid::currentKeyChanged, this, [this] {
        if (!m_editing)
            showCurrent();
    });
    // going back to the list drops an unsaved addition or change
    connect(m_grid, &kv::ui::KeyedGrid::focusEntered, this, [this] {
        if (m_editing)
            cancelEditing();
    });
}

void StudentArchiveTab::reload(int studentIsn, bool canEdit, bool canAdd, bool canDelete)
{
    m_student = studentIsn;
    m_canEdit = canEdit;
    m_canAdd = canAdd;
    m_canDelete = canDelete;
    m_editing.reset();
    refresh(0);
}

void StudentArchiveTab::refresh(int key)
{
    LoadStudentRows(m_grid, ArchiveListSql(), m_student, this, key);
    showCurrent();
}

void StudentArchiveTab::showCurrent()
{
    const int key = m_grid->currentKey();
    m_shown = key > 0 ? kv::core::RecordStore(tables::O_DOCARHIVS()).load(key) : kv::core::Record();
    m_binder.fill(m_shown);
    m_scan->showBytes(m_shown.value(QStringLiteral("DOK_SCAN")).toByteArray());
    updateButtons();
}

void StudentArchiveTab::updateButtons()
{
    const bool editing = m_editing != nullptr;
    const bool row = m_grid->currentKey() != 0;
    // a document belongs to a stored student
    m_new->setEnabled(!editing && m_canAdd && m_student > 0);
    m_edit->setEnabled(!editing && m_canEdit && row);
    m_delete->setEnabled(!editing && m_canDelete);
    m_save->setEnabled(editing && (m_canEdit || m_canAdd));
    m_links->setEnabled(editing);
    m_binder.setReadOnly(!editing);
    m_scan->setEditable(editing);
}

void StudentArchiveTab::newDocument()
{
    if (!m_canAdd || m_student <= 0 || m_editing)
        return;
    m_editing = std::make_unique<kv::ui::RecordEditing>(ArchiveEditorSpec(m_student));
    m_editing->open(0);
    m_binder.fill(m_editing->record());
    m_scan->showBytes({});
    updateButtons();
    m_binder.focus(QStringLiteral("DAT_PIENEM"));
}

void StudentArchiveTab::editDocument()
{
    const int key = m_grid->currentKey();
    if (!m_canEdit || key == 0 || m_editing)
        return;
    m_editing = std::make_unique<kv::ui::RecordEditing>(ArchiveEditorSpec(m_student));
    if (!m_editing->open(key)) {
        m_editing.reset();
        refresh(0);
        return;
    }
    m_binder.fill(m_editing->record());
    updateButtons();
    m_binder.focus(QStringLiteral("DAT_PIENEM"));
}

bool StudentArchiveTab::saveDocument()
{
    if (!m_editing || !(m_canEdit || m_canAdd))
        return false;
    kv::core::Record& r = m_editing->record();
    QString message;
    const QString bad = m_binder.collect(r, &message);
    if (!bad.isEmpty()) {
        kv::prompts().message(message, kv::Prompts::Icon::Warning, {}, this);
        m_binder.focus(bad);
        return false;
    }
    const kv::ui::SaveResult res = m_editing->save();
    if (!res.ok) {
        if (res.conflict)
            m_binder.fill(m_editing->record()); // the row as stored now, the user's other changes kept
        if (!res.message.isEmpty()) {
            kv::prompts().message(res.message, kv::Prompts::Icon::Warning, {}, this);
            m_binder.focus(res.conflict ? res.conflictColumns.value(0) : res.focusField);
        } else {
            kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, res.failure);
        }
        return false;
    }
    m_editing.reset();
    refresh(res.key);
    m_grid->setFocus(Qt::OtherFocusReason);
    return true;
}

void StudentArchiveTab::cancelEditing()
{
    m_editing.reset();
    showCurrent();
}

void StudentArchiveTab::deleteDocument()
{
    if (!m_canDelete || m_editing)
        return;
    auto& p = kv::prompts();
    const int key = m_grid->currentKey();
    if (key == 0) {
        p.message(kv::ui::NothingToDeleteMessage, kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    if (p.ask(QStringLiteral("Vai tiešām vēlaties dzēst šo ierakstu ?"), kv::Prompts::Buttons::YesNo, {},
              kv::Prompts::Icon::Question, this)
        != kv::Prompts::Answer::Yes)
        return;
    const kv::ui::DeleteResult r = DeleteArchiveDocument(key);
    if (!r.ok)
        p.message(kv::ui::ReferencedMessage + QStringLiteral("\n\n") + r.error, kv::Prompts::Icon::Warning, {}, this);
    refresh(r.ok ? m_grid->neighbourKey() : key);
}

void StudentArchiveTab::chooseLink()
{
    if (!m_editing)
        return;
    const QString path = kv::prompts().openFile(QStringLiteral("Kur atrodas pievienojamā faila links ?"), {},
                                                QStringLiteral("DOCX (*.docx *.DOCX);;Visi faili (*)"), this);
    if (path.isEmpty())
        return;
    const int width = tables::O_DOCARHIVS().width(QStringLiteral("LINKS"));
    if (path.size() > width) {
        kv::prompts().message(QStringLiteral("Faila ceļš ir garāks par %1 zīmēm, to saglabāt nevar !!!\n").arg(width) + path,
                              kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(m_binder.widget(QStringLiteral("LINKS"))))
        e->setText(path);
}

void StudentArchiveTab::loadScan()
{
    if (!m_editing)
        return;
    const QByteArray jpeg = AskForPicture(this, QStringLiteral("Kur atrodas ieskanētais dokuments ?"));
    if (jpeg.isEmpty())
        return;
    m_editing->record()[QStringLiteral("DOK_SCAN")] = jpeg;
    m_scan->showBytes(jpeg);
}

void StudentArchiveTab::showScanOutside()
{
    const kv::core::Record& r = m_editing ? m_editing->record() : m_shown;
    const QString path = WriteScanForViewing(r.value(QStringLiteral("ISN")).toInt(),
                                             r.value(QStringLiteral("DOK_SCAN")).toByteArray());
    if (path.isEmpty()) {
        kv::prompts().message(QStringLiteral("Nav ieskanēta dokumenta, ko parādīt !!!"), kv::Prompts::Icon::Warning, {},
                              this);
        return;
    }
    OpenDocumentFile(path, this);
}

} // namespace kv::masterdata
