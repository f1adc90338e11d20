#include "finance/RegisterFinance.h"

#include "core/AutoInvoiceTemplates.h"
#include "core/PrintoutOpeners.h"
#include "core/Rights.h"
#include "platform/prompts/Prompts.h"
#include "core/Registry.h"
#include "core/StudentBalance.h"
#include "core/WindowIds.h"
#include "core/WindowPlacement.h"
#include "finance/Balance.h"
#include "finance/TApmaksas.h"
#include "finance/TIzrakstisana.h"
#include "finance/TKZQEksport.h"
#include "finance/TO_AUTOREKINI_Edit.h"
#include "finance/TFinAtsk.h"
#include "finance/TPrKlBilance.h"

#include <QPointer>

namespace kv::finance {

namespace {

class LedgerBalances final : public kv::core::StudentBalanceSource {
public:
    qint64 studentBalanceCents(kv::db::Transaction& tr, int student, int kind, const QDate& date) override
    {
        return StudentBalance(tr, student, kind, date);
    }
};

class TemplateEditor final : public kv::core::AutoInvoiceTemplateEditor {
public:
    bool editTemplate(QWidget* owner, int templateKey, int student) override
    {
        // one editor for the run, as the student card expects
        if (!m_editor)
            m_editor = new TO_AUTOREKINI_Edit(owner);
        m_editor->TemplateIsn = templateKey;
        m_editor->StudentIsn = student;
        return m_editor->exec() == QDialog::Accepted;
    }

private:
    QPointer<TO_AUTOREKINI_Edit> m_editor;
};

} // namespace

void RegisterFinance(kv::core::Registry& registry)
{
    static LedgerBalances balances;
    registry.provide<kv::core::StudentBalanceSource>(&balances);
    static TemplateEditor templates;
    registry.provide<kv::core::AutoInvoiceTemplateEditor>(&templates);
    registry.addWindow(QString::fromLatin1(kv::ids::Invoices), [](QWidget* owner) { return new TIzrakstisana(owner); });
    registry.addPrintout(kv::core::printout_ids::StudentStatement, [](const kv::core::PrintoutRequest& r) {
        // the menu follows the right too; the printout checks it itself
        if (!kv::core::HasRight(QStringLiteral("32"), kv::core::View)) {
            kv::prompts().message(QStringLiteral("Jums nav tiesību skatīt studenta bilanci !!!"),
                                  kv::Prompts::Icon::Warning, {}, r.parent);
            return;
        }
        if (r.studentKeys.isEmpty() || r.studentKeys.first() <= 0) {
            kv::prompts().message(QStringLiteral("Nav izvēlēts students, kam veidot bilanci !!!"),
                                  kv::Prompts::Icon::Warning, {}, r.parent);
            return;
        }
        ShowStudentStatement(r.parent, r.studentKeys.first());
    });
    registry.addPrintout(kv::core::printout_ids::StudentSums, [](const kv::core::PrintoutRequest& r) {
        static QPointer<TFinAtsk> dialog; // one for the run
        if (!dialog)
            dialog = new TFinAtsk(r.parent);
        dialog->Students.clear();
        for (const QString& k : r.filterIsnList.split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int key = k.trimmed().toInt(&ok);
            if (ok && key > 0)
                dialog->Students << key;
        }
        // a list that named no valid key lists nobody, never everybody
        if (dialog->Students.isEmpty() && !r.filterIsnList.trimmed().isEmpty())
            dialog->Students << -1;
        dialog->StatusIndex = r.statusIndex;
        dialog->ProgrammeText = r.programmeText;
        dialog->CourseText = r.courseText;
        dialog->GroupText = r.groupText;
        // modeless: the previews it opens take clicks while it stays open;
        // it opens beside the student list, so the list's selection stays in
        // reach (left where the user has it while it is open)
        if (!dialog->isVisible())
            kv::core::PlaceWindow(dialog, r.parent, kv::core::Placement::BesideOwner);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    registry.addWindow(QString::fromLatin1(kv::ids::Payments), [](QWidget* owner) { return new TApmaksas(owner); });
    registry.addWindow(QString::fromLatin1(kv::ids::AccountingExport),
                       [](QWidget* owner) { return new TKZQEksport(owner); });
}

} // namespace kv::finance
