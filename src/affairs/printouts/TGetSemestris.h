#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QPushButton;

namespace kv::affairs {

// One semester the picker offers: its key and "SEMESTRIS-MACIBU_GADS-GNOS".
struct SemesterChoice {
    int isn = 0;
    QString text;
};
// Every N_SEMESTRI row, the placeholder too, newest study year first, then
// by semester number; the text cut to 50 characters.
QList<SemesterChoice> SemesterChoices();

// "Semestris": picks the study year and semester for the grade books and the
// study card by semester. Each showing reloads the list and starts with no
// choice; the choice is read however the dialog was closed.
class TGetSemestris : public QDialog {
    Q_OBJECT
public:
    explicit TGetSemestris(QWidget* parent = nullptr);

    // Reloads the semesters and clears the choice.
    void reload();
    // The chosen semester's key, 0 when none is chosen.
    int chosenKey() const;
    // The key as the printouts take it: decimal text, "0" for none.
    QString chosenKeyText() const { return QString::number(chosenKey()); }

    QComboBox* ISSEMESTRIS = nullptr;
    QPushButton* btOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace kv::affairs
