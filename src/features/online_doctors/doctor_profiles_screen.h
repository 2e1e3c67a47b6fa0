#pragma once

#include "core/app/list_load_state.h"
#include "core/json/json_util.h"
#include "core/widgets/json_row_model.h"
#include "features/online_doctors/data/online_doctors_repository.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class RemoteImageLoader;
class ServiceRegistry;

// The clinic's online doctor profiles, one card a row, in the server's order.
class DoctorProfileModel : public JsonRowModel {
    Q_OBJECT
public:
    using JsonRowModel::JsonRowModel;
    QVariant data(const QModelIndex& index, int role) const override;
    // Photos fetched so far, by address.
    void setPhoto(const QString& address, const QImage& image);
    QImage photo(const QString& address) const { return photos_.value(address); }

private:
    QHash<QString, QImage> photos_;
};

// Paints a profile card and hit-tests its edit button and its photo badge.
class DoctorProfileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Target { None, Edit, Photo };
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect targetRect(const QRect& itemRect, Target target) const;

Q_SIGNALS:
    void triggered(int row, DoctorProfileDelegate::Target target);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// The clinic owner's editor of the clinic's online doctor profiles: the cards, a photo from a
// card and the profile form for a new or an existing profile.
class DoctorProfilesScreen : public QWidget {
    Q_OBJECT
public:
    DoctorProfilesScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    ~DoctorProfilesScreen() override;

    const QString& clinicId() const { return clinicId_; }
    bool isLoading() const { return state_.isLoading(); }
    const std::vector<Json>& profiles() const { return model_->rows(); }
    const std::vector<Json>& staffDoctors() const { return staff_; }
    QListView* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    // One form at a time: a second press while it is open does nothing.
    bool isFormOpen() const { return formOpen_; }

    QCoro::Task<void> load();
    QCoro::Task<void> uploadPhoto(Json profile);
    // Opens the form for a new profile (none) or for `existing`; completes when it closes.
    QCoro::Task<void> showForm(std::optional<Json> existing = std::nullopt);

    static constexpr const char* kNoStaffText = "Add a doctor in the Staff section first, then create their profile here.";

private:
    void sync();
    void fetchPhotos();

    ServiceRegistry& services_;
    OnlineDoctorsRepository repository_;
    RemoteImageLoader& images_;
    QString clinicId_;
    ListLoadState state_{true};
    std::vector<Json> staff_;
    DoctorProfileModel* model_ = nullptr;
    DoctorProfileDelegate* delegate_ = nullptr;
    QListView* list_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* progressPage_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QWidget* failurePage_ = nullptr;
    QLabel* failureText_ = nullptr;
    QPushButton* add_ = nullptr;
    bool formOpen_ = false;
};
