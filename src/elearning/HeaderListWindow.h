#pragma once

// The list page shared by the materials window and the test authoring
// window: the filtered, sorted list of live rows, the header of the current
// row (date, number, course, topic, title) edited in place, its buttons, and
// the filter dialog. Subclasses add their pages.

#include "core/RecordStore.h"
#include "elearning/Records.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace kv::core {
class PickCombo;
}
namespace kv::ui {
class DateField;
class KeyedGrid;
} // namespace kv::ui

namespace kv::elearning {

class TListFiltrs;

struct HeaderWindowSpec {
    const kv::core::TableDef* table;
    QString caption;
    QString rightCode;
    QString orderKey;     // settings group of the sort ("MaterialsOrder")
    QString firstPage;    // "Saraksts"
    QString titleLabel;   // "Nosaukums :"
    QString deleteAsk;    // "Vai vēlaties dzēst ievadīto mācību materiālu "
    QString filterCaption;
    bool dayOnly = true;  // DATUMS saved as a day
    bool restricted = false; // the list follows the access rule
};

class HeaderListWindow : public QWidget {
    Q_OBJECT
public:
    HeaderListWindow(const HeaderWindowSpec& spec, QWidget* owner);
    ~HeaderListWindow() override;

    enum class State { Browsing, New, Editing };
    State state() const { return m_state; }
    int currentKey() const;
    kv::ui::KeyedGrid* grid() const { return m_grid; }
    QTabWidget* pages() const { return m_pages; }
    ListFilter& filter() { return m_filter; }

    // The list again, keeping `key` current. Unsaved header edits are asked
    // about first; false when the user kept editing.
    bool LoadList(int key);
    void newRow();
    void editRow();
    // Saves the header (checks first); false when refused or failed.
    bool saveRow();
    void deleteRow();
    void sortBy(const QString& field);
    // Asks what to do with unsaved edits: save, drop, or keep editing
    // (false). True at once when nothing changed.
    bool settleEdits();

protected:
    void showEvent(QShowEvent* event) override;
    // The values a save writes besides the header (the file list).
    virtual kv::core::Record extraValues() const { return {}; }
    virtual bool extraChanged() const { return false; }
    virtual void currentChanged(int key) { Q_UNUSED(key); }
    // The row went into or out of editing (new or edit vs browsing).
    virtual void editingChanged(bool editing) { Q_UNUSED(editing); }
    virtual QString access() const { return QStringLiteral("-1"); }
    bool allowed(int flag) const;
    QVBoxLayout* listLayout() const { return m_listLayout; }

    HeaderWindowSpec m_spec;
    kv::core::Record m_loaded; // the current row as read

private:
    void build();
    void fillHeader();
    void fillTopics(int course, int topic);
    void refreshButtons();
    kv::core::Record headerValues() const;
    kv::core::Record changedValues() const;

    State m_state = State::Browsing;
    bool m_rights[4] = {};
    QString m_sort;
    ListFilter m_filter;
    bool m_loading = false;
    QTabWidget* m_pages;
    QVBoxLayout* m_listLayout;
    QPushButton* btNew;
    QPushButton* btEdit;
    QPushButton* btDelete;
    QPushButton* btSave;
    kv::ui::DateField* edDatums;
    QLineEdit* edNumurs;
    kv::core::PickCombo* cmbKurss;
    kv::core::PickCombo* cmbTema;
    QLineEdit* edGnos;
    kv::ui::KeyedGrid* m_grid;
    TListFiltrs* m_filterDialog = nullptr;
};

} // namespace kv::elearning
