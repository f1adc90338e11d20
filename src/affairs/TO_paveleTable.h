#pragma once

#include <QDate>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::core {
class OrderPlacer;
}

namespace kv::affairs {

// What the order builder tells its caller.
enum OrderBuildStatus {
    OrderBuildDone = 0,           // done, or nothing wrong yet
    OrderBuildNoNumber = -1,      // no number; for AddStudent also: no header (or an earlier refusal)
    OrderBuildNoDate = -2,        // no order date
    OrderBuildNoStudent = -3,     // no student
    OrderBuildAlreadyOnOrder = -4, // the student already has a line on this order (deleted or not)
    OrderBuildSigned = -5          // the order is signed: its students stay as signed
};

// Builds an order about students from code: finds the live order header of
// the given kind, date and number or creates an unsigned one, and puts
// students on it. It writes in the transaction it is given and never
// commits; the caller's unit of work commits (or rolls back). Database
// errors pass to the caller.
//
//   TO_paveleTable b(uow.transaction());
//   b.KindIsn = kind; b.OrderDate = date; b.Number = "12-i"; b.Wording = …; b.Grounds = …;
//   b.FindOrCreateHeader();
//   b.StudentIsn = student; b.ProgrammeIsn = …; b.Course = …; b.Group = …;
//   if (b.AddStudent() != OrderBuildDone) …   // b.Status / b.HeaderIsn tell why
class TO_paveleTable {
public:
    explicit TO_paveleTable(kv::db::Transaction& transaction) : m_tr(&transaction) {}

    int StudentIsn = 0;   // N_STUDENTS.ISN
    int KindIsn = 0;      // N_PAVELES.ISN of the header to find or create
    int HeaderIsn = 0;    // O_PAVELE_HD.ISN: out of FindOrCreateHeader, or set by the caller
    int Status = OrderBuildDone;
    int ProgrammeIsn = 0; // snapshot for the line
    int Course = 0;       // snapshot for the line
    QDate OrderDate;      // null: no date
    QString Number;       // NUMURS
    QString Wording;      // FORMULEJUMS of a header it creates
    QString Grounds;      // PAMATOJUMS of a header it creates
    QString Group;        // snapshot for the line

    // Sets HeaderIsn (0 when it fails). A number that is empty or only blanks
    // stores -1, a null date -2. Only a live header (DZESTS empty or 0) of
    // the same kind, date and number is taken; otherwise a new unsigned
    // header is inserted and logged ("J", "O_PAVELE_HD").
    void FindOrCreateHeader();
    // Puts StudentIsn on the header and logs the line ("J", "O_PAVELE_DT").
    // The header is locked first (as signing and deleting lock it), so the
    // line never lands on an order being signed or deleted: a lock held by
    // another workstation throws a DbError (a lock conflict); a deleted
    // header gives -1, a signed one -5 (nothing is written).
    // Returns (and, except for a missing header, stores) an OrderBuildStatus.
    // After -1, -2, -3 or -5 every later call is refused with -1; after -4
    // the next student is accepted.
    int AddStudent();
    // Whether the last FindOrCreateHeader inserted the header it returned.
    bool headerCreated() const { return m_created; }

private:
    QString logNumber() const;
    kv::db::Transaction* m_tr;
    bool m_created = false;
    int m_takenHeader = 0; // the header this builder has locked, live and unsigned, in its unit
};

// The text of a status for a report ("" for done).
QString OrderBuildStatusText(int status);

// The builder as other subsystems reach it (core/OrderPlacement.h): header
// found or created, then the student added; "no number" and "no date" of the
// header step leave the student off any order.
kv::core::OrderPlacer& OrderBuilderPlacer();

} // namespace kv::affairs
