#pragma once

#include "teaching/ChangeMail.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace kv::teaching {

// "Lekciju izmaiņu sūtīšana uz e-mail": the recorded changes of lessons; the
// marked ones go by e-mail to the students of each lesson's group. Sending
// needs the timetable's edit right and ends with how many messages went out
// and which did not.
class TLekcijuIzmainasE_mail : public QDialog {
    Q_OBJECT
public:
    explicit TLekcijuIzmainasE_mail(QWidget* parent = nullptr);

    // Reads the list again (each showing does).
    void reload();
    // "Sūtīt e-mail"
    void send();
    const QList<LessonChange>& changes() const { return m_changes; }

    QTableWidget* grdIzmainas = nullptr;
    QPushButton* btSend = nullptr;
    QPushButton* btClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<LessonChange> m_changes;
};

} // namespace kv::teaching
