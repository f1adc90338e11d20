#include "teaching/To_atzimesSingle.h"

#include "core/DateFormat.h"
#include "core/MyProcLookups.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/TeachingRights.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "teaching/GradeRecord.h"
#include "teaching/GradeSheets.h"
#include "teaching/GradeWindowParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kv::teaching {

namespace {

using kv::teaching::rights::GradeSheets;

void chooseKey(QComboBox* box, const QVariant& key)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(key.isValid() ? box->findData(key.toInt()) : -1);
}

QString dateText(const QVariant& v)
{
    return v.isValid() ? v.toDate().toString(kv::core::kDateFormat) : QString();
}

QString pointsText(const QVariant& v)
{
    return v.isValid() ? QString::number(v.toDouble(), 'f', 2) : QString();
}

} // namespace

To_atzimesSingle::To_atzimesSingle(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("To_atzimesSingle"));
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    ISSTUDKURSS = combo("ISSTUDKURSS");
    cmbDocetajs = combo("cmbDocetajs");
    PASN_AKADEM_AMATS = edit("PASN_AKADEM_AMATS");
    PASN_AKADEM_AMATS->setMaxLength(50);
    DATUMS = edit("DATUMS");
    TERMINS = edit("TERMINS");
    IESUT_DAT = edit("IESUT_DAT");
    for (QLineEdit* d : {DATUMS, TERMINS, IESUT_DAT})
        d->setPlaceholderText(QStringLiteral("dd.mm.gggg"));
    IRTERMINA = new QCheckBox(QStringLiteral("Nokārt.termiņā vai pārskaitīts. Attiecas uz :"), this);
    IRTERMINA->setObjectName(QStringLiteral("IRTERMINA"));
    cmbTermMacGads = combo("cmbTermMacGads");
    ATZIME = combo("ATZIME");
    ATZIME->setEditable(true);
    for (int i = 0; i <= 10; ++i)
        ATZIME->addItem(QString::number(i));
    cmbMacGads = combo("cmbMacGads");
    ISSEMESTRIS = combo("ISSEMESTRIS");
    ISSEMESTRIS->setMaxVisibleItems(20);
    KREDITPUNKTI = edit("KREDITPUNKTI");
    ECTS_PUNKTI = edit("ECTS_PUNKTI");
    LAPAS_NR = edit("LAPAS_NR");
    LAPAS_NR->setMaxLength(30);
    ATZ_UZ_DIPLOMA = new QCheckBox(
        QStringLiteral("Atzīmi atspoguļot diplomā (nav obligāti atzīmēt, ja šis ir vienīgais vērtējums)"), this);
    ATZ_UZ_DIPLOMA->setObjectName(QStringLiteral("ATZ_UZ_DIPLOMA"));
    VEIDS = new QButtonGroup(this);
    auto* kindBox = GradeKindBox(this, VEIDS, QStringLiteral("VEIDS"), QStringLiteral("Atzīts"), 5);
    btSave = new QPushButton(QStringLiteral("&Saglabāt"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btClose = new QPushButton(QStringLiteral("&Aizvērt"), this);
    btClose->setObjectName(QStringLiteral("btClose"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Studiju kurss"), ISSTUDKURSS);
    form->addRow(QStringLiteral("Docētajs"), cmbDocetajs);
    form->addRow(QStringLiteral("Akadēm.amats"), PASN_AKADEM_AMATS);
    form->addRow(QStringLiteral("Datums"), DATUMS);
    form->addRow(QStringLiteral("Termiņš"), TERMINS);
    form->addRow(QStringLiteral("Iesūtīts"), IESUT_DAT);
    auto* inTime = new QHBoxLayout;
    inTime->addWidget(IRTERMINA);
    inTime->addWidget(cmbTermMacGads);
    form->addRow(inTime);
    form->addRow(QStringLiteral("Atzīme"), ATZIME);
    form->addRow(kindBox);
    form->addRow(QStringLiteral("Mācību gads"), cmbMacGads);
    form->addRow(QStringLiteral("Sem."), ISSEMESTRIS);
    form->addRow(QStringLiteral("Kredītpunkti"), KREDITPUNKTI);
    form->addRow(QStringLiteral("ECTS punkti"), ECTS_PUNKTI);
    form->addRow(QStringLiteral("Sekmju lapas Nr"), LAPAS_NR);
    form->addRow(ATZ_UZ_DIPLOMA);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSave);
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(ISSTUDKURSS, &QComboBox::activated, this, &To_atzimesSingle::courseChosen);
    connect(cmbDocetajs, &QComboBox::activated, this, [this] {
        const QString post = kv::db::Query::scalar(kv::core::sessionTransaction(),
            QStringLiteral("SELECT AKADEM_AMATS FROM N_PASNIEDZEJS WHERE ISN = :ISN"),
            {{QStringLiteral("ISN"), cmbDocetajs->currentData()}}).toString();
        PASN_AKADEM_AMATS->setText(post);
    });
    connect(cmbMacGads, &QComboBox::activated, this, [this] {
        const QVariant chosen = ISSEMESTRIS->currentData();
        refreshSemesters();
        chooseKey(ISSEMESTRIS, chosen);
    });
    connect(btSave, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
}

void To_atzimesSingle::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        prepare();
}

void To_atzimesSingle::prepare()
{
    m_savedKey = 0;
    setWindowTitle(QStringLiteral("Sekmju dati ") + StudentName);
    // saving a stored grade needs the edit flag; a new grade or a copy the new flag
    btSave->setEnabled(kv::core::HasRight(GradeSheets, EditKey > 0 ? kv::core::Edit : kv::core::New));
    auto& tr = kv::core::sessionTransaction();
    try {
        if (EditKey > 0) {
            m_original = LoadGrade(tr, EditKey).value_or(QVariantMap{});
        } else if (EditKey < 0) {
            m_original = CopyOfGrade(tr, -EditKey).value_or(QVariantMap{});
            m_original.insert(QStringLiteral("ISSTUDENTS"), StudentIsn);
        } else {
            m_original = NewGrade(StudentIsn);
        }
        m_record = m_original;
        if (EditKey < 0)
            m_original = NewGrade(StudentIsn); // a copy is a new row: every column is written
        auto v = [&](const char* c) { return m_record.value(QString::fromLatin1(c)); };
        FillKeyedCombo(ISSTUDKURSS, CourseList(tr, ProgrammeIsn, v("ISSTUDKURSS").toInt()), QStringLiteral("GNOS"));
        chooseKey(ISSTUDKURSS, v("ISSTUDKURSS"));
        FillKeyedCombo(cmbDocetajs, TeacherList(tr, EditKey > 0, v("ISPASNIEDZEJS").toInt()), QStringLiteral("FIO"));
        chooseKey(cmbDocetajs, v("ISPASNIEDZEJS"));
        PASN_AKADEM_AMATS->setText(v("PASN_AKADEM_AMATS").toString());
        DATUMS->setText(dateText(v("DATUMS")));
        TERMINS->setText(dateText(v("TERMINS")));
        IESUT_DAT->setText(dateText(v("IESUT_DAT")));
        IRTERMINA->setChecked(v("IRTERMINA").toString() == QLatin1String("T"));
        ATZIME->setCurrentText(v("ATZIME").isValid() ? v("ATZIME").toString() : QString());
        const int kind = v("VEIDS").isValid() ? v("VEIDS").toInt() : -1;
        VEIDS->setExclusive(false);
        for (QAbstractButton* b : VEIDS->buttons())
            b->setChecked(false);
        VEIDS->setExclusive(true);
        if (kind >= 0 && kind <= 4)
            VEIDS->button(kind)->setChecked(true);
        kv::core::FillStudyYearCombo(cmbMacGads, 0);
        const int year = cmbMacGads->findText(v("MAC_GADS").toString());
        cmbMacGads->setCurrentIndex(year >= 0 ? year : cmbMacGads->count() - 1);
        refreshSemesters();
        chooseKey(ISSEMESTRIS, v("ISSEMESTRIS"));
        kv::core::FillStudyYearCombo(cmbTermMacGads, 0);
        cmbTermMacGads->setCurrentIndex(cmbTermMacGads->findText(v("TERM_MAC_GADS").toString()));
        KREDITPUNKTI->setText(pointsText(v("KREDITPUNKTI")));
        ECTS_PUNKTI->setText(pointsText(v("ECTS_PUNKTI")));
        LAPAS_NR->setText(v("LAPAS_NR").toString());
        ATZ_UZ_DIPLOMA->setChecked(v("ATZ_UZ_DIPLOMA").toString() == QLatin1String("T"));
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Vērtējumu neizdevās nolasīt !!!"), e.serverText(), this);
    }
}

void To_atzimesSingle::refreshSemesters()
{
    FillKeyedCombo(ISSEMESTRIS, SemesterList(kv::core::sessionTransaction(), ProgrammeIsn, cmbMacGads->currentText()),
              QStringLiteral("SHRINDA"));
    ISSEMESTRIS->setCurrentIndex(-1);
}

void To_atzimesSingle::courseChosen()
{
    const CourseDefaults d = ReadCourseDefaults(kv::core::sessionTransaction(), ISSTUDKURSS->currentData().toInt());
    if (!d.found)
        return;
    KREDITPUNKTI->setText(QString::number(d.credits, 'f', 2));
    ECTS_PUNKTI->setText(QString::number(d.ects, 'f', 2));
    if (d.kind >= 0)
        VEIDS->button(d.kind)->setChecked(true);
}

bool To_atzimesSingle::readControls(QVariantMap& r)
{
    auto bad = [this](const QString& what, QWidget* focus) {
        kv::prompts().message(QStringLiteral("%1 nav pareizs !!!").arg(what), kv::Prompts::Icon::Warning, {}, this);
        focus->setFocus();
        return false;
    };
    auto date = [&](QLineEdit* e, const char* column, const QString& what) {
        const QString t = e->text().trimmed();
        if (t.isEmpty()) {
            r.insert(QString::fromLatin1(column), QVariant());
            return true;
        }
        const QDate d = kv::core::ReadDate(t);
        if (!d.isValid())
            return bad(what, e);
        r.insert(QString::fromLatin1(column), d);
        return true;
    };
    auto number = [&](QLineEdit* e, const char* column, const QString& what) {
        const QString t = e->text().trimmed();
        if (t.isEmpty()) {
            r.insert(QString::fromLatin1(column), QVariant());
            return true;
        }
        bool ok = false;
        const double v = QLocale::c().toDouble(QString(t).replace(u',', u'.'), &ok);
        if (!ok)
            return bad(what, e);
        r.insert(QString::fromLatin1(column), v);
        return true;
    };
    r.insert(QStringLiteral("ISSTUDKURSS"), ISSTUDKURSS->currentIndex() >= 0 ? ISSTUDKURSS->currentData() : QVariant());
    r.insert(QStringLiteral("ISPASNIEDZEJS"), cmbDocetajs->currentIndex() >= 0 ? cmbDocetajs->currentData() : QVariant());
    r.insert(QStringLiteral("PASN_AKADEM_AMATS"), PASN_AKADEM_AMATS->text().isEmpty() ? QVariant() : QVariant(PASN_AKADEM_AMATS->text()));
    if (!date(DATUMS, "DATUMS", QStringLiteral("Datums")) || !date(TERMINS, "TERMINS", QStringLiteral("Termiņš"))
        || !date(IESUT_DAT, "IESUT_DAT", QStringLiteral("Iesūtīšanas datums"))
        || !number(KREDITPUNKTI, "KREDITPUNKTI", QStringLiteral("Kredītpunktu skaits"))
        || !number(ECTS_PUNKTI, "ECTS_PUNKTI", QStringLiteral("ECTS punktu skaits")))
        return false;
    const QString markText = ATZIME->currentText().trimmed();
    if (markText.isEmpty()) {
        r.insert(QStringLiteral("ATZIME"), QVariant());
    } else {
        bool ok = false;
        const int mark = markText.toInt(&ok);
        if (!ok)
            return bad(QStringLiteral("Vērtējums"), ATZIME);
        r.insert(QStringLiteral("ATZIME"), mark);
    }
    r.insert(QStringLiteral("IRTERMINA"), IRTERMINA->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    r.insert(QStringLiteral("TERM_MAC_GADS"), cmbTermMacGads->currentIndex() >= 0 ? QVariant(cmbTermMacGads->currentText()) : QVariant());
    r.insert(QStringLiteral("VEIDS"), VEIDS->checkedId() >= 0 ? QVariant(VEIDS->checkedId()) : QVariant());
    r.insert(QStringLiteral("MAC_GADS"), cmbMacGads->currentText().isEmpty() ? QVariant() : QVariant(cmbMacGads->currentText()));
    r.insert(QStringLiteral("ISSEMESTRIS"), ISSEMESTRIS->currentIndex() >= 0 ? ISSEMESTRIS->currentData() : QVariant());
    r.insert(QStringLiteral("LAPAS_NR"), LAPAS_NR->text().trimmed().isEmpty() ? QVariant() : QVariant(LAPAS_NR->text().trimmed()));
    r.insert(QStringLiteral("ATZ_UZ_DIPLOMA"), ATZ_UZ_DIPLOMA->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    return true;
}

bool To_atzimesSingle::save()
{
    if (!kv::core::HasRight(GradeSheets, EditKey > 0 ? kv::core::Edit : kv::core::New))
        return false;
    QVariantMap record = m_record;
    if (!readControls(record))
        return false;
    // unchanged flags of a stored row stay as they were (empty stays empty)
    for (const char* c : {"IRTERMINA", "ATZ_UZ_DIPLOMA"}) {
        const QString col = QString::fromLatin1(c);
        if (!m_original.value(col).isValid() && record.value(col).toString() == QLatin1String("F") && EditKey > 0)
            record.insert(col, QVariant());
    }
    GradeSaveResult result;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        result = SaveGrade(uow.transaction(), m_original, record);
        if (result.saved)
            uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Vērtējumu neizdevās saglabāt !!!"), e.serverText(), this);
        return false;
    }
    if (!result.saved) {
        kv::prompts().message(result.message, kv::Prompts::Icon::Warning, {}, this);
        if (QWidget* w = findChild<QWidget*>(result.field))
            w->setFocus();
        return false;
    }
    m_savedKey = result.key;
    return true;
}

int GradeEditorDialog::editGrade(QWidget* owner, int editKey, int programmeIsn, int studentIsn, const QString& studentName)
{
    QPointer<To_atzimesSingle> dialog = new To_atzimesSingle(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->EditKey = editKey;
    dialog->ProgrammeIsn = programmeIsn;
    dialog->StudentIsn = studentIsn;
    dialog->StudentName = studentName;
    dialog->exec();
    const int key = dialog ? dialog->savedKey() : 0;
    delete dialog;
    return key;
}

} // namespace kv::teaching
