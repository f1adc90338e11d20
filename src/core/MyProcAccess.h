#pragma once

#include <QString>

namespace kv::core {

// Kinds of AccessibleTestsOrMaterials.
enum AccessKind { AccessTests = 1, AccessMaterials = 2 };

// The tests (kind 1) or learning materials (any other kind) the session user
// may open now, for an "IN (…)" condition: "-1" when the user is not
// restricted ("ADMIN", or linked to a teacher: UserLecturerIsn 2 or more),
// otherwise "0" followed by "," and each key a current grant opens
// ("0,17,23"). "Today" is the database server's date. Database errors are
// raised. Long lists go through KeyInCondition (MyProcKeys.h).
QString AccessibleTestsOrMaterials(int kind);

// The one test of who is restricted to granted tests and materials: not
// "ADMIN" and linked to no teacher (UserLecturerIsn below 2). The lists, the
// minute clocks and the charge at a test's start all ask this.
bool IsAccessRestricted();

// The keys of an AccessibleTestsOrMaterials result as a condition on
// `column` (a name from the calling code): "" for "-1" (no restriction),
// otherwise " AND " and the key condition.
QString AccessCondition(const QString& access, const QString& column);

} // namespace kv::core
