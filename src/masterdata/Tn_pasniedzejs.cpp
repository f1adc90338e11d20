#include "masterdata/Tn_pasniedzejs.h"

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
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::masterdata {

using kv::core::Record;

namespace {
const QString kDates = QStringLiteral("NELASA_DATUMS");
const QString kWeekdays = QStringLiteral("NELASA_DIENAS");
const QString kPhoto = QStringLiteral("FOTO_SCAN");

QCheckBox* allBox(const char* name)
{
    auto* b = new QCheckBox(QStringLiteral("Visi"));
    b->setObjectName(QLatin1String(name));
    return b;
}

QPushButton* button(const char* name, const QString& text)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

Tn_pasniedzejs::Tn_pasniedzejs(QWidget* parent)
    : RecordEditor(TeacherEditorSpec(), rights::Teachers, parent)
    , m_pages(new QTabWidget)
    , m_blockedPages(new QTabWidget)
    , m_photo(new QLabel)
    , m_date(new kv::ui::DateField)
    , m_dateTimes(new QComboBox)
    , m_allDates(allBox("chkVissiDatumi"))
    , m_allDateTimes(allBox("chkVisiLaiki"))
    , m_dates(new QListWidget)
    , m_weekday(new QComboBox)
    , m_weekdayTimes(new QComboBox)
    , m_allDays(allBox("chkVisasDienas"))
    , m_allDayTimes(allBox("chkVisiLaikiNedela"))
    , m_weekdays(new QListWidget)
{
    setObjectName(QStringLiteral("Tn_pasniedzejs"));
    setWindowTitle(QStringLiteral("Pasniedzēja dati"));
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    m_pages->addTab(personalPage(), QStringLiteral("Anketas dati"));
    m_blockedPages->setObjectName(QStringLiteral("tabAiznemtieLaiki"));
    m_blockedPages->addTab(datesPage(), QStringLiteral("Datumi un lekciju laiki"));
    m_blockedPages->addTab(weekdaysPage(), QStringLiteral("Nedēļas dienas un lekciju laiki"));
    m_pages->addTab(m_blockedPages, QStringLiteral("Aizņemtie lektora laiki"));
}

QWidget* Tn_pasniedzejs::personalPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabAnketa"));
    auto* form = new QFormLayout;
    auto text = [&](const char* column, const char* label, QFormLayout* into) {
        into->addRow(QString::fromUtf8(label), textField(QLatin1String(column)));
    };
    auto date = [&](const char* column, const char* label, QFormLayout* into) {
        into->addRow(QString::fromUtf8(label), dateField(QLatin1String(column)));
    };
    text("VARDS", "Vārds", form);
    text("UZVARDS", "Uzvārds", form);
    text("PERS_KODS", "Personas kods", form);
    text("AKADEM_AMATS", "Akad.amats", form);
    date("DZIMS_DAT", "Dzim. dat.", form);
    date("SAK_DAT", "Pieņemts :", form);
    date("BEIG_DAT", "Pārcelts/Atbrīvots :", form);
    text("BEIG_IEMESLS", "Iemesls :", form);
    text("TELEFONS", "Telefons", form);
    text("E_MAIL", "E-mail", form);

    auto* degree = new QGroupBox(QStringLiteral("Zinātniskais grāds :"));
    auto* degreeForm = new QFormLayout(degree);
    text("ZINGRADSGNOS", "Pilnais nos.", degreeForm);
    text("ZINGRADSINOS", "Saīsinātais nos.", degreeForm);
    text("GRADS_KUR", "Kur iegūts :", degreeForm);
    date("GRADS_KAD", "Kad iegūts :", degreeForm);

    auto* photoBox = new QGroupBox(QStringLiteral("Fotogrāfija :"));
    auto* photoLayout = new QVBoxLayout(photoBox);
    m_photo->setObjectName(QStringLiteral("Image1"));
    m_photo->setFixedSize(150, 190);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->setAlignment(Qt::AlignCenter);
    m_photo->setToolTip(QStringLiteral("Klikšķis: ielādēt fotogrāfiju"));
    m_photo->installEventFilter(this);
    m_photo->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* deleteAct = new QAction(QStringLiteral("Dzēst fotogrāfiju"), m_photo);
    deleteAct->setObjectName(QStringLiteral("Dzstdokumentu1"));
    m_photo->addAction(deleteAct);
    connect(deleteAct, &QAction::triggered, this, &Tn_pasniedzejs::deletePhoto);
    photoLayout->addWidget(m_photo);

    auto* grid = new QGridLayout(page);
    grid->addLayout(form, 0, 0);
    grid->addWidget(photoBox, 0, 1, Qt::AlignTop);
    grid->addWidget(degree, 1, 0, 1, 2);
    return page;
}

QWidget* Tn_pasniedzejs::blockedPage(const BlockedPage& p)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(p.name));
    auto* add = button(p.addName, QStringLiteral("Pievienot"));
    auto* del = button(p.deleteName, QStringLiteral("Dzēst"));
    m_blockButtons << add << del;
    connect(add, &QPushButton::clicked, this, p.add);
    connect(del, &QPushButton::clicked, this, p.remove);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(p.dayLabel), 0, 0);
    grid->addWidget(p.day, 0, 1);
    grid->addWidget(p.allDays, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Nodarbību laiks")), 1, 0);
    grid->addWidget(p.times, 1, 1);
    grid->addWidget(p.allTimes, 1, 2);
    grid->addWidget(add, 2, 1);
    grid->addWidget(del, 2, 2);
    grid->addWidget(p.list, 3, 0, 1, 3);
    return page;
}

