#pragma once

// What the materials list and the tests list share on top of the one list
// window: the list of live rows with course and topic, its filter dialog
// ("Atlasīt") and sort by a click on a column title (kept in the settings),
// the header editor for "&Jauns" and "&Labot", and the delete that marks the
// row deleted after its own question. Only configuration and the table's
// rules: the list, editor and delete protocol are the shared ones.

#include "core/ui/ListWindow.h"
#include "elearning/HeaderEditor.h"
#include "elearning/Records.h"
#include "platform/settings/WindowSettings.h"
#include "platform/settings/WrittenAtEnd.h"

namespace kv::elearning {

class TListFiltrs;

struct HeaderListSpec {
    const kv::core::TableDef* table;
    QString caption;       // "Mācību materiāli"
    QString objectName;    // "TO_Materiali"
    QString gridName;      // "grdMateriali"
    QString rightCode;
    QString orderKey;      // settings group of the sort ("MaterialsOrder")
    QString firstPage;     // "Saraksts"
    QString deleteAsk;     // "Vai vēlaties dzēst ievadīto mācību materiālu "
    QString filterCaption; // "Materiālu atlase"
    HeaderEditorSpec editor;
};

class HeaderList : public kv::ui::ListWindow {
    Q_OBJECT
public:
    HeaderList(const HeaderListSpec& spec, QWidget* owner);
    ~HeaderList() override;

    // The current row's key (0: none).
    int currentKey() const { return grid()->currentKey(); }
    QString sortExpression() const { return m_sort; }
    // A click on the title of the column of `field`: sorts by it, keeping the current row.
    void sortBy(const QString& field);
    // "Atlasīt": the filter dialog, then the list read again.
    void chooseFilter();
    ListFilter& filter() { return m_filter; }
    TListFiltrs* filterDialog();
    HeaderEditor* headerEditor();

protected:
    QString listSql(QVariantMap& params) const override;
    kv::db::RowSet listRows() const override;
    int runEditor(int editKey) override;
    kv::ui::DeleteRequest deleteRequest(int key) const override;
    void showEvent(QShowEvent* event) override;
    // The access restriction of the list (an AccessibleTestsOrMaterials result).
    virtual QString access() const { return QStringLiteral("-1"); }
    // A detail list's editor (the main list's is the header editor).
    virtual int runDetailEditor(int editKey) { Q_UNUSED(editKey); return 0; }
    virtual kv::ui::DeleteRequest detailDeleteRequest(int key) const { Q_UNUSED(key); return {}; }
    const HeaderListSpec& spec() const { return m_spec; }

private:
    void saveSort();
    HeaderListSpec m_spec;
    kv::settings::WindowSettings m_settings;
    QString m_sort;
    ListFilter m_filter;
    TListFiltrs* m_filterDialog = nullptr;
    HeaderEditor* m_editor = nullptr;
    // what the window writes as it ends, written too when the program ends
    // without ending it
    kv::settings::WrittenAtEnd m_settingsAtEnd{[this] { saveSort(); }};
};

} // namespace kv::elearning
