#pragma once

// The base of the list windows: a tool bar (New, Copy, Edit, Delete, Close),
// an optional area for filters, the grid, the quick search "Ātrā meklēšana"
// and the row count. The list is read again whenever the window is shown or
// activated, keeping the current row and the rows the user ticked by key
// (KeyedGrid::setRows); the activation that comes at once after a read (the
// window being opened, a dialog of its own that read it before closing) does
// not read it a second time. After an editor saves, the list is read again and
// the saved row becomes current. Actions are enabled by one
// function (updateActions) from the user's rights and the current row, and
// every action checks the right again when it runs. The grid's column layout
// is saved when the window hides and restored when its columns are set.
//
// A subclass gives data and three answers:
//
//   class TRooms : public kv::ui::ListWindow {
//       TRooms(QWidget* p) : ListWindow(p) {
//           setObjectName("TRooms");
//           Config c; c.caption = "Telpas"; c.rightsCode = rights::Rooms; c.searchFields = {"GNOS"}; c.table = "N_TELPA";
//           setConfig(c);
//           setColumns({{"Nosaukums", "GNOS"}});
//       }
//       QString listSql(QVariantMap&) const override { return "SELECT ISN, GNOS FROM N_TELPA WHERE ISN!=1 ORDER BY GNOS"; }
//       int runEditor(int editKey) override { m_ed->EditKey = editKey; return m_ed->exec() == QDialog::Accepted ? m_ed->EditKey : 0; }
//       kv::ui::DeleteRequest deleteRequest(int key) const override { return {&kTelpa, key, grid()->currentValue("GNOS").toString(), true, …}; }
//   };
//
// Choosing a row (double click, or Enter in the grid) sets SelectedIsn and
// closes the window, so the same class serves as a modal picker (exec()).
//
// Master/detail: addDetailList() puts further lists under the main one, each
// showing the rows that belong to the current row of the list above it
// (detailSql). The tool bar acts on the list that last had the focus
// (currentList(), currentTable()); "New" in a detail list whose list above
// has no row is refused with the detail's message. The programmes, courses
// and topics window is built this way.
//
// Pages: a detail list may have a page of its own (DetailList::page), and
// addPage() adds a page that is not a list; the lists then sit in a tab
// widget whose first page holds the main list (titled Config::listCaption).
// Turning to a list's page makes it the current list and reads it again;
// on a page without a list the tool bar acts on the main list. A detail
// list may follow another list than the one above it (DetailList::master),
// and one that is only looked at (DetailList::readOnly) leaves New, Copy,
// Edit and Delete off. The test authoring window (tests, their questions,
// the answers given) is built this way.
//
// Editor panels: a list's editor may sit in the window under its list instead
// of opening as a modal dialog (useEditorPanel, a kv::ui::RecordEditor in
// panel use). While the list is browsed the panel shows its current row
// read-only; "New", "Copy" and "Edit" open the panel for typing
// (beginEditing), and the tool bar's "Saglabāt" (saveAction) saves it; New,
// Copy, Edit and Delete stay off meanwhile. The user entering the list's grid again (a click, Tab),
// turning the page (unless the panel keeps its entry across pages) and
// closing the window give the entry up, asking first when the user changed
// something (RecordEditor::leave). After a save the list is read again on
// the saved row and panelSaved() runs. The invoices window (invoices and
// their lines) and the payments window are built this way:
//
//   m_header = new InvoiceHeaderEditor(this);
//   listArea(0)->addWidget(m_header);             // under the invoice list
//   useEditorPanel({0, m_header});
//
// Look-only main list: Config::readOnly leaves New, Copy, Edit and Delete off
// while the main list is current, as DetailList::readOnly does for a detail
// list. A list of the same page may take the tool bar over from them
// (DetailList::toolBarTarget): while a look-only list has the focus, the tool
// bar acts on that list. The access periods window is built so: groups and
// users are only looked at; choosing a user readies adding and deleting that
// user's grants, with no click into the grants first.
//
// Embedded lists: with Config::embedded the list window is a part of another
// window (a page of the student card) instead of a window of its own: no
// frame, no "Aizvērt", a double click or Enter chooses nothing, and the lists
// are read when the owner says so (refreshRights(), refreshList()) and when
// the owner's window is activated, not when the page is shown (the owner
// knows whose rows the page lists). Escape gives an open entry up, else
// passes to the owner's window. The owner asks leaveEditing() before it closes.

#include "core/ListReading.h"
#include "core/ui/DeleteRecord.h"
#include "core/ui/KeyedGrid.h"
#include "platform/settings/WrittenAtEnd.h"

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;
class QVBoxLayout;

namespace kv::ui {

class RecordEditor;

using kv::core::ListReadFailedMessage;

class ListWindow : public QDialog {
    Q_OBJECT
public:
    // The key of the row chosen by a double click or Enter; 0: no choice.
    int SelectedIsn = 0;

