#pragma once

// "Finansu atskaites": the summary balance, the sums by student, group and
// programme, the debt report file and the tax payments file over the
// students picked in the student list.

#include "platform/settings/Settings.h"
#include "platform/settings/WindowSettings.h"

#include <QDialog>
#include <memory>

class QButtonGroup;

namespace kv::ui {
class DateField;
}

namespace kv::finance {

// "Sar.-Studentu bilance (summārā) u.c. finansu atsk."
inline constexpr char kFinanceReportsRight[] = "33";

class TPrKlBilanceSum;
class TPrSummas;

class TFinAtsk : public QDialog {
    Q_OBJECT
public:
    explicit TFinAtsk(QWidget* parent = nullptr);
    ~TFinAtsk() override;

    QList<int> Students; // empty: all
    QString ProgrammeText, CourseText, GroupText;
    int StatusIndex = 3;

    kv::ui::DateField* Sem_1_DatNo;
    kv::ui::DateField* Sem_1_DatLidz;
    kv::ui::DateField* Sem_2_DatNo;
    kv::ui::DateField* Sem_2_DatLidz;
    QButtonGroup* rgAtskVeids;
    QButtonGroup* rdTips;

    void btAtskaiteClick();
    // Where the files of the last two kinds go.
    static kv::settings::Checked<QString> debtFilePath();
    static kv::settings::Checked<QString> taxFilePath();

protected:
    void showEvent(QShowEvent* e) override;

private:
    kv::ui::DateField* dateEdit(const QString& name, const QDate& fallback);
    QVariantMap datesValues() const;
    void saveDates();
    bool writeFile(const QString& path, const QByteArray& bytes);
    // Tells why `fileName` is not written when its folder is refused (true then).
    bool outputRefused(const kv::settings::Checked<QString>& path, const char* fileName);
    // One report of the kind chosen; a database failure passes on.
    void runReport(int report, int kind);

    kv::settings::WindowSettings m_settings;
    std::unique_ptr<TPrKlBilanceSum> m_balance;
    std::unique_ptr<TPrSummas> m_sums[3];
};

} // namespace kv::finance
