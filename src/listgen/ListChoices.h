#pragma once

#include "listgen/MyRec.h"
#include "platform/settings/WindowSettings.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kv::listgen {

// An entry of the sort, sum or group candidates.
struct Candidate {
    MyRec rec;
    bool checked = false;
};

// The user's choice of columns and candidates. The lists follow the ticks of
// the tree: every change of a tick runs toggleField.
struct ListChoices {
    std::vector<MyRec> columns;     // chosen columns, output order
    std::vector<Candidate> sort;    // order of ticking
    std::vector<Candidate> sum;     // only type "N"
    std::vector<Candidate> group;

    void toggleColumn(const MyRec& rec);
    void toggleSort(const MyRec& rec);
    void toggleSum(const MyRec& rec);
    void toggleGroup(const MyRec& rec);
    // The four in this order.
    void toggleField(const MyRec& rec);
    // Moves the chosen column `from` to the position of `to` (the others close up).
    void moveColumn(int from, int to);
    void clear();
};

// The list settings (the page "Brīvo atskaišu iestādīšana").
struct ListSettings {
    int sumMode = 0;          // 0 "Summēt iekšējās rindas", 1 "Summēt tikai redzamās rindas"
    bool subtotals = false;
    QString head1, head2, head3, foot, decimals;
    int pageFormat = 0;       // 0 "Horizontāls", 1 "Vertikāls"
    int outputKind = 0;       // 0 none, 1 workbook, 2 CSV
    QString exportName = QStringLiteral("NameDBF");
    QString lastDefinitionFile;
};

// The settings as read from the list generator's own store (KALTEP); a
// missing or unreadable value takes its default.
ListSettings LoadListSettings(const kv::settings::WindowSettings& read);
// The settings under the keys the store keeps them by.
QVariantMap ListSettingsValues(const ListSettings& settings);

// The export name for an output kind: the suffix of the file name (not of a
// folder) becomes "xlsx" or "csv"; kind 0, an empty name or one without a
// suffix stay as they are.
QString ExportNameFor(const QString& name, int outputKind);

// The number of decimals the settings ask for: 0 when the text is not a
// whole number.
int DecimalsOf(const QString& text);

} // namespace kv::listgen