QWidget* Tn_pasniedzejs::datesPage()
{
    m_date->setObjectName(QStringLiteral("edDatums"));
    m_date->setDate(kv::clock::today());
    m_dateTimes->setObjectName(QStringLiteral("cmbLaikiForDatums"));
    m_dates->setObjectName(QStringLiteral("lstBloketSar"));
    return blockedPage({"tabDatLaiki", QStringLiteral("Datums"), m_date, m_allDates, m_dateTimes, m_allDateTimes, m_dates, "btAdd",
                        "btDelete", &Tn_pasniedzejs::addBlockedDate, &Tn_pasniedzejs::deleteBlockedDate});
}

QWidget* Tn_pasniedzejs::weekdaysPage()
{
    m_weekday->setObjectName(QStringLiteral("cmbNedelasDienas"));
    m_weekday->addItems(WeekdayNames());
    m_weekdayTimes->setObjectName(QStringLiteral("cmbLaikiForNedela"));
    m_weekdays->setObjectName(QStringLiteral("lstBloketNedela"));
    return blockedPage({"tabNedelasDienas", QStringLiteral("Nedēļas diena"), m_weekday, m_allDays, m_weekdayTimes, m_allDayTimes,
                        m_weekdays, "btAddNedela", "btDeleteNedela", &Tn_pasniedzejs::addBlockedWeekday,
                        &Tn_pasniedzejs::deleteBlockedWeekday});
}

