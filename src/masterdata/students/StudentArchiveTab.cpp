/*
 * Lists a student's archive documents above an entry panel, built on StudentCardList. The base
 * class asks the overrides for the list's SQL and the delete request, while entering and changing
 * happen in ArchiveEditor, placed under the grid. The two extra tool actions go straight to that
 * editor.
 */
#include "masterdata/students/StudentArchiveTab.h"

#include "core/ui/KeyedGrid.h"
#include "masterdata/MasterRights.h"
#include "masterdata/StudentTables.h"
#include "masterdata/students/ArchiveDocuments.h"
#include "masterdata/students/ArchiveEditor.h"

#include <QAction>
#include <QVBoxLayout>

namespace kv::masterdata {

using kv::ui::CellFormat;

StudentArchiveTab::Config StudentArchiveTab::configuration()
{
    Config c;
    c.caption = QStringLiteral("Arhīva dokumenti");
    c.rightsCode = rights::Students; // the card's own rights
    c.table = tables::O_DOCARHIVS().name;
    return c;
}

// The editor gets a function, not a number: the tab outlives a change of student, and each call
// gives the one current then.
StudentArchiveTab::StudentArchiveTab(QWidget* parent)
    : StudentCardList(QStringLiteral("StudentArchiveTab"), configuration(), parent)
    , m_editor(new ArchiveEditor([this] { return student().isn; }, this))
{
    grid()->setObjectName(QStringLiteral("grdO_DOCARHIVS"));
    setColumns({
        {QStringLiteral("Saņemts"), QStringLiteral("DAT_PIENEM"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Atdots"), QStringLiteral("DAT_IZDOD"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Dokumenta veids"), QStringLiteral("DOK_VEIDS")},
        {QStringLiteral("Dokumenta nosaukums"), QStringLiteral("DOK_NOS")},
        {QStringLiteral("Numurs"), QStringLiteral("NUMURS")},
        {QStringLiteral("Kods"), QStringLiteral("KODS")},
        {QStringLiteral("Links"), QStringLiteral("LINKS")},
    });
    copyAction()->setVisible(false);
    m_max = addToolAction("btDokMAX", QStringLiteral("Dokumenta MAX"));
    m_links = addToolAction("btLinks", QStringLiteral("Links"));
    connect(m_max, &QAction::triggered, m_editor, &ArchiveEditor::showScanOutside);
    connect(m_links, &QAction::triggered, m_editor, &ArchiveEditor::chooseLink);
    listArea(0)->addWidget(m_editor, 1);
    // The 0 is the list's index, the same one as in listArea(0) above.
    useEditorPanel({0, m_editor});
}

QString StudentArchiveTab::studentSql() const
{
    return ArchiveListSql();
}

// The student test comes first, so for an ISN of 0 or less the base class is not even asked to
// start.
bool StudentArchiveTab::beginEditing(int list, int editKey)
{
    // a document belongs to a stored student
    return student().isn > 0 && StudentCardList::beginEditing(list, editKey);
}

int StudentArchiveTab::runEditor(int)
{
    return 0; // the entry is the panel under the list
}

kv::ui::DeleteRequest StudentArchiveTab::deleteRequest(int key) const
{
    return ArchiveDeleteRequest(key);
}

void StudentArchiveTab::actionsUpdated()
{
    StudentCardList::actionsUpdated();
    // m_links is null until the constructor has added it, so an earlier call must pass over it. A
    // link can be chosen only while a panel is being edited.
    if (m_links)
        m_links->setEnabled(editingPanel() != nullptr);
}

} // namespace kv::masterdata
