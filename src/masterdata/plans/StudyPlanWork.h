#pragma once

// The operations of the study-plans window, without widgets: the window
// passes the keys its grids have selected, this class asks, tells and
// writes through the prompts seam and the session. Writing a plan (moving
// courses in or out, changing or deleting a row, copying remembered rows)
// needs right "38" (edit), checked here as well as by the window's buttons.

#include <QList>
#include <QString>
#include <functional>

namespace kv::db {
class Transaction;
}

namespace kv::masterdata {

// Whether a course the student's plan already has is added again; the
// caller answers (the window asks the user, AskAddPlanCourseAgain).
using PlanCourseAnswer = std::function<bool(const QString& courseName)>;

// Copies the remembered plan rows (keys joined by ",") into a student's plan.
// A row whose course or semester row is gone is not copied; a row the student
// already has for the same course, semester row and study year is copied
// only when `addAgain` says so for its course. Writes in the caller's
// transaction. Returns the rows inserted. A list holding anything but whole
// numbers throws std::invalid_argument before anything is written.
int AddRememberedCourses(kv::db::Transaction& tr, const QString& rememberedPlanRows, int studentIsn,
                         const PlanCourseAnswer& addAgain);

// "Atkārtojas studiju kurss : …  Vai pievienot vēlreiz ?" through the prompts
// seam: Yes adds the course again.
bool AskAddPlanCourseAgain(const QString& courseName);

class StudyPlanWork {
public:
    // "Iezīmētos ielikt atmiņā": the keys of the remembered plan rows.
    QString RememberedPlanRows;

    static bool mayEdit();

    // "Pārvietot" into the plan: the chosen courses for the study year.
    bool moveIntoPlan(int studentIsn, const QList<int>& courseKeys, const QString& studyYear);
    // "Pārvietot" out of the plan (no question, as the button says what it does).
    bool moveOutOfPlan(const QList<int>& planKeys);
    // Deleting a row from the plan grid, after the question.
    bool deletePlanRow(int planIsn);
    // A cell of the plan grid changed from `read` (what the grid showed):
    // checks the text, writes and commits; another workstation's change
    // meanwhile is not written over (the user is told). `textRefused` is set
    // when the message was about the typed text itself, which the user then
    // corrects.
    bool editPlanCell(int planIsn, const QString& column, const QString& text, const QVariant& read,
                      bool* textRefused = nullptr);

    void remember(const QList<int>& planKeys);
    // "Pievienot studiju kursus no atmiņas"; returns the rows inserted.
    int copyToStudent(int studentIsn);
    // "Pievienot visai grupai studiju kursus no atmiņas": each listed student in turn.
    int copyToGroup(const QList<int>& studentKeys);
    // "No atlasītiem studiju kursiem izveidot eksamenācijas lapas".
    bool createExamSheets(const QList<int>& planKeys);

private:
    static bool checkEdit();
    bool checkMemory() const;
};

} // namespace kv::masterdata
