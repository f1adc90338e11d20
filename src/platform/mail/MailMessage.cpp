/*
 * Checks a composed message and hands it out as MIME text in pieces of whatever size the caller
 * asks for. The MimeMessage constructor validates the addresses and files, then lays out a list of
 * parts: literal bytes, or the path of an attachment. read() copies from a pending buffer and
 * calls fill() when that runs dry; fill() takes the next literal part or the next encoded chunk of
 * the open file. An error text, once set, makes the object invalid, and each later read() that
 * needs more bytes fails.
 */
#include "platform/mail/MailMessage.h"

#include "platform/clock/Clock.h"
#include "platform/mail/MimeEncoding.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>

namespace kv::mail {

namespace {

// 57 bytes make exactly 76 base64 characters, so a chunk of 3648 bytes becomes 64 full lines with
// no padding.
constexpr qint64 chunkSize = 57 * 64; // whole base64 lines of 76 characters

// The range is tested before narrowing to char: U+0141 would otherwise be cut to 0x41 and pass as
// "A".
bool isLocalChar(QChar c)
{
    if (c.unicode() >= 128)
        return false;
    const char a = static_cast<char>(c.unicode());
    return (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9')
        || QByteArrayView("!#$%&'*+-/=?^_`{|}~.").contains(a);
}

bool isDomainChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// Removes the outer quotes and the backslash escapes that parseAddresses() leaves in place. The
// size test keeps a lone quote mark from counting as both the opening and the closing one.
QString unquote(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
        name = name.mid(1, name.size() - 2);
        name.replace(QLatin1String("\\\""), QLatin1String("\""));
        name.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    }
    return name;
}

// `bytes` must be a multiple of 4, because the generator fills whole 32-bit words and any rest
// would stay uninitialized. 16 bytes are 4 words and give 32 hex digits.
QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return raw.toHex();
}

// Length of the last line of a header value that starts at column `used`.
qsizetype lastLineLength(const QByteArray& value, qsizetype used)
{
    // After a fold only the text behind the last CRLF counts, its leading space included; without
    // one the value continues the line it started on.
    const qsizetype cut = value.lastIndexOf("\r\n");
    return cut < 0 ? used + value.size() : value.size() - cut - 2;
}

QByteArray addressField(const Address& address, const QString& email, qsizetype used)
{
    const QByteArray name = mime::displayName(address.name);
    if (name.isEmpty())
        return email.toLatin1();
    const QByteArray angle = "<" + email.toLatin1() + ">";
    // The 1 is the space before the address. A 50-character name at column 4 with a 30-character
    // "<...>" makes 4 + 50 + 1 + 30 = 85, over 78, so the address moves to a line of its own.
    const bool fits = lastLineLength(name, used) + 1 + angle.size() <= 78;
    return name + (fits ? " " : "\r\n ") + angle;
}

} // namespace

QList<Address> parseAddresses(const QString& text)
{
    QStringList items;
    QString current;
    bool inQuotes = false;
    int angle = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Both characters are copied and skipped together, so an escaped quote does not end the
        // quoted name. The backslash stays for unquote() to remove.
        if (c == u'\\' && inQuotes && i + 1 < text.size()) {
            current += c;
            current += text.at(++i);
            continue;
        }
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && c == u'<')
            ++angle;
        else if (!inQuotes && c == u'>' && angle > 0)
            --angle;
        // Inside an unclosed quote or "<" commas no longer split, and the rest of the text stays
        // in one item.
        if (c == u',' && !inQuotes && angle == 0) {
            items.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    items.append(current);

    QList<Address> result;
    for (const QString& raw : items) {
        // Doubled or trailing commas leave blank items, which are dropped; a blank text gives an
        // empty list.
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        // The last "<" is taken because a quoted display name may contain one itself.
        const qsizetype open = item.lastIndexOf(u'<');
        if (open >= 0 && item.endsWith(u'>'))
            result.append({unquote(item.left(open)), item.mid(open + 1, item.size() - open - 2).trimmed()});
        else
            result.append({QString(), item});
    }
    return result;
}

