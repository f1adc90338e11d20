#pragma once

// The student card "Studenta dati": one row of N_STUDENTS with its tabs for
// orders, grades, study plan, archive documents and automatic invoices. The
// opener sets EditKey (0 new, -key a copy of that student, key that student)
// and calls exec(); the card saves and commits by itself.

#include "core/ui/RecordEditor.h"
#include "masterdata/students/StudentCard.h"
#include "masterdata/students/StudentFormPage.h"
#include "platform/settings/WrittenAtEnd.h"

#include <memory>

class QTabWidget;

namespace kv::masterdata {

class StudentArchiveTab;
class StudentAutoInvoiceTab;
class StudentGradesTab;
class StudentOrdersTab;
class StudentPlanTab;
class TShowScan;

class Tn_students : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit Tn_students(QWidget* parent = nullptr);
    ~Tn_students() override;

    // The card was changed since it was loaded.
    bool Edited = false;

    int exec() override;
    // "&Saglabāt": checks, the duplicate personal-code question, the save,
    // then the web-password e-mail. True when saved (the card then closes).
    bool saveCard();
    // "&Aizvērt" and the close box offer unsaved changes for saving (the
    // shared editor's closing, with the card's own question and save).
    bool hasUnsavedChanges() override;

    void markEdited();
    // "Web Parole".
    void newWebPassword();
    // The photo: a click loads a file, "Dzēst fotogrāfiju" removes it.
    void loadPhoto();
    void deletePhoto();
    // A scan button: the viewer for that kind.
    void showScan(int kind);
    // Closing the programme or study-year list: the semesters offered anew.
    void refreshSemesters();

    QTabWidget* tabs() const { return m_tabs; }
    const StudentFormWidgets& form() const { return m_form; }
    StudentOrdersTab* ordersTab() const { return m_orders; }
    StudentGradesTab* gradesTab() const { return m_grades; }
    StudentPlanTab* planTab() const { return m_plan; }
    StudentArchiveTab* archiveTab() const { return m_archive; }
    StudentAutoInvoiceTab* autoInvoiceTab() const { return m_autoInvoices; }
    TShowScan* scanViewer();

    // Closing (after a save too) first gives up an archive document being
    // entered, asking when something was typed.
    void done(int result) override;

protected:
    bool saveRequested() override { return saveCard(); }
    void fillExtra(const kv::core::Record& record) override;
    void collectExtra(kv::core::Record& record) override;
    void afterPrepare() override;

private:
    Tn_students(std::shared_ptr<StudentSaveState> state, QWidget* parent);
    std::shared_ptr<StudentSaveState> m_state;
    QTabWidget* m_tabs;
    StudentFormWidgets m_form;
    StudentOrdersTab* m_orders;
    StudentGradesTab* m_grades;
    StudentPlanTab* m_plan;
    StudentArchiveTab* m_archive;
    StudentAutoInvoiceTab* m_autoInvoices;
    TShowScan* m_viewer = nullptr;
    bool m_loading = false;

    void colourScanButtons();
    void showTab(int index);
    void watchChanges();
    void saveLayout();
    // the orders' layout the card writes as it ends, written too when the
    // program ends with the card open
    kv::settings::WrittenAtEnd m_layoutAtEnd{[this] { saveLayout(); }};
};

} // namespace kv::masterdata
