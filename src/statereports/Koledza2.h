#pragma once

// The ministry's college report: active students by study group on the
// period's last day (section 1) and the movement of students during the
// period (section 2). Every count counts students, never order lines.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>

namespace kv::db {
class Transaction;
}

namespace kv::statereports {

struct Koledza2Request {
    QDate from;
    QDate to;
    int financing = 0; // 0 state budget, 1 paid
};

// One study group row of section 1.
struct Koledza2Group {
    QVariant course;      // KURSS (may be NULL)
    QVariant group;       // GRUPA (may be NULL)
    int programme = 0;    // ISSTUDPROGR
    QString programmeName;
    QVariant length;      // hundredths of a year, NULL without a length
    int total = 0;
    int women = 0;
    int dormitory = 0;
    int startYear = 0;    // 0: not found
    QString groupText() const;     // "DS-1 - 1"
    QString startText() const;     // "2013.09"
    QString endText() const;       // "2015 Jūn"
    QString lengthText() const;    // "2.0"
};

QList<Koledza2Group> Koledza2Groups(kv::db::Transaction& tr, const Koledza2Request& rq);
QString Koledza2Heading(const Koledza2Request& rq);

// Section 2: the counts of rows 201 to 214 (index 0 is row 201).
struct Koledza2Movement {
    std::array<int, 14> rows{};
    int row(int code) const { return rows[static_cast<size_t>(code - 201)]; }
};
Koledza2Movement Koledza2MovementCounts(kv::db::Transaction& tr, const Koledza2Request& rq);
// The caption of a row of section 2.
QString Koledza2MovementCaption(int code);

// One line of the dialog's student list: a student once, with their first
// live enrolment order.
struct Koledza2Student {
    int isn = 0;
    QVariant course, group;
    QString length, programme, surname, name, orderNumber;
    QDate orderDate;
};
QList<Koledza2Student> Koledza2Students(kv::db::Transaction& tr, const Koledza2Request& rq);

} // namespace kv::statereports