    KeyedGrid* grid() const { return m_grid; }
    QLineEdit* searchField() const { return m_search; }
    QAction* newAction() const { return m_new; }
    QAction* copyAction() const { return m_copy; }
    QAction* editAction() const { return m_edit; }
    QAction* deleteAction() const { return m_delete; }
    QAction* closeAction() const { return m_closeAct; }

    // The lists: 0 the main one, then the detail lists in the order added.
    KeyedGrid* listGrid(int index) const;
    int listCount() const { return 1 + int(m_details.size()); }
    // The list the tool bar acts on: the one that last had the focus; while
    // that one is look-only, the list of its page that takes the tool bar
    // (DetailList::toolBarTarget), when there is one.
    int currentList() const;
    KeyedGrid* currentGrid() const { return listGrid(currentList()); }
    // The table of the current list (Config::table, DetailList::table).
    QString currentTable() const;
    // The tab widget of the pages; nullptr while the window has none.
    QTabWidget* pages() const { return m_pages; }
    // The page of a list (0 for the main list and the lists under it).
    int pageOfList(int index) const;

    // Reads the list again; the row with `key` becomes current (0 or a missing
    // key: the current row when it is still listed, else the first). A
    // database error is told to the user (once until a read succeeds again)
    // and never leaves this function. The detail lists follow the new current row.
    void refreshList(int key = 0);
    // Reads detail list `index` again for the current row of the list above.
    void refreshDetail(int index, int key = 0);
    // Takes the user's rights anew and enables the actions.
    void refreshRights();
    void updateActions();

    void newRecord();
    void copyRecord();
    void editRecord();
    void deleteRecord();

    // --- editor panels (see above)
    // "Saglabāt": on only while a panel's entry is open.
    QAction* saveAction() const { return m_saveAct; }
    // The panel whose entry is open, else nullptr.
    RecordEditor* editingPanel() const;
    // The panel of a list, else nullptr.
    RecordEditor* editorPanel(int list) const;
    // Saves the open entry (what "Saglabāt" does); true when it was saved.
    bool saveEditing();
    // Gives the open entry up (asking when something was changed); true when
    // no entry is open any more.
    bool leaveEditing();
    // Escape, the close box, "Aizvērt" and the end of work: an open entry
    // is offered for saving first, then settleEdits() is asked.
    void reject() override;

protected:
    struct Config {
        QString caption;
        QString rightsCode;     // edit/new/delete flags of this code
        QString viewRight;      // when set: without its view flag the list stays empty
        bool turnAway = false;  // with viewRight: without its view flag the window is not shown at all (AllowShowing)
        bool editAllowsView = false;     // "Skatīt/Labot": open for viewing with the view flag alone
        bool keepChoice = false;          // SelectedIsn survives its positioning
        QStringList searchFields = {QStringLiteral("GNOS")};
        QString editCaption = QStringLiteral("Labot");
        bool quickSearch = true;          // the search field and the row count under the lists
        bool closeOnChoice = true;        // a double click or Enter chooses the row and closes
        bool deleteSelectsNeighbour = true; // after a delete: the next row, else the first
        // the main list's table, for currentTable(); key 1 of a table with a
        // placeholder row (core/Placeholders) is not opened for editing
        QString table;
        QString listCaption;              // a caption above the main list (master/detail)
        int listStretch = 1;
        bool readOnly = false;            // the main list is only looked at (see above)
        bool embedded = false;            // a part of another window (see above)
        // New, Copy, Edit and Delete follow the view flag of `viewRight`
        // instead of the flags of `rightsCode` (whoever may open the window
        // may change everything in it: the users window)
        bool writeWithView = false;
    };
    struct EditorPanel {
        int list = 0;
        RecordEditor* editor = nullptr; // in panel use (set here); the subclass places it
        // Turning the page keeps the entry open (a payment whose invoices are
        // chosen on another page); by default turning the page gives it up.
        bool keepAcrossPages = false;
    };
    struct DetailList {
        QString caption;              // shown above the list
        QString gridName;             // the grid's object name (also names its saved layout)
        QString table;                // currentTable() while this list is current
        QString missingMasterMessage; // "New" without a row in the list above
        int stretch = 1;
        QString page = {};    // when set: the list has a page of its own with this title
        int master = -1;      // the list it follows: -1 the list above, else its index
        bool readOnly = false; // New, Copy, Edit and Delete stay off while it is current
        // New, Copy, Edit and Delete act on this list while a look-only list
        // of its page has the focus: choosing the row it follows readies them
        bool toolBarTarget = false;
    };

    explicit ListWindow(QWidget* parent = nullptr);
    ~ListWindow() override;