void Tn_pasniedzejs::beforeFill()
{
    QStringList times;
    kv::core::LessonTimes(times);
    for (QComboBox* c : {m_dateTimes, m_weekdayTimes}) {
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
    const Record& r = editing().record();
    m_dateEntries = ReadBlockedDates(r.value(kDates).toString());
    m_weekdayEntries = ReadBlockedWeekdays(r.value(kWeekdays).toString());
    m_dates->clear();
    for (const BlockedEntry& e : m_dateEntries)
        m_dates->addItem(e.label);
    m_weekdays->clear();
    for (const BlockedEntry& e : m_weekdayEntries)
        m_weekdays->addItem(e.label);
}

void Tn_pasniedzejs::changeBlocked(const QString& column, const QString& blob)
{
    if (!kv::core::HasRight(rights::Teachers, kv::core::Edit))
        return;
    QString error;
    if (editing().writeColumnsNow({{column, blob.isEmpty() ? QVariant() : QVariant(blob)}}, &error)
        == kv::ui::RecordEditing::ColumnWrite::Failed) {
        kv::prompts().failure(QStringLiteral("Aizņemtos laikus neizdevās saglabāt !!!"), error, this);
        return;
    }
    showBlocked();
}

void Tn_pasniedzejs::appendBlocked(const QString& column, bool allTimes, const QComboBox* times, const QString& line)
{
    if (!allTimes && times->currentText().isEmpty()) {
        kv::prompts().message(QStringLiteral("Nav izvēlēts nodarbību laiks !!!"), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    changeBlocked(column, editing().record().value(column).toString() + line);
}

void Tn_pasniedzejs::removeBlocked(const QString& column, const QListWidget* list, const QList<BlockedEntry>& entries)
{
    const int row = list->currentRow();
    if (row < 0 || row >= entries.size())
        return;
    const QString blob = editing().record().value(column).toString();
    const QString rest = RemoveBlockedLine(blob, entries[row]);
    if (rest != blob)
        changeBlocked(column, rest);
}

void Tn_pasniedzejs::addBlockedDate()
{
    if (!m_allDates->isChecked() && !m_date->verify())
        return;
    appendBlocked(kDates, m_allDateTimes->isChecked(), m_dateTimes,
                  BlockedDateLine(m_allDates->isChecked(), m_date->date(), m_allDateTimes->isChecked(), m_dateTimes->currentText()));
}

void Tn_pasniedzejs::deleteBlockedDate()
{
    removeBlocked(kDates, m_dates, m_dateEntries);
}

void Tn_pasniedzejs::addBlockedWeekday()
{
    appendBlocked(kWeekdays, m_allDayTimes->isChecked(), m_weekdayTimes,
                  BlockedWeekdayLine(m_allDays->isChecked(), m_weekday->currentIndex(), m_allDayTimes->isChecked(),
                                     m_weekdayTimes->currentText()));
}

void Tn_pasniedzejs::deleteBlockedWeekday()
{
    removeBlocked(kWeekdays, m_weekdays, m_weekdayEntries);
}

void Tn_pasniedzejs::showPhoto()
{
    const QByteArray bytes = editing().record().value(kPhoto).toByteArray();
    QImage img;
    // the stored bytes say themselves whether they are a bitmap or a JPEG
    if (bytes.isEmpty() || !img.loadFromData(bytes)) {
        m_photo->clear();
        return;
    }
    m_photo->setPixmap(QPixmap::fromImage(img.scaled(m_photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool Tn_pasniedzejs::loadPhoto(const QString& path)
{
    QImage img;
    if (!img.load(path))
        return false;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "JPG"))
        return false;
    editing().record()[kPhoto] = jpeg;
    showPhoto();
    return true;
}

void Tn_pasniedzejs::deletePhoto()
{
    editing().record()[kPhoto] = QVariant();
    showPhoto();
}

bool Tn_pasniedzejs::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_photo && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QString path = kv::prompts().openFile(QStringLiteral("Fotogrāfija"), {}, QStringLiteral("JPG faili (*.jpg *.JPG)"), this);
        if (const QString tooLarge = kv::ui::FileTooLargeMessage(path, kv::ui::MaxPictureFileBytes);
            !path.isEmpty() && !tooLarge.isEmpty())
            kv::prompts().message(tooLarge, kv::Prompts::Icon::Warning, {}, this);
        else if (!path.isEmpty() && !loadPhoto(path))
            kv::prompts().message(QStringLiteral("Fotogrāfiju neizdevās nolasīt !!!"), kv::Prompts::Icon::Warning, {}, this);
        return true;
    }
    return RecordEditor::eventFilter(watched, event);
}

} // namespace kv::masterdata
