/*
 * Lays out the student card's form in code and ties its controls to columns of N_STUDENTS.
 * BuildStudentForm makes a scrolling page with three columns, using FormBuilder to create, label
 * and mostly bind a control in one call, and returns pointers to the controls that need further
 * work. Flags, education levels and the study year get no value binding here, so whoever holds the
 * returned struct has to move their values to and from the record. FillStudentFormLists loads the
 * choices that come from the database through those same pointers, so it can only run after the
 * build.
 */
#include "masterdata/students/StudentFormPage.h"

#include "core/MyProcLookups.h"
#include "core/PickerLists.h"
#include "core/Session.h"
#include "masterdata/StudentTables.h"
#include "masterdata/students/PictureBox.h"
#include "masterdata/students/StudentCard.h"
#include "core/ui/DateField.h"
#include "platform/db/Query.h"
#include "core/ValueItems.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::masterdata {

namespace {

// Puts controls into form layouts and binds each to its column.
class FormBuilder {
public:
    // Holds references only, so the binder and the widget struct have to outlive the builder;
    // BuildStudentForm keeps to this by using it as a local.
    FormBuilder(kv::ui::RecordBinder& binder, StudentFormWidgets& w) : m_binder(binder), m_w(w) {}

    QLineEdit* text(QFormLayout* f, const QString& label, const QString& column)
    {
        auto* e = new QLineEdit;
        // The width comes from the N_STUDENTS table definition, so a column widened there needs no
        // change in the form.
        m_binder.text(e, column, tables::N_STUDENTS().width(column));
        f->addRow(label, e);
        return e;
    }
    QLineEdit* date(QFormLayout* f, const QString& label, const QString& column)
    {
        auto* e = new kv::ui::DateField;
        m_binder.date(e, column);
        // as wide as a date, no wider
        e->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        f->addRow(label, e);
        return e;
    }
    QLineEdit* integer(QFormLayout* f, const QString& label, const QString& column)
    {
        auto* e = new QLineEdit;
        // The binder gets the label without its colon as the field's name: "Kurss :" would become
        // "Kurss". The copy is needed because remove() changes the string in place.
        m_binder.integer(e, column, QString(label).remove(u':').trimmed());
        e->setMaximumWidth(80);
        f->addRow(label, e);
        return e;
    }
    QComboBox* suggestions(QFormLayout* f, const QString& label, const QString& column, const QStringList& fixed = {})
    {
        auto* c = new QComboBox;
        c->setEditable(true);
        // NoInsert keeps text the user types from being added to the list as a new item when Enter
        // is pressed.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(fixed);
        m_binder.comboText(c, column, tables::N_STUDENTS().width(column));
        // Only lists without fixed items are registered for refilling, because
        // FillStudentFormLists clears each registered combo and would wipe fixed ones. A column
        // registered here also has to be one that KnownValues() accepts, or its list stays empty.
        if (fixed.isEmpty())
            m_w.known.insert(column, c);
        f->addRow(label, c);
        return c;
    }
    QComboBox* key(QFormLayout* f, const QString& label, const QString& column)
    {
        // Starts empty; the items, with the key as their data, come later. FillStudentFormLists
        // fills ISRAJONS and ISSTUDPROGR but not ISSEMESTRIS.
        auto* c = new QComboBox;
        m_binder.comboKey(c, column);
        f->addRow(label, c);
        return c;
    }
    void memo(QBoxLayout* l, const QString& column)
    {
        auto* m = new QPlainTextEdit;
        m->setMaximumHeight(60);
        m_binder.memo(m, column);
        l->addWidget(m);
    }
    // Makes the box without binding it: the column name, as map key and object name, is its link
    // to the record. `character` picks the map and with it the kind of value: true for columns
    // holding the texts "1" and "0", false for the numbers 1 and 0.
    QCheckBox* flag(QFormLayout* f, const QString& caption, const QString& column, bool character)
    {
        auto* b = new QCheckBox(caption);
        b->setObjectName(column);
        (character ? m_w.charFlags : m_w.intFlags).insert(column, b);
        f->addRow(b);
        return b;
    }
    void radios(QBoxLayout* l, const QString& caption, const QString& column, const QStringList& items)
    {
        auto* box = new QGroupBox(caption);
        auto* h = new QHBoxLayout(box);
        auto* group = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto* r = new QRadioButton(items[i]);
            r->setObjectName(QStringLiteral("%1_%2").arg(column).arg(i));
            // The button's id is its position in `items`, from 0, so STUDIJU_FORMA numbers
            // Klātienes 0, Neklātienes 1 and Vakara 2. Reordering or inserting captions shifts the
            // ids of the ones behind them.
            group->addButton(r, i);
            h->addWidget(r);
        }
        m_binder.choice(group, column);
        l->addWidget(box);
    }

private:
    kv::ui::RecordBinder& m_binder;
    StudentFormWidgets& m_w;
};