std::optional<QString> normalizeEmail(const QString& email)
{
    const QString e = email.trimmed();
    const qsizetype at = e.indexOf(u'@');
    // Exactly one "@" is allowed and something must stand before it. Its index equals the length
    // of the local part, so up to 64 characters pass.
    if (at <= 0 || at != e.lastIndexOf(u'@') || at > 64)
        return std::nullopt;
    const QString local = e.left(at);
    const QString domain = e.mid(at + 1);
    if (!std::all_of(local.begin(), local.end(), isLocalChar) || domain.isEmpty())
        return std::nullopt;

    if (domain.startsWith(u'[')) {
        const QString inner = domain.mid(1, domain.size() - 2);
        const bool literal = domain.endsWith(u']') && !inner.isEmpty()
            && std::all_of(inner.begin(), inner.end(), [](QChar c) { return (c.isDigit() && c.unicode() < 128) || c == u'.'; });
        return literal ? std::optional<QString>(local + u'@' + domain) : std::nullopt;
    }
    // Letters beyond ASCII pass here because toAce() turns them into their "xn--" form; the result
    // is then checked again against the ASCII set.
    if (!std::all_of(domain.begin(), domain.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'.'; }))
        return std::nullopt;
    const QString ace = QString::fromLatin1(QUrl::toAce(domain));
    if (ace.isEmpty() || ace.startsWith(u'.') || ace.endsWith(u'.') || ace.contains(QLatin1String(".."))
        || !std::all_of(ace.begin(), ace.end(), isDomainChar))
        return std::nullopt;
    return local + u'@' + ace;
}

// Every check comes before the first part is added, so a refused message has an error and no
// parts. One unusable recipient refuses the whole message.
MimeMessage::MimeMessage(const Message& message)
{
    const auto from = normalizeEmail(message.from.email);
    if (!from) {
        m_error = QStringLiteral("Nederīga sūtītāja e-pasta adrese: \"%1\"").arg(mime::singleLine(message.from.email));
        return;
    }
    m_envelopeFrom = *from;
    if (message.to.isEmpty()) {
        m_error = QStringLiteral("Nav norādīts neviens saņēmējs.");
        return;
    }
    for (const Address& to : message.to) {
        const auto email = normalizeEmail(to.email);
        if (!email) {
            m_error = QStringLiteral("Nederīga saņēmēja e-pasta adrese: \"%1\"").arg(mime::singleLine(to.email));
            return;
        }
        // The order of message.to is kept, since headers() pairs names and addresses by index.
        m_envelopeTo.append(*email);
    }
    // The files are only looked at here and opened later by fill(), so one that disappears in
    // between shows up as a failed read().
    for (const QString& path : message.attachments) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            m_error = QStringLiteral("Pielikuma fails nav atrasts vai nav nolasāms: %1").arg(mime::singleLine(path));
            return;
        }
    }

    const QByteArray body = mime::base64Lines(mime::crlf(message.body).toUtf8());
    const QByteArray textHeaders = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // `head` ends without a blank line. For a plain message textHeaders continues the same header
    // block and closes it; with attachments the multipart type is added first.
    QByteArray head = headers(message, m_envelopeFrom, m_envelopeTo);
    if (message.attachments.isEmpty()) {
        m_parts.push_back({head + textHeaders + body, {}});
        return;
    }

    // "=_" can never occur in base64, so the boundary cannot clash with a part.
    const QByteArray boundary = "=_kv_" + randomHex(16);
    // On a single line the type (30 characters) and the boundary parameter (49) would make 79, one
    // over 78, so the parameter is folded.
    head += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n"
            "This is a multi-part message in MIME format.\r\n";
    // A boundary must start a line. The body ends with CRLF, and if it is empty the blank line
    // after its headers serves instead.
    m_parts.push_back({head + "--" + boundary + "\r\n" + textHeaders + body, {}});
    const QMimeDatabase types;
    for (const QString& path : message.attachments) {
        const QString name = QFileInfo(path).fileName();
        // The type is judged by the name alone, without opening the file.
        const QByteArray type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
        m_parts.push_back({"--" + boundary + "\r\nContent-Type: " + (type.isEmpty() ? "application/octet-stream" : type)
                               + mime::contentTypeName(name) + "\r\nContent-Transfer-Encoding: base64\r\n"
                               + "Content-Disposition: attachment" + mime::dispositionFileName(name) + "\r\n\r\n",
                           {}});
        m_parts.push_back({{}, path});
    }
    m_parts.push_back({"--" + boundary + "--\r\n", {}});
}

