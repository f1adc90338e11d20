#pragma once

// The base of every modal record editor. The opener sets EditKey (0 new,
// -key copy of that row, key edit) and calls exec(); after Accepted, EditKey
// holds the saved row's key. A subclass lays its controls out in body(),
// binds them with binder(), and gives its table, checks, starting values
// and log number as an EditorSpec. The base fills the controls once per
// opening, copies them back on "&Saglabāt", shows a failed check's message
// with the focus on its control, saves through RecordEditing (one unit of
// work: row, log row, commit) and stays open with the user's input when the
// database refuses. "&Aizvērt", Escape and the close box ask first when the
// user changed something ("Vai saglabāt izmaiņas ?": Yes saves, No discards).
// When another workstation changed the same row meanwhile the save is
// refused, the user is told, and the controls show the row as it is now
// with the user's other changes kept. A user who may not save sees every
// bound control read-only (text fields greyed as well).
//
//   class Tn_tema : public kv::ui::RecordEditor {
//   public:
//       explicit Tn_tema(QWidget* p) : RecordEditor(spec(), "00", p) {
//           auto* f = new QFormLayout(body());
//           auto* gnos = new QLineEdit; binder().text(gnos, "GNOS", 250); f->addRow("Nosaukums", gnos);
//       }
//   };
//
// Save is allowed by the right `rightsCode`: flag "edit" for an existing row,
// "new" for a new row or a copy (an empty code allows both).
//
// Panel use: an editor can also sit inside a list window under its list
// instead of being a dialog of its own (kv::ui::ListWindow::useEditorPanel,
// which calls setPanel()). The panel then shows the list's current row
// read-only (showRecord); begin() prepares EditKey and opens the controls for
// typing; the window's "Saglabāt" runs trySave(), after which the panel shows
// the saved row again; leave() gives the entry up, asking first when the
// user changed something (the same question and rule as closing the dialog).
// The invoices window (header and lines) and the payments window are built
// this way.

#include "core/ui/DateField.h"
#include "core/ui/RecordBinder.h"
#include "core/ui/RecordEditing.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kv::ui {

class RecordEditor : public QDialog {
    Q_OBJECT
public:
    int EditKey = 0;

    // Prepares the record by EditKey, fills the controls and runs modally.
    int exec() override;
    // The preparation alone (exec() calls it); false when the row to edit or
    // copy no longer exists (the user has been told).
    bool prepare();
    // What "&Saglabāt" does; true when the row was saved (the editor is then accepted).
    bool trySave();
    // Whether the controls (or the record) hold changes not yet saved.
    virtual bool hasUnsavedChanges();
    // Closing: unsaved changes are offered for saving first.
    void reject() override;

    // --- panel use (see above)
    // Turns the dialog into a panel: a plain child widget without its own
    // "Saglabāt" and "Aizvērt" (the window's tool bar has them).
    void setPanel();
    bool isPanel() const { return m_panel; }
    // Shows the row `key` read-only (0 or a row gone: empty controls).
    void showRecord(int key);
    // Prepares EditKey = `editKey` (0 new, -key copy, key edit) and opens the
    // controls for typing; false when the row is gone (the user has been told).
    bool begin(int editKey);
    // Whether an entry is open (a panel between begin() and its save or leave()).
    bool isEditing() const { return m_panel && m_editingNow; }
    // Gives the entry up. With unsaved changes the user is asked first: Yes
    // saves (false when that save fails: the entry stays open with the
    // user's input), No drops them. True when no entry is open any more.
    bool leave();
    // Drops the entry without asking.
    void discard();
    // Whether the user may save the entry now (right of the mode).
    bool canSave() const { return saveAllowed(); }

Q_SIGNALS:
    // A panel's entry was opened or closed (saved, left or dropped).
    void editingChanged(bool editing);
    // A panel's entry was saved: the row's key and whether it was a new row.
    void saved(int key, bool inserted);

public:

    RecordEditing& editing() { return m_editing; }
    RecordBinder& binder() { return m_binder; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }

protected:
    RecordEditor(EditorSpec spec, const QString& rightsCode, QWidget* parent);

    // The area for the subclass's controls (give it a layout).
    QWidget* body() const { return m_body; }
    // An edit box bound to a text column, its maximum length from the table.
    QLineEdit* textField(const QString& column);
    // The date field bound to a date column (empty is NULL).
    DateField* dateField(const QString& column);
    // Before the controls are filled (e.g. reading a drop-down's list anew).
    virtual void beforeFill() {}
    // Values not bound to a single control (called after the binder's own fill/collect).
    virtual void fillExtra(const kv::core::Record&) {}
    virtual void collectExtra(kv::core::Record&) {}
    // After the controls are filled (e.g. the first focus).
    virtual void afterPrepare() {}
    // Whether the user may save in the current mode.
    bool saveAllowed() const;
    QString rightsCode() const { return m_rightsCode; }
    // The save that closing with unsaved changes runs on "Yes" (default trySave()).
    virtual bool saveRequested() { return trySave(); }
    // The question asked before unsaved changes are dropped.
    void setDiscardQuestion(const QString& text) { m_discardQuestion = text; }
    // The record with the controls' current values copied in (what a save would write).
    kv::core::Record collectedRecord(bool* readable = nullptr);
    // Values a picker or a rule sets (a fee item's price, a student chosen):
    // into the record and their controls as if filled, so a control left as
    // shown keeps the exact value; the entry counts as changed.
    void setValues(const kv::core::Record& values);
    // After the checks passed, before the unit of work: a last word with the
    // user (e.g. which invoices a payment goes to). False: nothing is saved
    // (the subclass may drop the entry itself with discard()).
    virtual bool confirmSave() { return true; }

private:
    RecordEditing m_editing;
    RecordBinder m_binder;
    QString m_rightsCode;
    QWidget* m_body;
    QPushButton* m_save;
    QPushButton* m_close;
    // What the controls gave right after filling: a control whose value still
    // reads the same was not touched and keeps the stored value exactly.
    kv::core::Record m_baseline;
    kv::core::Record m_filled; // the record the controls were filled from
    bool m_forceUnsaved = false;
    bool m_panel = false;
    bool m_editingNow = false;
    QString m_discardQuestion = QStringLiteral("Ir veiktas korekcijas.\n Vai saglabāt izmaiņas ?");
    void showChangedMeanwhile(const SaveResult& res);
};

} // namespace kv::ui
