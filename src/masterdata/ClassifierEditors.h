#pragma once

// The record editors of the classifier window. Four of them edit little more
// than a name and are built from data (their fields in order); the semester
// and order-kind editors have their own classes (Tn_semestri.h, Tn_pavele.h).

#include "core/ui/RecordEditor.h"
#include "masterdata/ClassifierRules.h"

#include <QStringList>

namespace kv::masterdata {

struct SimpleField {
    enum class Kind {
        Text,        // edit box
        Memo,        // multi-line box
        List,        // drop-down of fixed texts, nothing else can be typed
        IntegerList, // drop-down of fixed numbers
        Money,       // "0.00"
    };
    QString label;
    QString column;
    Kind kind = Kind::Text;
    QStringList items = {};
};

// An editor made of labelled fields, one per line.
class TSimpleClassifierEditor : public kv::ui::RecordEditor {
    Q_OBJECT
protected:
    TSimpleClassifierEditor(const QString& caption, const kv::core::TableDef& table, const QString& rightsCode,
                            const QList<SimpleField>& fields, QWidget* parent);
};

class Tn_usergroup : public TSimpleClassifierEditor {
    Q_OBJECT
public:
    explicit Tn_usergroup(QWidget* parent = nullptr);
};

class Tn_rajons : public TSimpleClassifierEditor {
    Q_OBJECT
public:
    explicit Tn_rajons(QWidget* parent = nullptr);
};

class Tn_telpa : public TSimpleClassifierEditor {
    Q_OBJECT
public:
    explicit Tn_telpa(QWidget* parent = nullptr);
};

class Tn_prece : public TSimpleClassifierEditor {
    Q_OBJECT
public:
    explicit Tn_prece(QWidget* parent = nullptr);
};

// The editor of a classifier table (one of ClassifierTables()); nullptr for any other name.
kv::ui::RecordEditor* CreateClassifierEditor(const QString& table, QWidget* parent);

} // namespace kv::masterdata
