#pragma once

#include "elearning/Grants.h"

#include <QWidget>
#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TPiekluveTestiemMaterialiem;
}
namespace kv::core {
class PickCombo;
}
namespace kv::ui {
class DateField;
class KeyedGrid;
} // namespace kv::ui

namespace kv::elearning {

// "Piekļuve testiem/materiāliem": grants users minutes of a test or a
// material for a span of days, and withdraws grants.
class TPiekluveTestiemMaterialiem : public QWidget {
    Q_OBJECT
public:
    explicit TPiekluveTestiemMaterialiem(QWidget* owner = nullptr);
    ~TPiekluveTestiemMaterialiem() override;

    void OpenGroupUsers();
    void OpenUserGrants();
    void chooseTest(int key);
    void chooseMaterial(int key);
    bool btAddClick();
    void btDzestClick();

    kv::ui::KeyedGrid* groups() const { return grdGrupas; }
    kv::ui::KeyedGrid* users() const { return grdUsers; }
    kv::ui::KeyedGrid* grants() const { return grdTesti; }
    kv::ui::DateField* from() const { return DatNo; }
    kv::ui::DateField* to() const { return DatLidz; }
    QLineEdit* minutes() const { return shLaiks; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TPiekluveTestiemMaterialiem> ui;
    kv::ui::KeyedGrid* grdGrupas;
    kv::ui::KeyedGrid* grdUsers;
    kv::ui::KeyedGrid* grdTesti;
    kv::core::PickCombo* cmbTests;
    kv::core::PickCombo* cmbMaterials;
    kv::ui::DateField* DatNo;
    kv::ui::DateField* DatLidz;
    QLineEdit* shLaiks;
    QPushButton* btAdd;
    QPushButton* btDzest;
};

} // namespace kv::elearning
