#pragma once

// The header part of the orders window: date, number, signing date, kind,
// wording, grounds and the kind-dependent target fields. It only shows and
// collects values; the window decides what is saved.

#include "affairs/OrderRules.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QVariantMap>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

namespace kv::affairs {

class OrderHeaderForm : public QWidget {
    Q_OBJECT
public:
    explicit OrderHeaderForm(QWidget* parent = nullptr);

    void setKinds(const kv::db::RowSet& kinds);          // ISN, GNOS and the flags
    void setProgrammes(const kv::db::RowSet& programmes); // ISN, INOS, GNOS
    void setSemesters(const kv::db::RowSet& semesters);   // ISN, SEMESTRIS, MACIBU_GADS, GNOS

    // Shows a header (an empty map clears the form).
    void load(const QVariantMap& header);
    // The editable columns as the controls hold them.
    QVariantMap values() const;
    // Editing or browsing; a signed order's date, number and kind stay locked.
    void setEditing(bool editing, bool signedOrder);
    bool isEditing() const { return m_editing; }

    int kindIsn() const;
    void setKindIsn(int isn);
    OrderKindFlags kindFlags() const;
    void showKindFields();
    // Puts values into the controls (the kind's defaults).
    void apply(const QVariantMap& values);
    // Gives the focus to the control of a column.
    void focusColumn(const QString& column);

    QDateEdit* dtDatums;
    QLineEdit* NUMURS;
    QLineEdit* DATUMS_PARAKSTS;
    QComboBox* ISPAVELE;
    QPlainTextEdit* FORMULEJUMS;
    QPlainTextEdit* PAMATOJUMS;

Q_SIGNALS:
    // The user picked a kind in the kind box (also the same one again).
    void kindPicked();

private:
    QWidget* control(const QString& column) const { return m_controls.value(column); }
    QHash<QString, QWidget*> m_controls;    // column -> edit control
    QHash<int, QList<QWidget*>> m_kindRows; // KindField -> label and controls
    QButtonGroup* m_exmat;
    QHash<int, QVariantMap> m_kindFlags;    // kind key -> its flag columns
    bool m_editing = false;
};

} // namespace kv::affairs
