#pragma once

#include "core/admin/AdminWindow.h"

class QButtonGroup;

namespace kv::documents {

// The template choice window "Diploma / līguma formas labošana": staff pick
// a diploma supplement or study contract template, see the markers such
// templates may hold, and open the template with the desktop's handler to
// edit it. Guarded by right "20".
class TDiplLigumuTeksti : public kv::core::AdminWindow {
    Q_OBJECT
public:
    explicit TDiplLigumuTeksti(QWidget* owner);

    // The full name of the chosen template in the template folder.
    QString TemplateFile() const;
    int Choice() const;
    void SetChoice(int choice);

    // "Atvērt MsWord": opens the chosen template; a missing one is named.
    void btIelasitClick();
    void btCloseClick();

    static const QStringList& TemplateNames();
    static const QStringList& MarkerList();

private:
    QButtonGroup* DokumentaVeids;
};

// The window's factory, for the window registry.
QWidget* CreateTemplateChoiceWindow(QWidget* owner);

} // namespace kv::documents
