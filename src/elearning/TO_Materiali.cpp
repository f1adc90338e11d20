#include "elearning/TO_Materiali.h"

#include "core/MyProcAccess.h"
#include "core/Session.h"
#include "core/ui/KeyedGrid.h"
#include "elearning/ElearningRights.h"
#include "elearning/Grants.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::elearning {

TO_Materiali::TO_Materiali(QWidget* owner)
    : HeaderListWindow({&tables::Materials(), QStringLiteral("Mācību materiāli"), QString::fromLatin1(rights::Materials),
                        QStringLiteral("MaterialsOrder"), QStringLiteral("Saraksts"), QStringLiteral("Nosaukums :"),
                        QStringLiteral("Vai vēlaties dzēst ievadīto mācību materiālu "), QStringLiteral("Materiālu atlase"),
                        true, true},
                       owner)
{
    auto* page = new QWidget(pages());
    auto* v = new QVBoxLayout(page);
    lblTitle = new QLabel(page);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    v->addWidget(lblTitle);
    v->addWidget(new QLabel(QStringLiteral("Apraksts :"), page));
    edTeksts = new QPlainTextEdit(page);
    edTeksts->setObjectName(QStringLiteral("edTeksts"));
    edTeksts->setReadOnly(true); // until a material is new or being edited
    v->addWidget(edTeksts, 1);
    v->addWidget(new QLabel(QStringLiteral("Pievienotie faili :"), page));
    lstFiles = new QListWidget(page);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    v->addWidget(lstFiles);
    auto* row = new QHBoxLayout;
    auto* btView = new QPushButton(QStringLiteral("Apskatīt"), page);
    auto* btAdd = new QPushButton(QStringLiteral("Pievienot"), page);
    auto* btRemove = new QPushButton(QStringLiteral("Dzēst"), page);
    btAdd->setEnabled(allowed(2));
    btRemove->setEnabled(allowed(3));
    row->addWidget(btView);
    row->addWidget(btAdd);
    row->addWidget(btRemove);
    row->addStretch();
    v->addLayout(row);
    pages()->addTab(page, QStringLiteral("Saturs"));
    connect(btView, &QPushButton::clicked, this, [this] { viewAttachment(lstFiles->currentRow()); });
    connect(btRemove, &QPushButton::clicked, this, [this] { removeAttachment(lstFiles->currentRow()); });
    connect(btAdd, &QPushButton::clicked, this, [this] {
        addAttachment(kv::prompts().openFile(QStringLiteral("Kur atrodas pievienojamais fails ?"), {},
                                             QStringLiteral("Teksta faili (DOC) (*.doc *.docx);;Attēli (JPG) (*.jpg);;"
                                                            "PowerPoint (*.ppt *.pptx);;Acrobat Reader (PDF) (*.pdf)"),
                                             this));
    });
    connect(pages(), &QTabWidget::currentChanged, this, [this](int) {
        lblTitle->setText(grid()->currentValue(QStringLiteral("PRIEKSMETS")).toString() + u' '
                          + grid()->currentValue(QStringLiteral("TEMA")).toString() + u' '
                          + grid()->currentValue(QStringLiteral("GNOS")).toString());
    });

    tmrLaiks = new QTimer(this);
    tmrLaiks->setInterval(60000);
    connect(tmrLaiks, &QTimer::timeout, this, &TO_Materiali::tick);
    tmrLaiks->start();
}

QString TO_Materiali::access() const
{
    return m_access.isEmpty() ? kv::core::AccessibleTestsOrMaterials(kv::core::AccessMaterials) : m_access;
}

void TO_Materiali::showEvent(QShowEvent* event)
{
    m_access = kv::core::AccessibleTestsOrMaterials(kv::core::AccessMaterials);
    HeaderListWindow::showEvent(event);
    // a reader's first minute counts from the opening
    if (!m_firstTickDone && isVisible() && kv::core::IsAccessRestricted()) {
        m_firstTickDone = true;
        tick();
    }
}

