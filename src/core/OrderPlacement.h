#pragma once

// Putting a student on an order of student affairs from another subsystem:
// the student import puts each imported student on the matriculation order
// of its number and date. Student affairs owns the orders and provides the
// implementation through the registry (Registry::provide), so a caller needs
// no link to student affairs.
//
//   kv::core::OrderPlacementRequest q;
//   q.studentIsn = key; q.kindIsn = kind; q.orderDate = date; q.number = "12-i"; …
//   const kv::core::OrderPlacement p = kv::core::PlaceStudentOnOrder(uow.transaction(), q);
//   if (p.outcome == kv::core::OrderPlacement::Refused) … p.reason

#include "core/Registry.h"

#include <QDate>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::core {

struct OrderPlacementRequest {
    int studentIsn = 0;
    int kindIsn = 0;      // the kind of a header that has to be created
    QDate orderDate;      // the header's date; null: no order
    QString number;       // the header's number; empty: no order
    QString wording;      // FORMULEJUMS of a header that has to be created
    QString grounds;      // PAMATOJUMS of a header that has to be created
    int programmeIsn = 0; // the line's snapshot of the student
    int course = 0;
    QString group;
    // The header an earlier placement of the same kind, date and number went
    // to (OrderPlacement::headerIsn), so it is not looked up again; 0: look
    // it up. A header deleted meanwhile is looked up anew.
    int headerIsn = 0;
};

struct OrderPlacement {
    enum Outcome {
        Placed,     // the student is on the order (a header was found or created)
        NotOrdered, // no number or no date: no order, nothing written
        Refused     // the order took no student (signed, or already holds this one)
    };
    Outcome outcome = NotOrdered;
    QString reason; // why not, in Latvian words, for NotOrdered and Refused
    int headerIsn = 0; // the header the student went on (Placed)
};

class OrderPlacer {
public:
    virtual ~OrderPlacer() = default;
    // Finds the live header of the kind, date and number or creates an
    // unsigned one, and puts the student on it, all in `tr` (never commits).
    // A database error (a lock another workstation holds on the order
    // included) passes to the caller.
    virtual OrderPlacement placeStudent(kv::db::Transaction& tr, const OrderPlacementRequest& request) = 0;
};

// Through the provided implementation; without one the student stays off
// any order (NotOrdered, saying so).
inline OrderPlacement PlaceStudentOnOrder(kv::db::Transaction& tr, const OrderPlacementRequest& request)
{
    if (OrderPlacer* p = Registry::instance().provided<OrderPlacer>())
        return p->placeStudent(tr, request);
    return {OrderPlacement::NotOrdered, QStringLiteral("rīkojumi šajā programmā nav pieejami"), 0};
}

} // namespace kv::core
