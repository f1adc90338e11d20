#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace kv::mail {

struct Address {
    QString name;  // display name, may be empty
    QString email; // "local@domain"

    bool operator==(const Address&) const = default;
};

// One e-mail as the program composes it: plain text, UTF-8 throughout.
struct Message {
    Address from;
    QList<Address> to;
    QString subject;
    QString body;            // lines separated by any kind of line break
    QStringList attachments; // file paths; each part keeps the file's own name
};

// Splits a recipients text ("a@b.lv, Jānis <j@b.lv>") at commas outside
// quotes and angle brackets. Items are not checked here: sending refuses a
// message with an address it cannot use.
QList<Address> parseAddresses(const QString& text);

// The address in the form sent to the server (domain in its ASCII form), or
// nothing when it is not a plain "local@domain" address. Line breaks, spaces,
// angle brackets and other characters that could alter the envelope or a
// header make an address unusable.
std::optional<QString> normalizeEmail(const QString& email);

// The message as MIME text (RFC 5322 with MIME): an encoded subject and names,
// a base64 UTF-8 body, base64 attachments named in RFC 2231 form, Date and
// Message-ID. Attachments are read from disk while the text is being read, so
// a large file is never held in memory whole.
class MimeMessage {
public:
    // Checks the message and lays out its parts. Date is taken from the
    // program clock.
    explicit MimeMessage(const Message& message);
    ~MimeMessage();
    MimeMessage(const MimeMessage&) = delete;
    MimeMessage& operator=(const MimeMessage&) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    // Why the message cannot be sent (Latvian, for the user).
    QString error() const { return m_error; }

    QString envelopeFrom() const { return m_envelopeFrom; }
    QStringList envelopeTo() const { return m_envelopeTo; }

    // Copies the next bytes into `buffer`; 0 at the end, -1 when an attachment
    // could not be read (error() then says which).
    qint64 read(char* buffer, qint64 maxSize);
    // The whole text from the start (for small messages and checks).
    std::optional<QByteArray> readAll();

private:
    struct Part {
        QByteArray text;   // literal bytes, or
        QString file;      // a file sent in base64 lines
    };
    bool fill();
    bool readFailed(const QString& path);
    QByteArray headers(const Message& message, const QString& fromEmail, const QStringList& toEmails) const;

    QString m_error;
    QString m_envelopeFrom;
    QStringList m_envelopeTo;
    std::vector<Part> m_parts;
    size_t m_next = 0;
    QByteArray m_pending;
    qsizetype m_pendingPos = 0;
    std::unique_ptr<QFile> m_file;
};

} // namespace kv::mail
