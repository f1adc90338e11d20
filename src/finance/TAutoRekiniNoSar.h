#pragma once

#include "finance/AutoInvoiceRun.h"
#include "platform/settings/WindowSettings.h"
#include "platform/settings/WrittenAtEnd.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace kv::ui {
class DateField;
class KeyedGrid;
}

namespace kv::finance {

// "Rēķinu noformēšana no automātiskajām sagatavēm": lists the templates that
// apply to a date, months and kind, and makes their invoices in one unit of
// work with a progress that names the student and can be stopped: a failure
// of the database, the user's "Pārtraukt" and the program's end keep none.
// The students left out because their invoice would bill nothing are named
// at the end; the others' invoices are kept. The invoices window sets Series
// before each showing.
class TAutoRekiniNoSar : public QDialog {
    Q_OBJECT
public:
    explicit TAutoRekiniNoSar(QWidget* parent = nullptr);
    ~TAutoRekiniNoSar() override;

    QString Series;
    // The invoices made by the last run (the dialog is accepted when there are any).
    QList<int> Created;
    // How the last run ended; after the program's end nothing is read again.
    kv::ui::RunEnd LastRunEnd = kv::ui::RunEnd::Done;

    void AtlasitSagataves();
    void veidotRekinus();

    kv::ui::DateField* dateField() const { return m_date; }
    QLineEdit* fixedPartField() const { return m_fixed; }
    QCheckBox* monthBox(int month) const { return m_months[month]; }
    QRadioButton* accountingChoice() const { return m_accounting; }
    QPushButton* createButton() const { return m_create; }
    kv::ui::KeyedGrid* list() const { return m_list; }
    QLineEdit* totalField() const { return m_total; }

public Q_SLOTS:
    // Not while a run is going: it stops by "Pārtraukt".
    void reject() override;

private:
    // The fixed part and the date as kept in the settings.
    QVariantMap settingsValues() const;

    kv::settings::WindowSettings m_settings;
    QList<TemplateRow> m_rows;
    kv::ui::KeyedGrid* m_list;
    QLineEdit* m_total;
    kv::ui::DateField* m_date;
    QLineEdit* m_fixed;
    QCheckBox* m_months[12];
    QRadioButton* m_student;
    QRadioButton* m_accounting;
    QPushButton* m_create;
    QStatusBar* m_status;
    QWidget* m_side; // every control but the list, shut while a run goes
    bool m_running = false;
    // what the window writes as it ends, written too when the program ends
    // without ending it
    kv::settings::WrittenAtEnd m_settingsAtEnd{[this] { m_settings.save(settingsValues()); }};
};

} // namespace kv::finance
