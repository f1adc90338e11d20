/*
 * Turns user names into a reversible byte form and passwords into one-way text, and checks typed
 * passwords against what is stored. CheckLoginPassword tells the stored forms apart by their
 * prefix: Argon2 text goes to libsodium, while other non-empty text is recomputed by HashPassword
 * with the salt found in the stored value itself. The two name functions must keep the same shift
 * formula, or names already stored no longer decode.
 */
#include "core/Passwords.h"

#include "platform/codepage/Cp1257.h"

#include <QCryptographicHash>
#include <sodium.h>

namespace kv::core {

namespace {
// The shift of the i-th byte (i from 1) is kStep * i + kOffset, modulo 256.
constexpr int kStep = 7;
constexpr int kOffset = 13;

bool sodiumReady()
{
    // Runs once, at the first call; sodium_init answers 1 when the library was already started, so
    // that counts as ready too.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

QByteArray ScrambleUserName(const QString& name)
{
    QByteArray bytes = kv::cp1257::encode(name);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The first byte moves by 20 and the second by 27; the 35th gives 258, which the mask
        // brings back to 2.
        const int shift = (kStep * int(i + 1) + kOffset) & 0xFF;
        bytes[i] = char((static_cast<unsigned char>(bytes[i]) + shift) & 0xFF);
    }
    return bytes;
}

QString UnscrambleUserName(const QByteArray& stored)
{
    QByteArray bytes = stored;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int shift = (kStep * int(i + 1) + kOffset) & 0xFF;
        // Adding 256 keeps the difference from going negative: byte 5 with shift 20 gives 241, and
        // scrambling 241 gives 261, masked back to 5.
        bytes[i] = char((static_cast<unsigned char>(bytes[i]) - shift + 256) & 0xFF);
    }
    return kv::cp1257::decode(bytes);
}

QString HashPassword(const QString& password, const QString& salt)
{
    const QByteArray joined = kv::cp1257::encode(salt) + kv::cp1257::encode(password);
    const QByteArray digest = QCryptographicHash::hash(joined, QCryptographicHash::Md5).toHex();
    // The salt travels with the digest so that a later check can read it back.
    return QString::fromLatin1(digest) + u':' + salt;
}

QString HashLoginPassword(const QString& password)
{
    if (!sodiumReady())
        return {};
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Fails when the memory for the hash cannot be had; the empty result then stands for failure,
    // as a finished hash is never empty.
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    // The text is zero-terminated ASCII and carries its own salt and cost settings, so verifying
    // needs no other stored value.
    return QString::fromLatin1(out);
}

bool IsArgon2Form(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

PasswordCheck CheckLoginPassword(const QString& typed, const QString& stored)
{
    if (stored.isEmpty())
        return typed.isEmpty() ? PasswordCheck::Right : PasswordCheck::Wrong;
    if (IsArgon2Form(stored)) {
        if (!sodiumReady())
            return PasswordCheck::Wrong;
        const QByteArray s = stored.toLatin1();
        const QByteArray pw = typed.toUtf8();
        return crypto_pwhash_str_verify(s.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0
            ? PasswordCheck::Right
            : PasswordCheck::Wrong;
    }
    // old form: the salt is the (at most) two characters after the first ":",
    // or the second and third characters when there is no ":"
    const qsizetype colon = stored.indexOf(u':');
    const QString salt = colon >= 0 ? stored.mid(colon + 1, 2) : stored.mid(1, 2);
    // HashPassword appends the colon and salt again, so the whole stored text is compared, not
    // just the digest.
    return HashPassword(typed, salt) == stored ? PasswordCheck::RightButOldForm : PasswordCheck::Wrong;
}

} // namespace kv::core
