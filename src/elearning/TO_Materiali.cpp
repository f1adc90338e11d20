/*
 * Shows the materials list with a content page for the current row and charges reading time by the
 * minute. A change of row or page makes showContent() copy the row into the fields. Attaching or
 * removing a file works out the wanted list of paths and hands it to storeAttachments(), which
 * merges it into the stored record. Separately the ticker calls tick(), which charges the open
 * material and then compares the accessible materials with m_access, reloading the list when they
 * differ.
 */
#include "elearning/TO_Materiali.h"

#include "core/FileViewing.h"
#include "core/MyProcAccess.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/WriteFailure.h"
#include "elearning/ElearningRights.h"
#include "elearning/Grants.h"
#include "platform/clock/Ticker.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "core/ValueItems.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::elearning {

namespace {

HeaderListSpec materialsSpec()
{
    // One right code governs both the list and its editor, so it is passed twice below.
    const QString right = QString::fromLatin1(rights::Materials);
    return {&tables::Materials(), QStringLiteral("Mācību materiāli"), QStringLiteral("TO_Materiali"),
            QStringLiteral("grdMateriali"), right, QStringLiteral("MaterialsOrder"), QStringLiteral("Saraksts"),
            QStringLiteral("Vai vēlaties dzēst ievadīto mācību materiālu "), QStringLiteral("Materiālu atlase"),
            {MaterialEditorSpec(), right, QStringLiteral("Mācību materiāls"), QStringLiteral("Nosaukums :"), true, true}};
}

} // namespace

TO_Materiali::TO_Materiali(QWidget* owner)
    : HeaderList(materialsSpec(), owner)
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    lblTitle = new QLabel(page);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    v->addWidget(lblTitle);
    v->addWidget(new QLabel(QStringLiteral("Apraksts :"), page));
    edTeksts = new QPlainTextEdit(page);
    edTeksts->setObjectName(QStringLiteral("edTeksts"));
    edTeksts->setReadOnly(true); // written in the material's editor ("&Labot")
    v->addWidget(edTeksts, 1);
    v->addWidget(new QLabel(QStringLiteral("Pievienotie faili :"), page));
    lstFiles = new QListWidget(page);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    v->addWidget(lstFiles);
    auto* row = new QHBoxLayout;
    // Kept only as a local, because viewing is not tied to the editing rights. The other two
    // buttons are members so that actionsUpdated() can switch them.
    auto* btView = new QPushButton(QStringLiteral("Apskatīt"), page);
    btView->setObjectName(QStringLiteral("btApskatit"));
    btAdd = new QPushButton(QStringLiteral("Pievienot"), page);
    btAdd->setObjectName(QStringLiteral("btPievienot"));
    btRemove = new QPushButton(QStringLiteral("Dzēst"), page);
    btRemove->setObjectName(QStringLiteral("btDzestFailu"));
    row->addWidget(btView);
    row->addWidget(btAdd);
    row->addWidget(btRemove);
    row->addStretch();
    v->addLayout(row);
    addPage(QStringLiteral("Saturs"), page);
    connect(btView, &QPushButton::clicked, this, [this] { viewAttachment(lstFiles->currentRow()); });
    connect(btRemove, &QPushButton::clicked, this, [this] { removeAttachment(lstFiles->currentRow()); });
    connect(btAdd, &QPushButton::clicked, this, [this] {
        const QString path = kv::prompts().openFile(QStringLiteral("Kur atrodas pievienojamais fails ?"), {},
                                                    QStringLiteral("Teksta faili (DOC) (*.doc *.docx);;Attēli (JPG) (*.jpg);;"
                                                                   "PowerPoint (*.ppt *.pptx);;Acrobat Reader (PDF) (*.pdf)"),
                                                    this);
        if (!path.isEmpty())
            addAttachment(path);
    });
    // the content always belongs to the current material
    connect(grid(), &kv::ui::KeyedGrid::currentKeyChanged, this, [this] { showContent(); });
    connect(pages(), &QTabWidget::currentChanged, this, [this] { showContent(); });

    tmrLaiks = new kv::clock::Ticker(std::chrono::minutes(1), this);
    connect(tmrLaiks, &kv::clock::Ticker::timeout, this, &TO_Materiali::tick);
    tmrLaiks->start();
}