QFormLayout* group(QBoxLayout* parent, const QString& caption)
{
    auto* box = new QGroupBox(caption);
    auto* f = new QFormLayout(box);
    parent->addWidget(box);
    return f;
}

QFormLayout* plain(QBoxLayout* parent)
{
    auto* f = new QFormLayout;
    parent->addLayout(f);
    return f;
}

} // namespace

StudentFormWidgets BuildStudentForm(QWidget* page, kv::ui::RecordBinder& binder)
{
    StudentFormWidgets w;
    FormBuilder b(binder, w);
    auto* content = new QWidget;
    auto* scroll = new QScrollArea(page);
    // Lets the area fit the content widget to its viewport and size hint. The widget is still
    // empty when it is handed over, so without this it would not grow with the controls added
    // below.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    (new QVBoxLayout(page))->addWidget(scroll);
    auto* main = new QVBoxLayout(content);

    // top line
    auto* top = new QHBoxLayout;
    main->addLayout(top);
    // Each field gets a form layout of its own, so the four stand side by side in the top line;
    // one shared form would stack them.
    b.text(plain(top), QStringLiteral("Personas kods"), QStringLiteral("PERS_KODS"));
    b.text(plain(top), QStringLiteral("Vārds"), QStringLiteral("VARDS"));
    b.text(plain(top), QStringLiteral("Uzvārds"), QStringLiteral("UZVARDS"));
    b.date(plain(top), QStringLiteral("Dzim. dat."), QStringLiteral("DZIM_DAT"));

    auto* columns = new QHBoxLayout;
    main->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* middle = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(middle, 1);
    columns->addLayout(right, 1);

    // residence, sex, previous education, contacts
    QFormLayout* f = group(left, QStringLiteral("Dzīvesvietas dati"));
    w.district = b.key(f, QStringLiteral("Novads"), QStringLiteral("ISRAJONS"));
    b.suggestions(f, QStringLiteral("Pilsēta"), QStringLiteral("PILSETA"));
    b.text(f, QStringLiteral("Adrese"), QStringLiteral("ADRESE"));
    b.text(f, QStringLiteral("Pasta indekss"), QStringLiteral("ZIP_NR"));
    // The fixed names keep this list out of `known`, so it is not refilled from stored values. The
    // field is still editable and takes other text.
    b.suggestions(f, QStringLiteral("Diecēze"), QStringLiteral("DIECEZE"),
                  {QStringLiteral("Rīgas diecēze"), QStringLiteral("Jelgavas diecēze"),
                   QStringLiteral("Liepājas diecēze "), QStringLiteral("Rēzeknes-Aglonas diecēze")});
    b.radios(left, QStringLiteral("Dzimums"), QStringLiteral("DZIMUMS"), {QStringLiteral("Vīrietis"), QStringLiteral("Sieviete")});
    b.text(plain(left), QStringLiteral("Stud.apliec.Nr."), QStringLiteral("STUDAPL_NR"));
    auto* exams = new QGroupBox(QStringLiteral("Centralizēto eksāmenu rezultāti"));
    auto* ev = new QVBoxLayout(exams);
    b.memo(ev, QStringLiteral("IEPR_EKS_REZULT"));
    // The exam fields belong below the memo but inside the same box, so `f` is pointed at a new
    // form there; the rows that follow go into that one.
    f = plain(ev);
    b.text(f, QStringLiteral("Vid.izlītība Latv.val"), QStringLiteral("EKS_LATVVAL"));
    b.text(f, QStringLiteral("Svešval."), QStringLiteral("EKS_SVESVAL"));
    b.text(f, QStringLiteral("Matemātika"), QStringLiteral("EKS_MATEMATIKA"));
    b.text(f, QStringLiteral("Informātika"), QStringLiteral("EKS_INFORMATIKA"));
    left->addWidget(exams);

    w.educationPages = new QTabWidget;
    w.educationPages->setObjectName(QStringLiteral("pgIeprIzglitiba"));
    // The pass number decides the suffix: pass 0 uses IEPR_SKOLA and IEPR_GADS, pass 1 uses
    // IEPR_SKOLA2 and IEPR_GADS2. The list's object name follows the same pattern.
    for (int page2 = 0; page2 < 2; ++page2) {
        auto* p = new QWidget;
        auto* pf = new QFormLayout(p);
        const QString n = page2 == 0 ? QString() : QStringLiteral("2");
        auto* level = new QComboBox;
        level->setObjectName(QStringLiteral("cmbIeprIzglitiba") + n);
        level->addItems(EducationLevels());
        // Registers the list as the column's control without binding its value. The column holds a
        // position, and EducationLevelShown() clamps one outside the list: a stored 12 shows as
        // position 9. EducationLevelToStore() keeps that 12 as long as the list is left alone.
        binder.focusTarget(level, QStringLiteral("IEPR_IZGLIT") + n);
        pf->addRow(QStringLiteral("Līmenis"), level);
        (page2 == 0 ? w.level : w.level2) = level;
        b.suggestions(pf, QStringLiteral("Iestādes nos."), QStringLiteral("IEPR_SKOLA") + n);
        // Only the first page's country offers values already stored; IEPR_VALSTS2 is a plain text
        // field and so does not enter `known`.
        if (page2 == 0)
            b.suggestions(pf, QStringLiteral("Valsts, kurā iegūta izglīt."), QStringLiteral("IEPR_VALSTS"));
        else
            b.text(pf, QStringLiteral("Valsts, kurā iegūta izglīt."), QStringLiteral("IEPR_VALSTS2"));
        b.integer(pf, QStringLiteral("Iegūšanas gads"), QStringLiteral("IEPR_GADS") + n);
        w.educationPages->addTab(p, page2 == 0 ? QStringLiteral("Iepriekšējā vidējā izglītība")
                                               : QStringLiteral("Iepriekšējā augstākā izglītība"));
    }
    left->addWidget(w.educationPages);
    auto* contact = new QGroupBox(QStringLiteral("Kontaktinformācija/Komentārs"));
    auto* cv = new QVBoxLayout(contact);
    b.memo(cv, QStringLiteral("KONTAKTPERSONA"));
    f = plain(cv);
    b.text(f, QStringLiteral("e-mail"), QStringLiteral("E_MAIL"));
    b.text(f, QStringLiteral("Telef."), QStringLiteral("TELEFONS"));
    left->addWidget(contact);
    f = group(left, QStringLiteral("Bankas rekvizīti"));
    b.suggestions(f, QStringLiteral("Banka"), QStringLiteral("BANKA"));
    b.text(f, QStringLiteral("Bankas konts"), QStringLiteral("BANKAS_KONTS"));
    left->addStretch();

    // study, matriculation, diploma, contract
    f = plain(middle);
    w.programme = b.key(f, QStringLiteral("Studiju programma :"), QStringLiteral("ISSTUDPROGR"));
    w.course = new QComboBox;
    for (int k = 1; k <= 5; ++k)
        w.course->addItem(QString::number(k));
    binder.comboInteger(w.course, QStringLiteral("KURSS"), QStringLiteral("Kurss"));
    f->addRow(QStringLiteral("Kurss :"), w.course);
    b.suggestions(f, QStringLiteral("Grupa :"), QStringLiteral("GRUPA"));
    b.suggestions(f, QStringLiteral("Ind.plāns :"), QStringLiteral("INDIVID_PLANS"));
    w.studyYear = new QComboBox;
    w.studyYear->setObjectName(QStringLiteral("cmbMacGads"));
    // Here too the combo is only named as the column's control. The year chosen in it and the
    // programme are the two inputs SemesterChoices() needs for the semester list below.
    binder.focusTarget(w.studyYear, QStringLiteral("MAC_GADS"));
    f->addRow(QStringLiteral("Māc.gads :"), w.studyYear);
    w.semester = b.key(f, QStringLiteral("Semestris :"), QStringLiteral("ISSEMESTRIS"));
    b.text(f, QStringLiteral("Imatrikulācijas Nr:"), QStringLiteral("IMATRIK_NR"));
    b.date(f, QStringLiteral("datums"), QStringLiteral("IMATRIK_DAT"));
    b.date(f, QStringLiteral("Imatrikulēts ar :"), QStringLiteral("IMATRIK_PAV_DAT"));
    b.text(f, QStringLiteral("Eksmatrik.Nr:"), QStringLiteral("EKSMATRIK_NR"));
    b.date(f, QStringLiteral("datums"), QStringLiteral("EKSMATRIK_DAT"))->setToolTip(QStringLiteral("DEL - datuma dzēšana"));
    b.text(f, QStringLiteral("Diploma Nr."), QStringLiteral("DIPL_NR"));
    b.date(f, QStringLiteral("Diploma izsn.dat"), QStringLiteral("DIPL_IZSN_DATUMS"));
    b.text(f, QStringLiteral("Diploma nosauk."), QStringLiteral("DIPL_NOS"));
    b.text(f, QStringLiteral("Diplomdarba tēma"), QStringLiteral("DIPLOMD_TEMA"));
    b.text(f, QStringLiteral("Diplomd.tēma angl."), QStringLiteral("DIPLOMD_TEMA_EN"));
    b.text(f, QStringLiteral("Diplomd.vadītājs"), QStringLiteral("DIPLOMD_VADITAJS"));
    b.text(f, QStringLiteral("Diplomd.recenz."), QStringLiteral("DIPLOMD_RECENZ"));
    b.flag(f, QStringLiteral("Atbrīvots no mācību maksas"), QStringLiteral("ATBRIVOTS_MAKSA"), false);
    // orders set the academic leave; the card only shows it
    b.flag(f, QStringLiteral("Akadēmiskā atvaļinājumā līdz :"), QStringLiteral("AKAD_ATV"), false)->setEnabled(false);
    // The label is empty because the caption of the box above, ending in "līdz :", already
    // introduces this date. Both controls are disabled after they are made, so the user can't
    // change either of them.
    b.date(f, QString(), QStringLiteral("AKAD_ATV_LIDZ"))->setEnabled(false);
    b.radios(middle, QStringLiteral("Studiju veids"), QStringLiteral("STUDIJU_VEIDS"),
             {QStringLiteral("Pilna laika"), QStringLiteral("Nepilna laika")});
    b.radios(middle, QStringLiteral("Studiju forma"), QStringLiteral("STUDIJU_FORMA"),
             {QStringLiteral("Klātienes"), QStringLiteral("Neklātienes"), QStringLiteral("Vakara")});
    b.radios(middle, QStringLiteral("Finansējums"), QStringLiteral("STUDIJU_FINANSEJUMS"),
             {QStringLiteral("Valsts budž."), QStringLiteral("Par maksu"), QStringLiteral("Eiropas strukt.")});
    // The radio groups went straight into the column, below the form that `f` still pointed to. A
    // new form is needed here; more rows in the old one would appear above the radio groups.
    f = plain(middle);
    w.language = new QComboBox;
    w.language->addItems({QStringLiteral("Latviešu"), QStringLiteral("Krievu"), QStringLiteral("Angļu")});
    binder.comboText(w.language, QStringLiteral("APMAC_VALODA"));
    f->addRow(QStringLiteral("Apmācības valoda :"), w.language);
    b.text(f, QStringLiteral("Studējošā līguma Nr"), QStringLiteral("LIGUMA_NR"));
    b.date(f, QStringLiteral("datums no"), QStringLiteral("LIGUMA_DAT_NO"));
    b.date(f, QStringLiteral("līdz"), QStringLiteral("LIGUMA_DAT_LIDZ"));
    middle->addStretch();

    // photo, scans, web password, nationality, passport, exchange programme
    auto* photoBox = new QGroupBox(QStringLiteral("Fotogrāfija :"));
    w.photo = new PictureBox(QStringLiteral("Dzēst fotogrāfiju"));
    w.photo->setObjectName(QStringLiteral("Image1"));
    (new QVBoxLayout(photoBox))->addWidget(w.photo);
    right->addWidget(photoBox);
    for (const ScanKind& s : ScanKinds()) {
        auto* button = new QPushButton(s.buttonCaption);
        button->setObjectName(s.buttonName);
        // A push button in a dialog is an auto-default one, so Enter could press it while the user
        // is filling in a field; this turns that off. The button's index in scanButtons is its
        // place in ScanKinds().
        button->setAutoDefault(false);
        right->addWidget(button);
        w.scanButtons << button;
    }
    f = plain(right);
    w.webPassword = b.text(f, QStringLiteral("Web parole"), QStringLiteral("WWW_PASWORD"));
    // Masks the characters on screen only; text() still returns the real value.
    w.webPassword->setEchoMode(QLineEdit::Password);
    w.webPasswordButton = new QPushButton(QStringLiteral("Web Parole"));
    w.webPasswordButton->setObjectName(QStringLiteral("btWWW_Parole"));
    w.webPasswordButton->setAutoDefault(false);
    f->addRow(w.webPasswordButton);
    b.suggestions(f, QStringLiteral("Tautība :"), QStringLiteral("TAUTIBA"));
    b.suggestions(f, QStringLiteral("Pilsonība :"), QStringLiteral("PILSONIBA"));
    b.flag(f, QStringLiteral("Ārzemju students"), QStringLiteral("ARZEMNIEKS"), true);
    b.flag(f, QStringLiteral("Dienesta viesnīca"), QStringLiteral("KOPMITNE"), true);
    b.flag(f, QStringLiteral("Students ir \"melnajā sarakstā\""), QStringLiteral("BLACK_LIST"), true);
    auto* penalty = new QLineEdit;
    binder.number(penalty, QStringLiteral("SODPROC"), QStringLiteral("Maksas kavējuma soda %"), 2);
    f->addRow(QStringLiteral("Maksas kavējuma soda %"), penalty);
    b.text(f, QStringLiteral("Pases Nr :"), QStringLiteral("PASE_NR"));
    b.date(f, QStringLiteral("Izd.dat. :"), QStringLiteral("PASE_IZD_DAT"));
    b.date(f, QStringLiteral("Derīga līdz :"), QStringLiteral("PASE_DER_DAT"));
    b.text(f, QStringLiteral("izdevējs:"), QStringLiteral("PASE_IZDEVEJS"));
    b.suggestions(f, QStringLiteral("Pases izdevējsvalsts:"), QStringLiteral("PASE_VALSTS"));
    f = group(right, QStringLiteral("Apmaiņas programma"));
    b.flag(f, QStringLiteral("Apm.programmā Periods"), QStringLiteral("ERASMUS"), false);
    b.date(f, QStringLiteral("no"), QStringLiteral("ERASMUS_SAK"));
    b.date(f, QStringLiteral("līdz"), QStringLiteral("ERASMUS_BEIG"));
    b.suggestions(f, QStringLiteral("Valsts NO"), QStringLiteral("ERASMUS_VALSTS"));
    b.suggestions(f, QStringLiteral("UZ"), QStringLiteral("ERASMUS_VALSTS_UZ"));
    b.suggestions(f, QStringLiteral("Veids"), QStringLiteral("ERASMUS_VEIDS"), {QStringLiteral("S"), QStringLiteral("P")});
    b.suggestions(f, QStringLiteral("Mobil."), QStringLiteral("ERASMUS_MOBILIT"),
                  {QStringLiteral("E"), QStringLiteral("S"), QStringLiteral("C")});
    b.integer(f, QStringLiteral("KP"), QStringLiteral("ERASMUS_KP"));
    right->addStretch();
    return w;
}

