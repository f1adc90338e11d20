#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace kv::teaching {

// "Patstāvīgo darbu imports no  e-mail": the place for importing students'
// independent work received by e-mail. Importing from e-mail is not
// available in this system, and the window says so; it reads no mail and
// stores nothing.
class TPatstavDarbiImports : public QDialog {
    Q_OBJECT
public:
    explicit TPatstavDarbiImports(QWidget* parent = nullptr);

    QTableWidget* grdMaili = nullptr;
    QListWidget* lstStatuss = nullptr;
    QLabel* lblNotice = nullptr;
    QPushButton* btImports = nullptr;
    QPushButton* btSave = nullptr;
    QPushButton* btClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// What the window says about importing from e-mail.
QString EmailImportUnavailableText();

} // namespace kv::teaching
