#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;

namespace kv::elearning {

// "Jautājumu skaits": the number of questions of an automatic composition.
// Made once and kept, so the box holds the last number typed ("10" at first).
class TJautajumuSkaits : public QDialog {
    Q_OBJECT
public:
    explicit TJautajumuSkaits(QWidget* owner);
    // Shows the dialog modally; its text when closed with OK, nothing when
    // cancelled (Escape, the window's close).
    std::optional<QString> ask();
    QLineEdit* count() const { return edSkaits; }

private:
    QLineEdit* edSkaits;
};

} // namespace kv::elearning