    void setConfig(const Config& config);
    const Config& config() const { return m_config; }
    // Sets the grid's columns and restores their saved layout (the one shown
    // before is saved first).
    void setColumns(const QList<GridColumn>& columns);
    // Where a subclass puts its filters (above the grid).
    QVBoxLayout* filterArea() const { return m_filters; }
    // Adds a list under the last one; returns its index.
    int addDetailList(const DetailList& detail);
    // Sets a list's columns and restores their saved layout.
    void setListColumns(int index, const QList<GridColumn>& columns);
    // Adds a page that is not a list (after the pages added so far); returns
    // its index among the pages. The first call puts the lists on page 0.
    int addPage(const QString& title, QWidget* page);

    // Adds an action to the tool bar, before "Aizvērt".
    QAction* addToolAction(const char* name, const QString& text, const QString& hint = {});
    // The layout that holds a list's grid (the first page's, or the list's own
    // page's), for what belongs under the list: its editor panel, totals.
    QVBoxLayout* listArea(int index) const;
    // Gives a list its editor panel (see above).
    void useEditorPanel(const EditorPanel& panel);

    // The list statement; parameters go into `params`.
    virtual QString listSql(QVariantMap& params) const = 0;
    // The list's rows: by default listSql() read on the session's read-only
    // transaction; a list that puts its rows together in the program gives
    // them here.
    virtual kv::db::RowSet listRows() const;
    // A detail list's statement for the current row of the list above.
    virtual QString detailSql(int index, int masterKey, QVariantMap& params) const { return {}; }
    // A detail list's rows: by default detailSql() read on the session's
    // read-only transaction; a list that puts its rows in an order the
    // database cannot give (by a name stored in another form) gives them here.
    virtual kv::db::RowSet detailRows(int index, int masterKey) const;
    // Shows the editor of the current list modally for the key (0 new, -key
    // copy, key edit); returns the saved row's key, or 0 when nothing was saved.
    virtual int runEditor(int editKey) = 0;
    // What deleting the current list's row `key` means.
    virtual DeleteRequest deleteRequest(int key) const = 0;
    // Called after updateActions(), for a subclass's own actions.
    virtual void actionsUpdated() {}
    // Opens a list's panel for `editKey` (0 new, -key copy, key edit); a
    // subclass may refuse first (telling the user why) or prepare what the
    // entry starts from. True when the entry is open.
    virtual bool beginEditing(int list, int editKey);
    // After a panel's entry was saved and its list read again on the row.
    virtual void panelSaved(int list, int key, bool inserted) {}
    // Deleting the current list's row `key` (the tool bar's "Dzēst"); by
    // default the usual dialogue over deleteRequest(). A list whose delete is
    // a road of its own (several selected rows, money taken back) gives it
    // here; Deleted makes the list read again on the neighbour row.
    virtual DeleteOutcome deleteCurrent(int key);
    // After the page `page` was turned to.
    virtual void pageShown(int page) {}
    // The name under which the grid layout is kept (default: the object name).
    virtual QString layoutName() const { return objectName(); }
    // Called before the window closes (its close box, Escape, "Aizvērt", and
    // "Beigt darbu" of the main window): a window that edits a row in place
    // asks here about edits not saved yet ("Vai saglabāt izmaiņas ?": Yes
    // saves, No drops them) and returns false to stay open (Cancel, or a
    // save that failed). By default there is nothing to settle.
    virtual bool settleEdits() { return true; }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Config m_config;
    QToolBar* m_bar;
    QAction* m_new;
    QAction* m_copy;
    QAction* m_edit;
    QAction* m_delete;
    QAction* m_closeAct;
    QAction* m_closeSeparator;
    QAction* m_saveAct = nullptr;
    QList<EditorPanel> m_panels;
    bool m_leaving = false;
    int m_shownPage = 0;
    QVBoxLayout* m_filters;
    QVBoxLayout* m_lists;
    QWidget* m_listPage;
    QTabWidget* m_pages = nullptr;
    QLabel* m_listCaption;
    KeyedGrid* m_grid;
    struct Detail {
        DetailList spec;
        KeyedGrid* grid;
        QString layoutShown;
    };
    QList<Detail> m_details;
    int m_focusedList = 0; // the list that last had the focus
    QLabel* m_searchLabel;
    QLineEdit* m_search;
    QLabel* m_count;
    QString m_layoutShown;
    bool m_canView = true, m_canEdit = false, m_canNew = false, m_canDelete = false;
    bool m_readFailed = false;
    // When the list was last read (kv::clock, milliseconds since the epoch;
    // -1 once an activation has followed): the activation that follows a
    // read at once does not read it again.
    qint64 m_readAt = -1;
    void choose(int key);
    void saveLayout();
    void refreshCurrent(int key);
    void watchGrid(KeyedGrid* grid, int index);
    void ensurePages();
    void pageChanged(int page);
    int masterOf(int index) const;
    bool listReadOnly(int index) const;
    bool currentListReadOnly() const;
    const EditorPanel* panelOf(int list) const;
    // the layouts the window writes as it hides, written too when the
    // program ends with the window open
    kv::settings::WrittenAtEnd m_layoutsAtEnd{[this] { saveLayout(); }};
};

} // namespace kv::ui
