/*
 * Fills and runs the teacher form: plain columns are bound to their fields by the binder, while
 * the photo and the two blocked-time columns are handled by hand. Both blocked-time lists are
 * views of text columns in the record under edit: a button builds or removes a line, changeBlocked
 * writes the new text, and showBlocked parses the record again. Adding goes through appendBlocked
 * and deleting through removeBlocked, for dates and weekdays alike. The photo is changed in the
 * record only, by loadPhoto and deletePhoto, and then drawn again from there.
 */
#include "masterdata/Tn_pasniedzejs.h"

#include "ui_Tn_pasniedzejs.h"

#include "core/ui/DateField.h"
#include "core/ui/ImportLines.h"

#include "core/MyProcLookups.h"
#include "core/Rights.h"
#include "masterdata/MasterTables.h"
#include "masterdata/TeacherCard.h"
#include "platform/clock/Clock.h"
#include "platform/prompts/Prompts.h"
#include "masterdata/MasterRights.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::masterdata {

using kv::core::Record;

namespace {
const QString kDates = QStringLiteral("NELASA_DATUMS");
const QString kWeekdays = QStringLiteral("NELASA_DIENAS");
const QString kPhoto = QStringLiteral("FOTO_SCAN");

} // namespace

Tn_pasniedzejs::Tn_pasniedzejs(QWidget* parent)
    : RecordEditor(TeacherEditorSpec(), rights::Teachers, parent)
    , ui(std::make_unique<Ui::Tn_pasniedzejs>())
{
    setObjectName(QStringLiteral("Tn_pasniedzejs"));
    setWindowTitle(QStringLiteral("Pasniedzēja dati"));
    auto* form = new QWidget(body());
    ui->setupUi(form);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    const auto& t = tables::N_PASNIEDZEJS();
    // The object name of each field is also its column name, so renaming a field in the form
    // breaks its binding and the width lookup.
    for (QLineEdit* e : {ui->VARDS, ui->UZVARDS, ui->PERS_KODS, ui->AKADEM_AMATS})
        binder().text(e, e->objectName(), t.width(e->objectName()));
    for (kv::ui::DateField* e : {ui->DZIMS_DAT, ui->SAK_DAT, ui->BEIG_DAT})
        binder().date(e, e->objectName());
    for (QLineEdit* e : {ui->BEIG_IEMESLS, ui->TELEFONS, ui->E_MAIL, ui->ZINGRADSGNOS, ui->ZINGRADSINOS, ui->GRADS_KUR})
        binder().text(e, e->objectName(), t.width(e->objectName()));
    binder().date(ui->GRADS_KAD, QStringLiteral("GRADS_KAD"));

    // Clicks on the picture reach eventFilter through this, where a left click opens the file
    // dialog.
    ui->Image1->installEventFilter(this);
    auto* deleteAct = new QAction(QStringLiteral("Dzēst fotogrāfiju"), ui->Image1);
    deleteAct->setObjectName(QStringLiteral("Dzstdokumentu1"));
    ui->Image1->addAction(deleteAct);
    connect(deleteAct, &QAction::triggered, this, &Tn_pasniedzejs::deletePhoto);

    ui->edDatums->setDate(kv::clock::today());
    ui->cmbNedelasDienas->addItems(WeekdayNames());
    // Kept as one list so that beforeFill can switch all four by the edit right.
    m_blockButtons = {ui->btAdd, ui->btDelete, ui->btAddNedela, ui->btDeleteNedela};
    connect(ui->btAdd, &QPushButton::clicked, this, &Tn_pasniedzejs::addBlockedDate);
    connect(ui->btDelete, &QPushButton::clicked, this, &Tn_pasniedzejs::deleteBlockedDate);
    connect(ui->btAddNedela, &QPushButton::clicked, this, &Tn_pasniedzejs::addBlockedWeekday);
    connect(ui->btDeleteNedela, &QPushButton::clicked, this, &Tn_pasniedzejs::deleteBlockedWeekday);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares it.
Tn_pasniedzejs::~Tn_pasniedzejs() = default;

void Tn_pasniedzejs::beforeFill()
{
    QStringList times;
    kv::core::LessonTimes(times);
    // Cleared first, since this runs again for a later fill and would otherwise offer the times
    // twice.
    for (QComboBox* c : {ui->cmbLaikiForDatums, ui->cmbLaikiForNedela}) {
        c->clear();
        c->addItems(times);
    }
    const bool mayChange = kv::core::HasRight(rights::Teachers, kv::core::Edit);
    for (QPushButton* b : m_blockButtons)
        b->setEnabled(mayChange);
}

void Tn_pasniedzejs::fillExtra(const Record&)
{
    showBlocked();
    showPhoto();
}

void Tn_pasniedzejs::showBlocked()
{
    // Entries and list rows are filled in the same order here, so row n of a list is entry n;
    // removeBlocked relies on that.
    const Record& r = editing().record();
    m_dateEntries = ReadBlockedDates(r.value(kDates).toString());
    m_weekdayEntries = ReadBlockedWeekdays(r.value(kWeekdays).toString());
    ui->lstBloketSar->clear();
    for (const BlockedEntry& e : m_dateEntries)
        ui->lstBloketSar->addItem(e.label);
    ui->lstBloketNedela->clear();
    for (const BlockedEntry& e : m_weekdayEntries)
        ui->lstBloketNedela->addItem(e.label);
}

void Tn_pasniedzejs::changeBlocked(const QString& column, const QString& blob)
{
    // The right is tested again because the button handlers are public and can be called without
    // the buttons that beforeFill disables.
    if (!kv::core::HasRight(rights::Teachers, kv::core::Edit))
        return;
    QString error;
    // With the last line removed the text is empty and the column gets a null instead of an empty
    // string.
    if (editing().writeColumnsNow({{column, blob.isEmpty() ? QVariant() : QVariant(blob)}}, &error)
        == kv::ui::RecordEditing::ColumnWrite::Failed) {
        kv::prompts().failure(QStringLiteral("Aizņemtos laikus neizdevās saglabāt !!!"), error, this);
        return;
    }
    showBlocked();
}

void Tn_pasniedzejs::appendBlocked(const QString& column, bool allTimes, const QComboBox* times, const QString& line)
{
    // A line needs either the tick for all times or a chosen time; otherwise the line the caller
    // has already built is dropped.
    if (!allTimes && times->currentText().isEmpty()) {
        kv::prompts().message(QStringLiteral("Nav izvēlēts nodarbību laiks !!!"), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    // The new line goes to the end of the stored text, so earlier entries keep their order and
    // text.
    changeBlocked(column, editing().record().value(column).toString() + line);
}

void Tn_pasniedzejs::removeBlocked(const QString& column, const QListWidget* list, const QList<BlockedEntry>& entries)
{
    // currentRow is -1 when nothing is selected, and the delete button then does nothing.
    const int row = list->currentRow();
    if (row < 0 || row >= entries.size())
        return;
    const QString blob = editing().record().value(column).toString();
    // The line is taken out of the record's current text, not rebuilt from the list labels; if
    // nothing was removed, nothing is written.
    const QString rest = RemoveBlockedLine(blob, entries[row]);
    if (rest != blob)
        changeBlocked(column, rest);
}

void Tn_pasniedzejs::addBlockedDate()
{
    // With all dates ticked the date field plays no part, so its content is not verified.
    if (!ui->chkVissiDatumi->isChecked() && !ui->edDatums->verify())
        return;
    appendBlocked(kDates, ui->chkVisiLaiki->isChecked(), ui->cmbLaikiForDatums,
                  BlockedDateLine(ui->chkVissiDatumi->isChecked(), ui->edDatums->date(), ui->chkVisiLaiki->isChecked(), ui->cmbLaikiForDatums->currentText()));
}

void Tn_pasniedzejs::deleteBlockedDate()
{
    removeBlocked(kDates, ui->lstBloketSar, m_dateEntries);
}

void Tn_pasniedzejs::addBlockedWeekday()
{
    appendBlocked(kWeekdays, ui->chkVisiLaikiNedela->isChecked(), ui->cmbLaikiForNedela,
                  BlockedWeekdayLine(ui->chkVisasDienas->isChecked(), ui->cmbNedelasDienas->currentIndex(), ui->chkVisiLaikiNedela->isChecked(),
                                     ui->cmbLaikiForNedela->currentText()));
}

void Tn_pasniedzejs::deleteBlockedWeekday()
{
    removeBlocked(kWeekdays, ui->lstBloketNedela, m_weekdayEntries);
}

void Tn_pasniedzejs::showPhoto()
{
    const QByteArray bytes = editing().record().value(kPhoto).toByteArray();
    QImage img;
    // the stored bytes say themselves whether they are a bitmap or a JPEG
    if (bytes.isEmpty() || !img.loadFromData(bytes)) {
        ui->Image1->clear();
        return;
    }
    // Only the drawn copy is scaled, and the record keeps its bytes. A 400 by 200 picture in a 100
    // by 100 label is drawn 100 by 50.
    ui->Image1->setPixmap(QPixmap::fromImage(img.scaled(ui->Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool Tn_pasniedzejs::loadPhoto(const QString& path)
{
    QImage img;
    if (!img.load(path))
        return false;
    // Whatever format was read is encoded again as JPEG, so the column receives JPEG bytes even
    // from a file of another type. The record is left as it was if reading or encoding fails.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "JPG"))
        return false;
    // Unlike the blocked times, this changes the record in memory and writes nothing to the
    // database itself.
    editing().record()[kPhoto] = jpeg;
    showPhoto();
    return true;
}

void Tn_pasniedzejs::deletePhoto()
{
    // A null value makes showPhoto find no bytes and clear the label.
    editing().record()[kPhoto] = QVariant();
    showPhoto();
}

bool Tn_pasniedzejs::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Image1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A cancelled dialog gives an empty path, which passes both branches below without a
        // message. The size is tested before loadPhoto, so a file that is too large is never
        // decoded.
        const QString path = kv::prompts().openFile(QStringLiteral("Fotogrāfija"), {}, QStringLiteral("JPG faili (*.jpg *.JPG)"), this);
        if (const QString tooLarge = kv::ui::FileTooLargeMessage(path, kv::ui::MaxPictureFileBytes);
            !path.isEmpty() && !tooLarge.isEmpty())
            kv::prompts().message(tooLarge, kv::Prompts::Icon::Warning, {}, this);
        else if (!path.isEmpty() && !loadPhoto(path))
            kv::prompts().message(QStringLiteral("Fotogrāfiju neizdevās nolasīt !!!"), kv::Prompts::Icon::Warning, {}, this);
        // The click is consumed even when no photo was taken; other events go on to the base
        // class.
        return true;
    }
    return RecordEditor::eventFilter(watched, event);
}

} // namespace kv::masterdata
