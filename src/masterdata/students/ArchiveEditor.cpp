/*
 * Lets the user enter one archive document with its scan and file link. RecordEditor drives the
 * entry, and its binder ties the form's fields to the row's columns. The scan goes round the
 * binder: fillExtra shows it from the record, loadScan puts new bytes into the record, and
 * showScanOutside reads them from there.
 */
#include "masterdata/students/ArchiveEditor.h"

#include "ui_ArchiveEditor.h"

#include "masterdata/MasterRights.h"
#include "masterdata/StudentTables.h"
#include "masterdata/students/ArchiveDocuments.h"
#include "masterdata/students/DocumentOpener.h"
#include "masterdata/students/PictureBox.h"
#include "masterdata/students/TShowScan.h"
#include "platform/prompts/Prompts.h"

#include <QVBoxLayout>

namespace kv::masterdata {

ArchiveEditor::ArchiveEditor(std::function<int()> studentOf, QWidget* parent)
    : RecordEditor(ArchiveEditorSpec(std::move(studentOf)), rights::Students, parent)
    , ui(std::make_unique<Ui::ArchiveEditor>())
{
    setObjectName(QStringLiteral("ArchiveEditor"));
    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    auto* form = new QWidget(body());
    ui->setupUi(form);
    v->addWidget(form);
    const kv::core::TableDef& table = tables::O_DOCARHIVS();
    binder().date(ui->DAT_PIENEM, QStringLiteral("DAT_PIENEM"));
    binder().date(ui->DAT_IZDOD, QStringLiteral("DAT_IZDOD"));
    // The object name of each field doubles as its column name, for the binding and the width
    // alike, so renaming a widget in the form breaks its link to the table.
    for (QLineEdit* e : {ui->DOK_VEIDS, ui->DOK_NOS, ui->NUMURS, ui->KODS, ui->LINKS})
        binder().text(e, e->objectName(), table.width(e->objectName()));
    binder().memo(ui->PIEZIMES, QStringLiteral("PIEZIMES"));
    // The box starts read-only and then follows editingChanged, so a scan can be replaced only
    // during an entry.
    ui->imgDocScan->setEditable(false);
    connect(ui->imgDocScan, &PictureBox::loadRequested, this, &ArchiveEditor::loadScan);
    connect(this, &RecordEditor::editingChanged, ui->imgDocScan, &PictureBox::setEditable);
}

ArchiveEditor::~ArchiveEditor() = default;

PictureBox* ArchiveEditor::scan() const
{
    return ui->imgDocScan;
}

void ArchiveEditor::fillExtra(const kv::core::Record& record)
{
    ui->imgDocScan->showBytes(record.value(QStringLiteral("DOK_SCAN")).toByteArray());
}

void ArchiveEditor::afterPrepare()
{
    ui->DAT_PIENEM->setFocus(Qt::OtherFocusReason);
}

void ArchiveEditor::chooseLink()
{
    if (!isEditing())
        return;
    const QString path = kv::prompts().openFile(QStringLiteral("Kur atrodas pievienojamā faila links ?"), {},
                                                QStringLiteral("DOCX (*.docx *.DOCX);;Visi faili (*)"), this);
    if (path.isEmpty())
        return;
    const int width = tables::O_DOCARHIVS().width(QStringLiteral("LINKS"));
    // A path of exactly the column's width still fits; a longer one is refused whole, because a
    // cut path would no longer lead to the file.
    if (path.size() > width) {
        kv::prompts().message(QStringLiteral("Faila ceļš ir garāks par %1 zīmēm, to saglabāt nevar !!!\n").arg(width) + path,
                              kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    ui->LINKS->setText(path);
}

void ArchiveEditor::loadScan()
{
    if (!isEditing())
        return;
    const QByteArray jpeg = AskForPicture(this, QStringLiteral("Kur atrodas ieskanētais dokuments ?"));
    if (jpeg.isEmpty())
        return;
    // The bytes go into the open entry's record, so they are stored when the entry is saved, and
    // the box shows the same bytes.
    editing().record()[QStringLiteral("DOK_SCAN")] = jpeg;
    ui->imgDocScan->showBytes(jpeg);
}

void ArchiveEditor::showScanOutside()
{
    // the entry's scan while one is open, else the shown document's
    const kv::core::Record& r = editing().record();
    QString failure;
    const QString path = WriteScanForViewing(r.value(QStringLiteral("ISN")).toInt(),
                                             r.value(QStringLiteral("DOK_SCAN")).toByteArray(), &failure);
    // The failure is tested first because the path is empty in both cases; an empty path without a
    // failure text means that the document has no scan.
    if (!failure.isEmpty()) {
        kv::prompts().failure(failure, {}, this);
        return;
    }
    if (path.isEmpty()) {
        kv::prompts().message(QStringLiteral("Nav ieskanēta dokumenta, ko parādīt !!!"), kv::Prompts::Icon::Warning, {},
                              this);
        return;
    }
    OpenDocumentFile(path, this);
}

} // namespace kv::masterdata
