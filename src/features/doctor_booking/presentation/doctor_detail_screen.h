#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class ServiceRegistry;

// One online doctor's page: the profile, seven days, the chosen day's slots, and once a slot is
// chosen the complaint, the price with a voucher or CareCoins and the booking with its payment.
// Closes with true when the patient goes on to the consultations.
class DoctorDetailScreen : public QWidget {
    Q_OBJECT
public:
    DoctorDetailScreen(ServiceRegistry& services, Json doctor, QWidget* parent);

    QCoro::Task<void> loadSlots();
    QCoro::Task<void> loadWallet();
    QCoro::Task<void> book();
    void chooseDay(int offset);
    void chooseSlot(const QString& time);
    void applyCoupon(const QString& code);
    void removeCoupon();
    void setUseCoins(bool on);

    QDate selectedDate() const { return selectedDate_; }
    std::optional<QString> selectedSlot() const { return selectedSlot_; }
    bool isLoadingSlots() const { return loadingSlots_; }
    bool isBooking() const { return booking_; }
    qint64 coins() const { return coins_; }
    qint64 couponDiscount() const { return couponDiscount_; }
    std::optional<QString> couponCode() const { return couponCode_; }
    bool useCoins() const { return useCoins_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void redraw();
    void rebuildSlots();
    QCoro::Task<void> runBook();

    ServiceRegistry& services_;
    Json doctor_;
    qint64 fee_ = 0;
    QDate today_;
    QDate selectedDate_;
    std::vector<Json> slots_;
    bool loadingSlots_ = true;
    std::optional<QString> nextAvailable_;
    std::optional<QString> selectedSlot_;
    std::optional<QString> couponCode_;
    qint64 couponDiscount_ = 0;
    qint64 coins_ = 0;
    bool useCoins_ = false;
    bool booking_ = false;
    quint64 slotSeq_ = 0;

    QObject* arrowKeys_ = nullptr;   // the filter that moves the focus along the tiles and chips
    QButtonGroup* days_ = nullptr;
    QLabel* nextPill_ = nullptr;
    QStackedWidget* slotArea_ = nullptr;
    QLabel* slotFailureText_ = nullptr;
    QString slotError_;  // why the chosen day's slots could not be read; empty after a good load
    QWidget* slotChips_ = nullptr;
    QGridLayout* slotGrid_ = nullptr;
    QLabel* allBooked_ = nullptr;
    QButtonGroup* slotGroup_ = nullptr;
    QWidget* bookingPart_ = nullptr;
    QPlainTextEdit* complaint_ = nullptr;
    QLineEdit* couponField_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QWidget* appliedRow_ = nullptr;
    QLabel* appliedLabel_ = nullptr;
    QWidget* coinsBox_ = nullptr;
    QLabel* coinsTitle_ = nullptr;
    QLabel* coinsSave_ = nullptr;
    QCheckBox* coinsSwitch_ = nullptr;
    QLabel* feeValue_ = nullptr;
    QLabel* coinLine_ = nullptr;
    QLabel* voucherLine_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* earnNote_ = nullptr;
    QPushButton* bookButton_ = nullptr;
};
