#pragma once

#include "core/app/list_load_state.h"
#include "features/diet/data/diet_repository.h"
#include "features/patient_portal/family_member_model.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ServiceRegistry;

// What a member card shows under its name: the vital chips, in order, each with its look.
struct FamilyVitalChip {
    enum class Look { neutral, blood, diabetes, pressure, thyroid };
    QString text;
    Look look = Look::neutral;
    bool operator==(const FamilyVitalChip&) const = default;
};

// The portal's "Family Care" page: the patient's family members, added, edited and removed here
// and tracked by the diet page. Loads when first shown and after each change it makes.
class FamilyMembersPage : public QWidget {
    Q_OBJECT
public:
    FamilyMembersPage(ServiceRegistry& services, QWidget* parent);

    static std::vector<FamilyVitalChip> vitalChips(const FamilyMemberModel& member);
    // "Mother", "Mother • Female", "Mother • Female • 61 yrs"
    static QString tagText(const FamilyMemberModel& member);

    const std::vector<FamilyMemberModel>& members() const { return members_; }
    bool isLoading() const { return list_.isLoading(); }

    QCoro::Task<void> load();
    QCoro::Task<void> addOrEdit(std::optional<FamilyMemberModel> member);
    QCoro::Task<void> remove(QString id, QString fullName);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void showList();
    QWidget* memberCard(const FamilyMemberModel& member);
    void placeAddButton();

    ServiceRegistry& services_;
    DietRepository repository_;
    ListLoadState list_{true};
    std::vector<FamilyMemberModel> members_;
    bool built_ = false;
    bool started_ = false;

    QStackedWidget* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* add_ = nullptr;
};
