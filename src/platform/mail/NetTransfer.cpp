/*
 * Reads a server address from a settings text and wraps one libcurl easy handle that keeps a
 * record of the server's replies. libcurl's verbose trace goes to onDebug(), which cuts it into
 * lines: a sent line sets the current command, a received one completes a reply filed under that
 * command. Once perform() returns, the record tells which command was refused. The handle can be
 * null after construction, so isValid() comes before any set-up. The record is not cleared between
 * runs of the same object.
 */
#include "platform/mail/NetTransfer.h"

#include <QUrl>

#include <algorithm>
#include <mutex>

namespace kv::net {

long useSslOption(kv::mail::TlsMode mode)
{
    switch (mode) {
    case kv::mail::TlsMode::Off: return CURLUSESSL_NONE;
    case kv::mail::TlsMode::IfOffered: return CURLUSESSL_TRY;
    case kv::mail::TlsMode::Required: break;
    }
    // Required ends up here, and so would a value outside the enum: whatever is not named above
    // gets the strictest setting.
    return CURLUSESSL_ALL;
}

namespace {

void globalInit()
{
    // libcurl's global set-up is not thread-safe; both transports come here.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isHostChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
        || c == u'-' || c == u'_';
}

std::optional<int> parsePort(const QString& text, int defaultPort)
{
    if (text.isNull())
        return defaultPort;
    // A bare colon as in "host:" leaves an empty text, not a null one, so it is refused instead of
    // getting the default port. Five digits at most keep toInt() from overflowing, and the test
    // against 128 shuts out digits of other scripts, which isDigit() accepts.
    if (text.isEmpty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

QByteArray Endpoint::authority() const
{
    // Only an IPv6 address from parseEndpoint() holds a colon. The brackets keep its colons apart
    // from the one before the port.
    const QByteArray name = host.contains(u':') ? "[" + host.toLatin1() + "]" : host.toLatin1();
    return name + ":" + QByteArray::number(port);
}

std::optional<Endpoint> parseEndpoint(const QString& text, int defaultPort)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;

    QString host;
    QString portText; // null: no port given
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        // For "[::1]:25" the bracket closes at 4, so the host is the three characters "::1" and
        // the rest is ":25".
        host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            portText = rest.mid(1);
        }
        // The colon is demanded so that a bracketed name such as "[abc]" does not pass for an
        // address. A zone suffix fails too, as "%" is not among the characters allowed.
        const bool ipv6 = host.contains(u':') && std::all_of(host.begin(), host.end(), [](QChar c) {
            return c == u':' || c == u'.' || (c.unicode() < 128 && isxdigit(c.unicode()));
        });
        if (!ipv6)
            return std::nullopt;
    } else {
        const qsizetype colon = t.indexOf(u':');
        if (colon >= 0) {
            // Outside brackets a second colon leaves no telling where the address ends and the
            // port begins, so a bare "::1" is refused.
            if (t.lastIndexOf(u':') != colon)
                return std::nullopt;
            portText = t.mid(colon + 1);
            host = t.left(colon);
        } else {
            host = t;
        }
        // Letters of any script may pass here, but "/", "@" and blanks must be stopped before the
        // conversion to ASCII.
        if (host.isEmpty() || !std::all_of(host.begin(), host.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_'; }))
            return std::nullopt;
        host = QString::fromLatin1(QUrl::toAce(host));
        // The converted name is checked again: toAce() gives an empty text for a name it cannot
        // convert, and authority() relies on plain ASCII.
        if (host.isEmpty() || host.startsWith(u'.') || host.startsWith(u'-') || !std::all_of(host.begin(), host.end(), isHostChar))
            return std::nullopt;
    }

    const auto port = parsePort(portText, defaultPort);
    if (!port)
        return std::nullopt;
    return Endpoint{host, *port};
}

Transfer::Transfer(QList<QByteArray> commands, QList<QByteArray> withArgument)
    : m_commands(std::move(commands))
    , m_withArgument(std::move(withArgument))
{
    // Must come before curl_easy_init(), which would otherwise run the global set-up itself,
    // outside the once-only guard.
    globalInit();
    m_curl = curl_easy_init();
    if (!m_curl)
        return;
    // Without this libcurl may use signals for its time limits, which does not work in a program
    // with several threads.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // The conversation goes to our own recorder only, never to stderr.
    curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &Transfer::onDebug);
    // libcurl keeps this pointer and the address of m_errorBuffer, so the object must stay where
    // it was built; the deleted copy operations see to that.
    curl_easy_setopt(m_curl, CURLOPT_DEBUGDATA, this);
    // The debug function is called only while verbose mode is on; without it no reply would be
    // recorded.
    curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
}

Transfer::~Transfer()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

void Transfer::setTimeouts(int connectSeconds, int totalSeconds)
{
    // Zero would mean libcurl's own default here and no limit at all for the total, hence the
    // floor of one second. The total is never less than the connect limit: (15, 0) gives 15 and
    // 15.
    const long connect = std::max(1, connectSeconds);
    const long total = std::max<long>(connect, totalSeconds);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, connect);
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, total);
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, total);
}

