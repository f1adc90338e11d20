/*
 * Shows three linked lists: the groups, the users of the chosen group, and the grants of the
 * chosen user. listSql supplies the first and detailSql the other two, from the key of the row
 * chosen above. A new grant is entered in the panel under its list, so runEditor has nothing to
 * run and beginEditing only decides what may open. Deletion goes through deleteRequest, which
 * carries both the question and the action.
 */
#include "elearning/TPiekluveTestiemMaterialiem.h"

#include "core/Passwords.h"
#include "core/WindowGuard.h"
#include "elearning/ElearningRights.h"
#include "elearning/GrantEditor.h"
#include "elearning/Grants.h"

#include <QAction>
#include <QVBoxLayout>

namespace kv::elearning {

TPiekluveTestiemMaterialiem::TPiekluveTestiemMaterialiem(QWidget* owner)
    : ListWindow(owner)
{
    setObjectName(QStringLiteral("TPiekluveTestiemMaterialiem"));
    const QString right = QString::fromLatin1(rights::AccessPeriods);
    Config c;
    c.caption = QStringLiteral("Piekļuve testiem/materiāliem");
    c.rightsCode = right;
    c.viewRight = right;
    c.readOnly = true; // groups and users are only looked at
    c.quickSearch = false;
    c.closeOnChoice = false;
    c.table = QStringLiteral("N_USERGROUP");
    c.listCaption = QStringLiteral("Grupa :");
    setConfig(c);
    grid()->setObjectName(QStringLiteral("grdGrupas"));
    setColumns({{QStringLiteral("Grupa"), QStringLiteral("GNOS")}});

    m_users = addDetailList({QStringLiteral("Lietotāji"), QStringLiteral("grdUsers"), QStringLiteral("N_USER"), {}, 2,
                             {}, -1, true});
    // User names are stored scrambled, so the cell turns the bytes back into readable text and
    // shows at most 50 characters of it.
    setListColumns(m_users, {{QStringLiteral("Lietotāji"), QStringLiteral("GNOS"), kv::ui::AlignLeft,
                              kv::ui::CellFormat::Text,
                              [](const QVariant& g) { return kv::core::UnscrambleUserName(g.toByteArray()).left(50); }}});
    DetailList grants{{}, QStringLiteral("grdTesti"), tables::Grants().name, QStringLiteral("Nav izvēlēts lietotājs !!!"), 3};
    grants.toolBarTarget = true; // "Pievienot" and "Dzēst" are ready once a user is chosen
    m_grants = addDetailList(grants);
    // the six grant columns whole, names included
    setListColumns(m_grants,
                   {{QStringLiteral("Tests"), QStringLiteral("SHTESTS")},
                    {QStringLiteral("Materiāls"), QStringLiteral("SHMATERIALS")},
                    {QStringLiteral("Dat.No"), QStringLiteral("DAT_NO"), kv::ui::AlignLeft, kv::ui::CellFormat::Date},
                    {QStringLiteral("Dat.Līdz"), QStringLiteral("DAT_LIDZ"), kv::ui::AlignLeft, kv::ui::CellFormat::Date},
                    {QStringLiteral("Periods"), QStringLiteral("PERIODS"), kv::ui::AlignRight},
                    {QStringLiteral("Izmantots"), QStringLiteral("IZMANTOTS"), kv::ui::AlignRight}});

    // The editor gets a function instead of a key, so it reads the current user at the moment it
    // asks and follows a change of row.
    m_editor = new GrantEditor([this] { return users()->currentKey(); }, this);
    m_editor->binder().focusTarget(users(), QStringLiteral("ISUSER"));
    listArea(m_grants)->addWidget(m_editor);
    useEditorPanel({m_grants, m_editor});

    newAction()->setText(QStringLiteral("Pievienot"));
    newAction()->setToolTip(QStringLiteral("Pievienot piekļuvi"));
    copyAction()->setVisible(false);
    editAction()->setVisible(false);
    resize(1000, 720);
}

void TPiekluveTestiemMaterialiem::showEvent(QShowEvent* event)
{
    // When showing is refused, only the plain dialog handling runs, so whatever ListWindow does on
    // showing is left out.
    if (!kv::core::AllowShowing(this, QString::fromLatin1(rights::AccessPeriods))) {
        QDialog::showEvent(event);
        return;
    }
    m_editor->refillLists();
    ListWindow::showEvent(event);
}

QString TPiekluveTestiemMaterialiem::listSql(QVariantMap&) const
{
    return QStringLiteral("SELECT ISN, GNOS FROM N_USERGROUP ORDER BY GNOS COLLATE WIN1257_LV");
}

QString TPiekluveTestiemMaterialiem::detailSql(int index, int masterKey, QVariantMap& params) const
{
    // The master key is a group for the user list and a user for the grant list; the parameter
    // name has to match the placeholder in the statement.
    if (index == m_users) {
        params.insert(QStringLiteral("G"), masterKey);
        return QStringLiteral("SELECT ISN, GNOS FROM N_USER WHERE ISUSERGROUP = :G ORDER BY GNOS");
    }
    params.insert(QStringLiteral("ISUSER"), masterKey);
    return UserGrantsSql();
}

// A key of 0 means a new row. Both conditions stand before the base call, so a refused request
// does not reach ListWindow at all.
bool TPiekluveTestiemMaterialiem::beginEditing(int list, int editKey)
{
    // a grant is only added: never changed, never copied
    return list == m_grants && editKey == 0 && ListWindow::beginEditing(list, editKey);
}

int TPiekluveTestiemMaterialiem::runEditor(int)
{
    return 0; // the grant's entry is the panel under its list
}

kv::ui::DeleteRequest TPiekluveTestiemMaterialiem::deleteRequest(int key) const
{
    kv::ui::DeleteRequest d{&tables::Grants(), key, {}, false, {}};
    d.question = QStringLiteral("Vai tiešām vēlaties dzēst ?");
    d.okCancel = true;
    // The key is captured by value because the function runs after this call has returned, in the
    // transaction it is given.
    d.remove = [key](kv::db::Transaction& tr) { return DeleteGrant(tr, key); };
    return d;
}

} // namespace kv::elearning