// Each list is cleared before it is filled, so a second call does not double the items. Clearing
// also drops a combo's current choice, so the record's values have to be shown again after a
// refill. An error raised partway leaves the earlier lists refilled and the later ones as they
// were.
void FillStudentFormLists(const StudentFormWidgets& w)
{
    auto& tr = kv::core::sessionTransaction();
    w.district->clear();
    for (const QVariantList& r :
         kv::db::Query::select(tr, QStringLiteral("SELECT ISN, GNOS FROM N_RAJONS ORDER BY GNOS")).rows)
        kv::core::AddValueItem(w.district, r.value(1).toString(), r.value(0).toInt());
    w.programme->clear();
    for (const QVariantList& r : kv::core::ProgrammeChoices(tr, kv::core::ProgrammeOrder::ByName, kv::core::ProgrammeSet::AllAndPlaceholder).rows) { // ISN, INOS, GNOS
        const QString shortName = r.value(1).toString();
        // A programme with a short name is listed as "short | full", so IT and Informatics would
        // give "IT | Informatics"; without a short name the full name stands alone, with no
        // leading separator.
        kv::core::AddValueItem(w.programme, shortName.isEmpty() ? r.value(2).toString() : shortName + QStringLiteral(" | ") + r.value(2).toString(),
                                  r.value(0).toInt());
    }
    kv::core::FillStudyYearCombo(w.studyYear, 0);
    // The map's key is the column, its value the combo. QHash promises no order, which does no
    // harm because each list is read and filled on its own.
    for (auto it = w.known.cbegin(); it != w.known.cend(); ++it) {
        it.value()->clear();
        kv::core::AddValueItems(it.value(), KnownValues(it.key()));
    }
}

} // namespace kv::masterdata