QStringList TO_Materiali::attachments() const
{
    QStringList out;
    for (int i = 0; i < lstFiles->count(); ++i)
        out << lstFiles->item(i)->text();
    return out;
}

void TO_Materiali::addAttachment(const QString& path)
{
    if (!path.isEmpty())
        lstFiles->addItem(path);
}

void TO_Materiali::removeAttachment(int row)
{
    if (row >= 0 && row < lstFiles->count())
        delete lstFiles->takeItem(row);
}

bool TO_Materiali::viewAttachment(int row)
{
    if (row < 0 || row >= lstFiles->count() || lstFiles->item(row)->text().isEmpty())
        return false;
    const QString path = LocalAttachmentPath(lstFiles->item(row)->text());
    const QString refusal = AttachmentRefusal(path);
    if (!refusal.isEmpty()) {
        kv::prompts().message(refusal, kv::Prompts::Icon::Warning, {}, this);
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

kv::core::Record TO_Materiali::extraValues() const
{
    return {{QStringLiteral("ATTACH_FILE"), JoinAttachments(attachments())},
            {QStringLiteral("TEKSTS"), edTeksts->toPlainText()}};
}

bool TO_Materiali::extraChanged() const
{
    return JoinAttachments(attachments()) != JoinAttachments(SplitAttachments(m_loaded.value(QStringLiteral("ATTACH_FILE")).toString()))
        || edTeksts->toPlainText() != m_loaded.value(QStringLiteral("TEKSTS")).toString();
}

void TO_Materiali::currentChanged(int key)
{
    // the file list and the description always belong to the current material
    lstFiles->clear();
    lstFiles->addItems(key > 0 ? SplitAttachments(m_loaded.value(QStringLiteral("ATTACH_FILE")).toString()) : QStringList());
    edTeksts->setPlainText(key > 0 ? m_loaded.value(QStringLiteral("TEKSTS")).toString() : QString());
}

void TO_Materiali::editingChanged(bool editing)
{
    // typed only while the material is new or being edited, so nothing
    // typed is lost unasked
    edTeksts->setReadOnly(!editing);
}

void TO_Materiali::tick()
{
    if (m_ticking)
        return;
    m_ticking = true;
    const auto done = qScopeGuard([this] { m_ticking = false; });
    try {
        const QString before = m_access.isEmpty() ? kv::core::AccessibleTestsOrMaterials(kv::core::AccessMaterials) : m_access;
        // only the material really open in a visible window is being read
        const int material = state() == State::New ? 0 : grid()->currentKey();
        if (isVisible() && !isMinimized() && material > 0) {
            kv::db::UnitOfWork uow(kv::core::sessionConnection());
            ChargeMaterialMinute(uow.transaction(), kv::core::MainFormDati().UserIsn, material);
            uow.commit();
        }
        const QString after = kv::core::AccessibleTestsOrMaterials(kv::core::AccessMaterials);
        m_access = after;
        m_clockErrorShown = false;
        if ((after != before && before != QLatin1String("0")) || m_reloadPending) {
            if (state() != State::Browsing) {
                m_reloadPending = true; // unsaved edits first: the list follows after the save
                return;
            }
            m_reloadPending = false;
            if (after != before)
                kv::prompts().message(QStringLiteral("Beidzies piekļuves laiks kādam no materiāliem, tiks pārlasīts sarakstss !!!"),
                                      kv::Prompts::Icon::Information, {}, this);
            pages()->setCurrentIndex(0);
            LoadList(grid()->currentKey());
        }
    } catch (const kv::db::DbError& e) {
        // told once, not every minute, until a tick succeeds again
        if (!m_clockErrorShown) {
            m_clockErrorShown = true;
            kv::prompts().failure(QStringLiteral("Materiālu laika uzskaite neizdevās !!!"), QString::fromUtf8(e.what()), this);
        }
    }
}

} // namespace kv::elearning
