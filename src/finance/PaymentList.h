#pragma once

// The payment list of the payments window as data: its filter, its orders
// (a fixed list of keys; the key is what the settings keep, never SQL) and
// the statement built from them.

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace kv::finance {

struct PaymentFilter {
    bool allDates = false;
    QDate from = QDate(1900, 1, 1);
    QDate to = QDate(3000, 1, 1);
    QString number;
    bool onlyUnplaced = false; // "Tikai ar pārpalikumu"
    bool allTypes = true;
    int type = 0;
    bool allStudents = true;
    int student = 0;
    int kind = 0; // "Tips": 0 "Studentam", 1 "Grāmatvedībai"
};

// The order key a click on the column of `field` chooses ("" for a column
// that cannot sort), and the ORDER BY text of a key ("" or an unknown key:
// newest first).
QString PaymentOrderKeyForField(const QString& field);
QString PaymentOrderSql(const QString& key);
// A key as the settings hold it; an old ORDER BY text of the same meaning is
// recognised, anything else is the default.
QString PaymentOrderKeyFromSetting(const QString& stored);
// The key after saving or cancelling a new payment: by key, so it shows last.
inline QString PaymentOrderAfterNew() { return QStringLiteral("ISN"); }

QString PaymentListSql(const PaymentFilter& filter, const QString& orderKey, QVariantMap& params);
// The links of a payment, for its grid.
QString PaymentLinksSql();

} // namespace kv::finance