QString TO_Materiali::access() const
{
    // An empty m_access means no showing or tick has stored a value yet, so the answer is fetched
    // on the spot. It is not kept here, since the method is const.
    return m_access.isEmpty() ? kv::core::AccessibleTestsOrMaterials(kv::core::AccessMaterials) : m_access;
}

void TO_Materiali::showEvent(QShowEvent* event)
{
    const bool allowed = kv::core::HasRight(spec().rightCode, kv::core::View);
    // Read before the base class handles the event, so that a call of access() made from there
    // gets the fresh value and not the one left from an earlier showing.
    if (allowed)
        m_access = kv::core::AccessibleTestsOrMaterials(kv::core::AccessMaterials);
    HeaderList::showEvent(event);
    if (!allowed)
        return;
    showContent();
    // a reader's first minute counts from the opening
    if (!m_firstTickDone && isVisible() && kv::core::IsAccessRestricted()) {
        // Set once and never cleared, so hiding and reopening the same window does not charge an
        // extra minute each time. After this only the ticker charges.
        m_firstTickDone = true;
        tick();
    }
}

void TO_Materiali::actionsUpdated()
{
    // Only btAdd is tested, so btRemove has to be created before anything can lead here with btAdd
    // already set.
    if (!btAdd)
        return; // the page is being set up
    // a file list change is a change of the stored material
    const bool edit = kv::core::HasRight(spec().rightCode, kv::core::Edit);
    const bool row = currentKey() > 0;
    // Attaching needs the Edit and New rights together, removing needs Edit and Delete. The
    // enabled state set here is also what addAttachment() and removeAttachment() go by.
    btAdd->setEnabled(row && edit && kv::core::HasRight(spec().rightCode, kv::core::New));
    btRemove->setEnabled(row && edit && kv::core::HasRight(spec().rightCode, kv::core::Delete));
}

void TO_Materiali::showContent()
{
    const kv::ui::KeyedGrid* g = grid();
    lblTitle->setText(g->currentValue(QStringLiteral("PRIEKSMETS")).toString() + u' '
                      + g->currentValue(QStringLiteral("TEMA")).toString() + u' '
                      + g->currentValue(QStringLiteral("GNOS")).toString());
    edTeksts->setPlainText(g->currentValue(QStringLiteral("TEKSTS")).toString());
    // The position survives the refill where it can. With row 2 of three files selected and the
    // last one removed, min(2, 1) selects row 1; an emptied list gives -1, which is no selection.
    const int at = lstFiles->currentRow();
    lstFiles->clear();
    for (const QString& file : SplitAttachments(g->currentValue(QStringLiteral("ATTACH_FILE")).toString()))
        kv::core::AddValueItem(lstFiles, file);
    lstFiles->setCurrentRow(qMin(at, lstFiles->count() - 1));
}

QStringList TO_Materiali::attachments() const
{
    QStringList out;
    for (int i = 0; i < lstFiles->count(); ++i)
        out << kv::core::ValueOf(lstFiles->item(i));
    return out;
}

// Applies the user's change to the record as stored now, not to the list on screen. Paths that are
// shown but not wanted are taken out, then wanted ones not yet stored are appended. If the window
// shows a and b while a, b and c are stored, removing b leaves a and c, and attaching d gives a,
// b, c and d. The result is true only when the save went through.
bool TO_Materiali::storeAttachments(const QStringList& paths, const QString& chosen)
{
    // Taken once, so that the save and the refresh after it refer to the same material.
    const int key = currentKey();
    kv::ui::RecordEditing editing(MaterialEditorSpec());
    QString failure;
    kv::ui::WriteFailure kind;
    if (!editing.open(key)) {
        failure = kv::ui::RowGoneMessage;
    } else {
        // on top of the list as stored now: a file another workstation added stays
        QStringList stored = SplitAttachments(editing.record().value(QStringLiteral("ATTACH_FILE")).toString());
        for (const QString& p : attachments())
            if (!paths.contains(p))
                stored.removeAll(p);
        for (const QString& p : paths)
            if (!stored.contains(p))
                stored.append(p);
        editing.record()[QStringLiteral("ATTACH_FILE")] = JoinAttachments(stored);
        const kv::ui::SaveResult r = editing.save();
        if (r.ok) {
            refreshList(key);
            showContent();
            return true;
        }
        // A message from the save itself comes first; the general text for the failure is used
        // only when there is none.
        failure = !r.message.isEmpty() ? r.message : kv::ui::WriteFailureText(kv::ui::WriteAction::Save, r.failure);
        kind = r.failure;
    }
    // the user learns what was not stored, never silently
    kv::prompts().failure(failure + QStringLiteral("\n\nFails netika saglabāts pie materiāla :\n") + chosen, kind.detail, this);
    // The list is refreshed after a failure too, because the material may be gone or changed and
    // the page should not go on showing the old state.
    refreshList(key);
    showContent();
    return false;
}

