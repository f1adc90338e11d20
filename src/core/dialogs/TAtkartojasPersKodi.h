#pragma once

#include "core/MyProcLookups.h"

#include <QDialog>

class QComboBox;

namespace kv::core {

// "Ir vairāki studenti ar šo personas kodu :" — lets the user pick one of the
// students sharing a personal code. The caller sets PersKods, shows it
// modally and reads selectedIsn(), however the dialog was closed.
class TAtkartojasPersKodi : public QDialog {
    Q_OBJECT
public:
    explicit TAtkartojasPersKodi(QWidget* parent = nullptr);

    QString PersKods;

    // The key of the student in cmbStudents; 0 when the list is empty.
    int selectedIsn() const;
    QComboBox* studentBox() const { return cmbStudents; }

protected:
    // Every showing reads the students of PersKods afresh and chooses the first.
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* cmbStudents;
};

// The chooser FindIsnByCode asks: one dialog for the whole run, created on
// first need.
class DialogPersonalCodeChooser : public PersonalCodeChooser {
public:
    ~DialogPersonalCodeChooser() override;
    int choose(const QString& personalCode) override;

private:
    TAtkartojasPersKodi* m_dialog = nullptr;
};

class Registry;
// The core dialogs' registration: FindIsnByCode asks the user through
// TAtkartojasPersKodi.
void RegisterCoreDialogs(Registry& registry);

} // namespace kv::core
