#pragma once

// A list of the student card's pages: the shared list window as a page of
// the card (embedded), listing the rows of the card's student. The card
// hands the student over with reload() when the page is shown; a student
// not stored yet (key 0) has no rows.

#include "core/ui/ListWindow.h"

namespace kv::masterdata {

// The student the pages show; key 0 for a student not stored yet.
struct CardStudent {
    int isn = 0;
    int programmeIsn = 0;
    QString name; // first name, a blank, surname
};

class StudentCardList : public kv::ui::ListWindow {
    Q_OBJECT
public:
    // Takes the student and the user's rights anew and reads the list.
    void reload(const CardStudent& student);
    const CardStudent& student() const { return m_student; }

protected:
    // Embedded, without quick search; a double click chooses nothing.
    StudentCardList(const QString& name, Config config, QWidget* parent);

    // The page's statement over :ISSTUDENTS.
    virtual QString studentSql() const = 0;
    QString listSql(QVariantMap& params) const override;
    // The page's own actions, after the shared ones: without a stored
    // student nothing can be added, changed or deleted.
    void actionsUpdated() override;

private:
    CardStudent m_student;
};

} // namespace kv::masterdata
