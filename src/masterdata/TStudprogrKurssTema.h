#pragma once

#include "core/ui/ListWindow.h"

class QAction;

namespace kv::masterdata {

class Tn_studprogrEdit;
class Tn_studkurssEdit;
class Tn_temaEdit;

// Study programmes, the courses of the selected programme and the topics of
// the selected course, one list above the other (a master/detail list
// window). The tool bar acts on the list that last had the focus
// (CurrentTable).
class TStudprogrKurssTema : public kv::ui::ListWindow {
    Q_OBJECT
public:
    explicit TStudprogrKurssTema(QWidget* parent = nullptr);

    QString CurrentTable() const { return currentTable(); }
    QString SortOrder() const { return m_sortOrder; }

    kv::ui::KeyedGrid* programmes() const { return listGrid(0); }
    kv::ui::KeyedGrid* courses() const { return listGrid(m_coursesList); }
    kv::ui::KeyedGrid* topics() const { return listGrid(m_topicsList); }
    QAction* printAction() const { return m_print; }

    // As a click on the title of a course column.
    void sortCoursesBy(int column);

    Tn_studprogrEdit* programmeEditor();
    Tn_studkurssEdit* courseEditor();
    Tn_temaEdit* topicEditor();

protected:
    QString listSql(QVariantMap& params) const override;
    QString detailSql(int index, int masterKey, QVariantMap& params) const override;
    int runEditor(int editKey) override;
    kv::ui::DeleteRequest deleteRequest(int key) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_sortOrder;
    int m_coursesList = 0;
    int m_topicsList = 0;
    QAction* m_print;
    Tn_studprogrEdit* m_programmeEditor = nullptr;
    Tn_studkurssEdit* m_courseEditor = nullptr;
    Tn_temaEdit* m_topicEditor = nullptr;
};

} // namespace kv::masterdata
