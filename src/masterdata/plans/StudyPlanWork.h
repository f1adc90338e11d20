#pragma once

// The operations of the study-plans window, without widgets: the window
// passes the keys its grids have selected, this class asks, tells and
// writes through the prompts seam and the session. Writing a plan (moving
// courses in or out, changing or deleting a row, copying remembered rows)
// needs right "38" (edit), checked here as well as by the window's buttons.

#include <QList>
#include <QSet>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::masterdata {

// A remembered plan row whose place (course, semester row and study year)
// the student's plan already has, or gets from an earlier remembered row of
// the same copy: its key and its course's name.
struct RepeatedPlanRow {
    int planRow = 0;
    QString course;
};
// The remembered plan rows (keys joined by ",") whose place is taken when
// their turn comes, in the order of their keys, read in `tr`.
QList<RepeatedPlanRow> RepeatedRememberedRows(kv::db::Transaction& tr, const QString& rememberedPlanRows, int studentIsn);

// Copies the remembered plan rows into a student's plan, in the order of
// their keys. A row whose course or semester row is gone is not copied; a
// row whose place is taken (as RepeatedRememberedRows tells) is copied only
// when its key is in `addAgain` (what the user chose before the
// transaction began: nothing waits for an answer while rows are held). Writes
// in the caller's transaction. Returns the rows inserted. A list holding
// anything but whole numbers throws std::invalid_argument before anything is
// written (here and in RepeatedRememberedRows).
int AddRememberedCourses(kv::db::Transaction& tr, const QString& rememberedPlanRows, int studentIsn,
                         const QSet<int>& addAgain);

// "Atkārtojas studiju kurss : …  Vai pievienot vēlreiz ?" through the prompts
// seam for each row; the keys of the rows answered Yes.
QSet<int> AskAddPlanCoursesAgain(const QList<RepeatedPlanRow>& repeated);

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
    // The remembered rows into one student's plan, committed by themselves; -1 when refused (told).
    int copyTo(int studentIsn) const;
};

} // namespace kv::masterdata