MimeMessage::~MimeMessage() = default;

QByteArray MimeMessage::headers(const Message& message, const QString& fromEmail, const QStringList& toEmails) const
{
    QList<QByteArray> to;
    // The column is 4 behind "To: " and 1 for later addresses, which the join below puts on folded
    // lines with one leading space.
    for (qsizetype i = 0; i < toEmails.size(); ++i)
        to.append(addressField(message.to.at(i), toEmails.at(i), i == 0 ? 4 : 1));
    const QString domain = fromEmail.mid(fromEmail.indexOf(u'@') + 1);

    QByteArray out;
    out += "Date: " + mime::dateValue(kv::clock::now()) + "\r\n";
    out += "From: " + addressField(message.from, fromEmail, 6) + "\r\n";
    out += "To: " + to.join(",\r\n ") + "\r\n";
    out += "Subject: " + mime::headerText(message.subject, 9) + "\r\n";
    out += "Message-ID: <" + randomHex(16) + "@" + domain.toLatin1() + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    return out;
}

// Must be called while m_file is still set, as the reason comes from it.
bool MimeMessage::readFailed(const QString& path)
{
    m_error = QStringLiteral("Neizdevās nolasīt pielikumu %1: %2").arg(path, m_file->errorString());
    return false;
}

// Returns true with m_pending still empty only when all parts are used up; read() takes that as
// the end. The loop passes over parts that yield no bytes.
bool MimeMessage::fill()
{
    m_pending.clear();
    m_pendingPos = 0;
    while (m_pending.isEmpty() && m_next < m_parts.size()) {
        const Part& part = m_parts[m_next];
        if (part.file.isEmpty()) {
            m_pending = part.text;
            ++m_next;
            continue;
        }
        if (!m_file) {
            m_file = std::make_unique<QFile>(part.file);
            if (!m_file->open(QIODevice::ReadOnly)) {
                return readFailed(part.file);
            }
        }
        // Only the last chunk may be short: base64 padding inside the part would corrupt it.
        QByteArray chunk;
        while (chunk.size() < chunkSize) {
            const QByteArray more = m_file->read(chunkSize - chunk.size());
            if (more.isEmpty())
                break;
            chunk += more;
        }
        // read() gives an empty array both at the end and on failure, so the error state has to be
        // asked before an empty chunk is taken as the end.
        if (m_file->error() != QFileDevice::NoError) {
            return readFailed(part.file);
        }
        // The file is closed one round after its last data: 4000 bytes come as chunks of 3648 and
        // 352, then an empty one moves on to the next part.
        if (chunk.isEmpty()) {
            m_file.reset();
            ++m_next;
            continue;
        }
        m_pending = mime::base64Lines(chunk);
    }
    return true;
}

qint64 MimeMessage::read(char* buffer, qint64 maxSize)
{
    qint64 copied = 0;
    while (copied < maxSize) {
        if (m_pendingPos >= m_pending.size()) {
            // Bytes already copied are returned first. The error stays set, so the next call gives
            // -1.
            if (!isValid() || !fill())
                return copied > 0 ? copied : -1;
            if (m_pending.isEmpty())
                break;
        }
        const qint64 n = std::min<qint64>(maxSize - copied, m_pending.size() - m_pendingPos);
        std::copy_n(m_pending.constData() + m_pendingPos, n, buffer + copied);
        m_pendingPos += n;
        copied += n;
    }
    return copied;
}

// Nothing rewinds the parts, so this yields the whole text only when read() has not been called
// before.
std::optional<QByteArray> MimeMessage::readAll()
{
    QByteArray out;
    char buffer[16384];
    qint64 n;
    while ((n = read(buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    if (n < 0)
        return std::nullopt;
    return out;
}

} // namespace kv::mail
