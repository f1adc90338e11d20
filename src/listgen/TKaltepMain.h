#pragma once

#include "listgen/FieldDictionary.h"
#include "listgen/FilterGrid.h"
#include "listgen/ListChoices.h"
#include "listgen/SqlGeneration.h"
#include "platform/settings/WrittenAtEnd.h"

#include <QWidget>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TKaltepMain;
}
namespace kv::db {
class Connection;
}

namespace kv::listgen {

class TSQLBrow;
class ListPrintout;

// The list generator's own two connections, shared by all its windows: the
// main database (read only) and the dictionary database.
struct KaltepDati {
    static KaltepDati& instance();
    kv::db::Connection& KaltepMainDati();
    kv::db::Connection& DBF_D();
    // Opens both (again) on the given names. Throws kv::db::DbError, or the
    // refusal of a file or folder of the program's own
    // (kv::settings::FileRefused, FolderRefused).
    void connect(const QString& mainDb, const QString& dictDb);
    // Closes the main connection; the next connect() opens it anew.
    void closeMain();
    void close();
};

// "Brīvās formas atskaites - <title>": one window per start dictionary.
class TKaltepMain : public QWidget {
public:
    TKaltepMain(QWidget* owner, const QString& dictTable, const QString& mainDbName, const QString& dictDbName,
                const QString& title);
    ~TKaltepMain() override;

    const QString DictTable;
    const QString MainDbName;
    const QString DictDbName;

    // Loads the dictionary when the tree is still empty. False when the
    // databases could not be opened (the user was told why).
    bool ensureLoaded();
    // Ticks or unticks a field of the tree as the user's click does.
    void toggleNode(const QString& fieldName);
    void MakeAtskaite();
    void btSaveClick();
    void LoadFromSQL();
    void rdOutputFileClick(int kind);

    // Tests look at and set these through the controls, as a user does.
    const ListChoices& choices() const { return m_choices; }
    FilterGrid& filter() { return m_filter; }
    const FieldDictionary& dictionary() const { return m_dict; }
    ListSettings settings() const;
    void applySettings(const ListSettings& s);
    void refreshFilterGrid();
    // The confirmation step of a run (the browse window); tests stand in for the user.
    std::function<bool(TSQLBrow&)> browse;
    // Shows the printout (the preview); tests look at its pages instead.
    std::function<void(ListPrintout&)> showPrintout;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void refreshLists();
    void refreshTreeTicks();
    void onListMoved();
    void filterCellSelected(int row, int column);
    bool runOutput(const GeneratedList& g);
    // What the window writes of its settings as it ends with the program.
    void writeSettings();

    std::unique_ptr<Ui::TKaltepMain> ui;
    kv::settings::WindowSettings m_settings{kv::settings::kaltep};
    FieldDictionary m_dict;
    ListChoices m_choices;
    FilterGrid m_filter;
    QString m_lastFile;
    bool m_updating = false;

    QTreeWidget* trLauki = nullptr;
    QListWidget* lstAtlasesEkrans = nullptr;
    QListWidget* chklstKartotPec = nullptr;
    QListWidget* chklstSumet = nullptr;
    QListWidget* chklstGrupet = nullptr;
    QTabWidget* IzvelesLappuses = nullptr;
    QTableWidget* FiltraTikls = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QButtonGroup* SummesanaFlag = nullptr;
    QCheckBox* SummesanaStarpsumma = nullptr;
    QLineEdit* Virsraksts1 = nullptr;
    QLineEdit* Virsraksts2 = nullptr;
    QLineEdit* Virsraksts3 = nullptr;
    QLineEdit* Paraksts1 = nullptr;
    QLineEdit* NameDBF = nullptr;
    QLineEdit* shDecimalSk = nullptr;
    QButtonGroup* shLapasFormats = nullptr;
    QButtonGroup* rdOutputFile = nullptr;
    // written too when the program ends without ending its windows
    kv::settings::WrittenAtEnd m_settingsAtEnd{[this] { writeSettings(); }};
};

} // namespace kv::listgen
