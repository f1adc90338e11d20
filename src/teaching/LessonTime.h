#pragma once

// Lesson times are kept as hour numbers h.mm (8.30 is half past eight). They
// are compared here only as whole minutes since midnight, never as floating
// numbers, and written with the workstation's decimal separator ("8,30" on a
// "," workstation), as every number the program shows.

#include <QString>

namespace kv::teaching {

// 8.30 → 510. The two decimals are the minutes.
int MinutesOf(double hoursMinutes);

// "8.30 - 10.05": a time slot as the grid's rows and the editor's list show it.
QString SlotText(double from, double to);
// " 8.30-10.05": the lesson time of the change list and e-mail ("%5.2F-%5.2F").
QString ChangeTimeText(double from, double to);
// Reads "8.30 - 10.05" (a "," is taken for "." as well); false when it is no
// slot: each side must be a time of the day, 0.01 to 23.59.
bool ParseSlotText(const QString& text, double* from, double* to);

// One time slot of the settings.
struct Slot {
    double from = 0;
    double to = 0;
    int fromMinutes() const { return MinutesOf(from); }
    int toMinutes() const { return MinutesOf(to); }
    QString text() const { return SlotText(from, to); }
};

} // namespace kv::teaching
