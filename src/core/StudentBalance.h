#pragma once

// A student's balance as other subsystems read it (the grade sheet with the
// admission column prints "Pielaists" for a student who owes nothing).
// Tuition finance owns the calculation and provides it through the registry.

#include "core/Registry.h"

#include <QDate>
#include <QtGlobal>

namespace kv::db { class Transaction; }

namespace kv::core {

class StudentBalanceSource {
public:
    virtual ~StudentBalanceSource() = default;
    // Whole cents; positive means the student owes. kind 0: the student's own
    // invoices, 1: those for accounting.
    virtual qint64 studentBalanceCents(kv::db::Transaction& tr, int student, int kind, const QDate& date) = 0;
};

inline StudentBalanceSource* StudentBalances()
{
    return Registry::instance().provided<StudentBalanceSource>();
}

} // namespace kv::core