int Transfer::perform()
{
    // errorText() takes any text in the buffer as the reason of the latest failure, so what an
    // earlier run left must go first.
    m_errorBuffer[0] = '\0';
    return curl_easy_perform(m_curl);
}

const Reply* Transfer::lastReply() const
{
    // Searches from the newest reply back. The pointer returned leads into m_replies and may
    // dangle once another perform() adds to it.
    const auto it = std::find_if(m_replies.rbegin(), m_replies.rend(), [](const Reply& r) { return r.command != "QUIT"; });
    return it == m_replies.rend() ? nullptr : &*it;
}

bool Transfer::answered(const QList<QByteArray>& commands, int codeClass) const
{
    return std::any_of(m_replies.begin(), m_replies.end(), [&](const Reply& r) {
        return commands.contains(r.command) && r.code / 100 == codeClass;
    });
}

QString Transfer::errorText(int curlCode) const
{
    if (m_errorBuffer[0] != '\0')
        return QString::fromUtf8(m_errorBuffer).trimmed();
    return QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
}

int Transfer::onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    auto* t = static_cast<Transfer*>(self);
    // Each direction has its own buffer, so an unfinished line of one is not mixed with text of
    // the other.
    QByteArray* buffer = type == CURLINFO_HEADER_IN ? &t->m_inBuffer : type == CURLINFO_HEADER_OUT ? &t->m_outBuffer : nullptr;
    if (!buffer)
        return 0; // message bodies and libcurl's own notes are not recorded
    buffer->append(data, static_cast<qsizetype>(size));
    qsizetype end;
    // One call may bring several lines or only part of one; what follows the last line break waits
    // for the next call.
    while ((end = buffer->indexOf('\n')) >= 0) {
        QByteArray line = buffer->left(end);
        buffer->remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (type == CURLINFO_HEADER_IN)
            t->serverLine(line);
        else
            t->clientLine(line);
    }
    return 0;
}

void Transfer::serverLine(const QByteArray& line)
{
    // A reply line is three digits and then a blank, a dash or nothing. "250-SIZE" announces more
    // lines, "250 OK" ends the reply, and the two make one Reply with code 250.
    const bool numbered = line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; })
        && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
    m_pendingLines.append(QString::fromUtf8(line));
    if (!numbered || (line.size() > 3 && line[3] == '-'))
        return; // more lines of the same reply follow
    // Before the first recorded command m_command is still empty, which is how the greeting can be
    // recognised.
    m_replies.push_back(Reply{line.left(3).toInt(), m_pendingLines.join(u'\n'), m_command, m_argument});
    m_pendingLines.clear();
}

void Transfer::clientLine(const QByteArray& line)
{
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
    // Anything that is not a known verb (a login's encoded continuation lines)
    // is dropped unseen.
    if (!m_commands.contains(verb))
        return;
    // Holds until the next known verb, so replies to dropped lines count for the verb before them:
    // a 535 after a login's continuation lines is still filed under AUTH.
    m_command = verb;
    // "RCPT TO:<a>" leaves "TO:<a>". For a verb outside m_withArgument the text is reset, or the
    // previous command's argument would cling to its reply.
    m_argument = m_withArgument.contains(verb) && space >= 0 ? QString::fromUtf8(line.mid(space + 1)).trimmed() : QString();
}

} // namespace kv::net
