#include "platform/settings/ProtectedText.h"

#include "platform/settings/Settings.h"

#include <QFile>
#include <sodium.h>

namespace kv::settings {

namespace {

const QString kPrefix = QStringLiteral("kvs1:");

QString keyFile()
{
    return secretKeyFile();
}

// The key as the file holds it, read through the check of a file of the
// program's own; `present` tells whether a file may be used there (one that
// is refused is not, and no key is made over it either).
QByteArray readKey(bool* present, bool* refused)
{
    bool missing = false;
    const Checked<QByteArray> held = readOwnFile(keyFile(), &missing);
    *refused = !held;
    *present = held && !missing;
    if (!held) {
        logRefusal(held.refusal());
        return {};
    }
    return held->size() == crypto_secretbox_KEYBYTES ? *held : QByteArray();
}

// The key, created on first use. Empty when it can be neither read nor made.
QByteArray secretKey(bool create)
{
    if (sodium_init() < 0)
        return {};
    // read and made only in a settings folder of the user's own
    const std::optional<FolderRefusal> folder = create ? makeOwnFolder(root()) : closeOwnFolder(root());
    if (folder) {
        logRefusal(*folder);
        return {};
    }
    bool present = false;
    bool refused = false;
    QByteArray key = readKey(&present, &refused);
    if (!present && !refused && create) {
        // Several programs may use the key for the first time at once: one
        // key takes the name, and every one of them seals with that one, so
        // no secret is sealed with a key that is then lost.
        QByteArray made(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
        randombytes_buf(made.data(), static_cast<size_t>(made.size()));
        createPrivateFileOnce(keyFile(), made);
        key = readKey(&present, &refused);
    }
    // what first uses that were killed half-way left beside the key
    if (present)
        removeUnfinishedBeside(keyFile());
    return key;
}

} // namespace

bool IsProtectedForm(const QString& stored)
{
    return stored.startsWith(kPrefix);
}

std::optional<QString> ProtectText(const QString& clear)
{
    if (clear.isEmpty())
        return QString();
    const QByteArray key = secretKey(true);
    if (key.isEmpty())
        return std::nullopt; // never fall back to storing the secret in clear
    const QByteArray message = clear.toUtf8();
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), out,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return kPrefix + QString::fromLatin1(sealed.toBase64());
}

OpenedText UnprotectText(const QString& stored)
{
    if (!IsProtectedForm(stored))
        return {stored, true};
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    const QByteArray key = secretKey(false);
    if (key.isEmpty() || sealed.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return {{}, false};
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray message(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()), in + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), in,
                                   reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        return {{}, false};
    return {QString::fromUtf8(message), true};
}

} // namespace kv::settings
