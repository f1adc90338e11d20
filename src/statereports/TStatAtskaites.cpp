/*
 * Builds the statistics window from a table of buttons and runs the page behind each one. The
 * object name ties everything together: it is the button's name, the key of its entry in m_pages
 * and the key under which the page's factory is looked up. A press finds the entry by that name,
 * makes the page if there is none yet, sets the study mode and, by the entry's flags, the year and
 * the part, and then previews. The fields must be set before the preview is called.
 */
#include "statereports/TStatAtskaites.h"

#include "platform/clock/Clock.h"
#include "platform/report/Preview.h"
#include "statereports/StatPages.h"
#include "statereports/StateReportRights.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::statereports {

namespace {

// One row of the button table. Rows of the same column stand in the window from top to bottom in
// the order of the table.
struct ButtonDef {
    const char* name;
    const char* caption;
    int column; // 0 left, 1 right
    bool takesYear;
    bool twoParts;
};

// The captions hold Latvian letters and are read as UTF-8, the names as Latin-1. A renamed button
// loses its page unless StatPageFactories() uses the new name too.
const ButtonDef kButtons[] = {
    {"spTitullapa", "Titullapa", 0, false, false},
    {"spStudSad_1", "1. Studentu sadalījums pa  studiju programmām - 1", 0, false, false},
    {"spStudSad_2", "1. Studentu sadalījums pa  studiju programmām - 2", 0, false, false},
    {"spUznRez_1", "2. Uzņemšanas rezultāti - 1", 0, true, false},
    {"spUznRez_2", "2. Uzņemšanas rezultāti - 2", 0, true, false},
    {"spGradsKvalifikacija", "3. Grādu vai kvalifikāciju ieguvušie", 0, true, false},
    {"spUznemtiePecGadiem", "4. Uzņemto sadalījums pēc vecuma", 0, true, true},
    {"spStudentiPaGadiem", "5. Studējošo sadalījums pēc vecuma", 0, true, true},
    {"spAbsolventiPaGadiem", "6. Grādu vai kvalifikāciju ieguvušo sadalījums pēc vecumiem - 1", 1, true, true},
    {"SpeedButton1", "6. Grādu vai kvalifikāciju ieguvušo sadalījums pēc vecumiem - 2", 1, true, true},
    {"spAugstskPersonals", "7. Augstskolas personals", 1, false, false},
    {"spTelpuPlatiba", "8. Telpu platība", 1, false, false},
    {"spFinansejumsBudzets", "9. Iestādes ieņēmumi un 10. Budžeta izdevumi", 1, false, false},
    {"spDatori", "11. Dienesta viesnīcas, 12. pamatvalodas", 1, false, false},
    {"sp14", "13. Uzņemto sadalījums pēc dzīvesvietas", 1, true, false},
    {"spIzzinas", "14. Studējošie mobilie studenti. 15.Kvalifik.ieguvušie mobilie studenti", 1, false, false},
};

} // namespace

TStatAtskaites::TStatAtskaites(QWidget* owner) : AdminWindow(QString::fromLatin1(rights::Statistics), owner)
{
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Statistikas atskaites"));
    setObjectName(QStringLiteral("TStatAtskaites"));
    auto* top = new QVBoxLayout(this);
    auto* mode = new QGroupBox(QStringLiteral("Studiju veids"), this);
    auto* modeLayout = new QHBoxLayout(mode);
    rbPilna = new QRadioButton(QStringLiteral("Pilna laika studijas"), mode);
    rbNepilna = new QRadioButton(QStringLiteral("Nepilna laika studijas"), mode);
    rbPilna->setChecked(true);
    modeLayout->addWidget(rbPilna);
    modeLayout->addWidget(rbNepilna);
    top->addWidget(mode);

    const QMap<QString, std::function<std::unique_ptr<StatPage>()>> makers = StatPageFactories();
    auto* grid = new QGridLayout;
    // The next free grid row of each column. Both columns get eight buttons, rows 0 to 7, so
    // btClose lands in row 8 on the right.
    int rows[2] = {0, 0};
    for (const ButtonDef& b : kButtons) {
        const QString name = QString::fromLatin1(b.name);
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(QString::fromUtf8(b.caption));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(b.column == 0 ? 33 : 30);
        grid->addWidget(button, rows[b.column]++, b.column);
        Entry e;
        // A name without a factory gives an empty function: the button is then disabled and page()
        // returns nullptr.
        e.make = makers.value(name);
        e.takesYear = b.takesYear;
        e.twoParts = b.twoParts;
        e.button = button;
        button->setEnabled(static_cast<bool>(e.make));
        // Moved, since an entry holds a unique_ptr and can't be copied. The test of e.make must
        // come before this, as the move takes the function away.
        m_pages.emplace(name, std::move(e));
        // The name is captured by value; the loop's variable is gone when the button is clicked.
        connect(button, &QToolButton::clicked, this, [this, name] { press(name); });
    }
    top->addLayout(grid);
    btClose = new QPushButton(QStringLiteral("Aizvērt"), this);
    grid->addWidget(btClose, rows[1], 1, Qt::AlignRight);
    connect(btClose, &QPushButton::clicked, this, &QWidget::hide);
    resize(631, 356);
}

// Stands here because StatPage is only declared in the header.
TStatAtskaites::~TStatAtskaites() = default;

int TStatAtskaites::studyMode() const
{
    return rbNepilna->isChecked() ? 1 : 0;
}

QAbstractButton* TStatAtskaites::button(const QString& name) const
{
    const auto it = m_pages.find(name);
    return it == m_pages.end() ? nullptr : it->second.button;
}

StatPage* TStatAtskaites::page(const QString& name)
{
    auto it = m_pages.find(name);
    if (it == m_pages.end() || !it->second.make)
        return nullptr;
    // The page is made once and kept, so a later press meets the same report object and can find
    // its open preview.
    if (!it->second.page)
        it->second.page = it->second.make();
    return it->second.page.get();
}

void TStatAtskaites::press(const QString& name)
{
    StatPage* p = page(name);
    if (!p)
        return;
    // page() found this name, so at() can't throw.
    const Entry& e = m_pages.at(name);
    // the fields of a page whose preview is open stay as they were: the
    // press only raises that preview
    if (kv::report::openPreview(p->report())) {
        p->Preview();
        return;
    }
    // Read on each press: a page kept from an earlier press takes the study mode chosen now.
    p->StudLaiks = studyMode();
    if (e.takesYear)
        p->Gads = kv::clock::today().year();
    // Every page starts with part 1. A two-part page is then previewed again as part 2 from the
    // same object; if the first call found a preview already open, the fields are left alone and
    // part 2 is not asked for.
    p->Dala = 1;
    const kv::report::PreviewResult first = p->Preview();
    if (e.twoParts && first != kv::report::PreviewResult::AlreadyOpen) {
        p->Dala = 2;
        p->Preview();
    }
}

} // namespace kv::statereports