bool TO_Materiali::addAttachment(const QString& path)
{
    // The button's state stands for the rights and the current row, so a direct call is held to
    // the same conditions as a click.
    if (path.isEmpty() || !btAdd->isEnabled())
        return false;
    return storeAttachments(attachments() << path, path);
}

bool TO_Materiali::removeAttachment(int row)
{
    if (row < 0 || row >= lstFiles->count() || !btRemove->isEnabled())
        return false;
    QStringList paths = attachments();
    // Taken from a copy: the list widget keeps the entry until the store has been tried and
    // showContent() fills it again.
    const QString gone = paths.takeAt(row);
    return storeAttachments(paths, gone);
}

bool TO_Materiali::viewAttachment(int row)
{
    // With no file selected the row is -1. The range test comes first because item() gives null
    // outside the list.
    if (row < 0 || row >= lstFiles->count() || kv::core::ValueOf(lstFiles->item(row)).isEmpty())
        return false;
    const QString path = LocalAttachmentPath(kv::core::ValueOf(lstFiles->item(row)));
    // The check is made on the resolved local path, the same one that is opened below. An empty
    // text means there is no objection.
    const QString refusal = AttachmentRefusal(path);
    if (!refusal.isEmpty()) {
        kv::prompts().message(refusal, kv::Prompts::Icon::Warning, {}, this);
        return false;
    }
    return kv::core::ViewFile(path, this);
}

// Charges one minute and then looks at what the user may still read. The order matters: the old
// access is noted first, the charge is committed, and only then is the access asked again, so that
// a grant used up by this very minute already shows as a difference.
void TO_Materiali::tick()
{
    // A message shown further down can stay open for longer than a minute while the ticker goes
    // on. Such ticks are dropped, so neither charges nor messages pile up.
    if (m_ticking)
        return;
    m_ticking = true;
    // Clears the flag on each way out, exceptions included; a flag left set would stop the
    // charging for good.
    const auto done = qScopeGuard([this] { m_ticking = false; });
    try {
        const QString before = access();
        // only the material really open in a visible window is being read
        const int material = currentKey();
        if (isVisible() && !isMinimized() && material > 0) {
            kv::db::UnitOfWork uow(kv::core::sessionConnection());
            ChargeMaterialMinute(uow.transaction(), kv::core::MainFormDati().UserIsn, material);
            uow.commit();
        }
        const QString after = kv::core::AccessibleTestsOrMaterials(kv::core::AccessMaterials);
        // Stored before the comparison and whether or not the user is told, so one change is
        // reported once and the next tick starts from the new value.
        m_access = after;
        m_clockErrorShown = false;
        if (after != before && before != QLatin1String("0")) {
            kv::prompts().message(QStringLiteral("Beidzies piekļuves laiks kādam no materiāliem, tiks pārlasīts sarakstss !!!"),
                                  kv::Prompts::Icon::Information, {}, this);
            // Back to the list page, because the material on the content page may no longer be
            // among the accessible ones.
            pages()->setCurrentIndex(0);
            refreshList(currentKey());
        }
    } catch (const kv::db::DbError& e) {
        // another workstation of the same user charging the grant this very
        // moment is no fault: this minute is left to it. Anything else is
        // told once, not every minute, until a tick succeeds again.
        if (!e.isLockConflict() && !m_clockErrorShown) {
            m_clockErrorShown = true;
            kv::prompts().failure(QStringLiteral("Materiālu laika uzskaite neizdevās !!!"), e.serverText(), this);
        }
    }
}

} // namespace kv::elearning
