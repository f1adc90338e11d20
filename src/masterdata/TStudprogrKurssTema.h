#pragma once

#include <QDialog>

class QAction;
class QToolBar;

namespace kv::ui {
class KeyedGrid;
}

namespace kv::masterdata {

class Tn_studprogrEdit;
class Tn_studkurssEdit;
class Tn_temaEdit;

// Study programmes, the courses of the selected programme and the topics of
// the selected course, one list above the other. The tool bar acts on the
// list that last had the focus (CurrentTable). The course printout waits for
// the printouts of a later stage and stays disabled.
class TStudprogrKurssTema : public QDialog {
    Q_OBJECT
public:
    explicit TStudprogrKurssTema(QWidget* parent = nullptr);
    ~TStudprogrKurssTema() override;

    QString CurrentTable() const { return m_currentTable; }
    QString SortOrder() const { return m_sortOrder; }

    kv::ui::KeyedGrid* programmes() const { return m_programmes; }
    kv::ui::KeyedGrid* courses() const { return m_courses; }
    kv::ui::KeyedGrid* topics() const { return m_topics; }
    QAction* newAction() const { return m_new; }
    QAction* copyAction() const { return m_copy; }
    QAction* editAction() const { return m_edit; }
    QAction* deleteAction() const { return m_delete; }
    QAction* printAction() const { return m_print; }

    void RefreshProgrammes(int programmeKey);
    void RefreshCourses(int courseKey);
    void RefreshTopics(int topicKey = 0);

    // The tool bar's actions on the list of CurrentTable.
    void newRecord();
    void copyRecord();
    void editRecord();
    void deleteRecord();
    // As a click on the title of a course column.
    void sortCoursesBy(int column);

    Tn_studprogrEdit* programmeEditor();
    Tn_studkurssEdit* courseEditor();
    Tn_temaEdit* topicEditor();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_currentTable = QStringLiteral("N_STUDPROGR");
    QString m_sortOrder;
    kv::ui::KeyedGrid* m_programmes;
    kv::ui::KeyedGrid* m_courses;
    kv::ui::KeyedGrid* m_topics;
    QAction* m_new;
    QAction* m_copy;
    QAction* m_edit;
    QAction* m_delete;
    QAction* m_print;
    QAction* m_close;
    Tn_studprogrEdit* m_programmeEditor = nullptr;
    Tn_studkurssEdit* m_courseEditor = nullptr;
    Tn_temaEdit* m_topicEditor = nullptr;
    bool m_canView = true, m_canEdit = false, m_canNew = false, m_canDelete = false;
    void readRights();
    void saveLayouts();
    void updateActions();
    kv::ui::KeyedGrid* currentGrid() const;
    int runEditor(int editKey);
};

} // namespace kv::masterdata
