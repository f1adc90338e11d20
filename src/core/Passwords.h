#pragma once

#include <QByteArray>
#include <QString>

namespace kv::core {

// The stored form of N_USER.GNOS: the name in code page 1257 with a
// reversible, position-dependent byte shift. Any byte value may result, so
// the column holds raw bytes.
QByteArray ScrambleUserName(const QString& name);
// The longest user name the column holds (one byte a character).
constexpr int kMaxUserNameLength = 200;
QString UnscrambleUserName(const QByteArray& stored);

// Lower-case hex MD5 of salt + password (both in code page 1257), then ":"
// and the salt. Kept for the students' web passwords and for old stored
// login passwords.
QString HashPassword(const QString& password, const QString& salt);

// The login's stored form: Argon2id.
QString HashLoginPassword(const QString& password);
bool IsArgon2Form(const QString& stored);

enum class PasswordCheck { Wrong, Right, RightButOldForm };
// Checks a typed password against N_USER.PASWORD. An empty stored value
// admits only an empty typed password. A right password in the old MD5 form
// answers RightButOldForm so the caller can store the Argon2id form.
PasswordCheck CheckLoginPassword(const QString& typed, const QString& stored);

} // namespace kv::core
