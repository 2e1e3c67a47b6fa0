/*
 * Shows one doctor with seven days of slots, prices the consultation and carries a booking through
 * to payment and confirmation. The constructor builds the widgets once and then starts the slot
 * and wallet loads. From then on, handlers and replies change the state fields and call redraw,
 * which copies that state into the widgets. Choosing a day reloads the slots, choosing a slot
 * reveals the booking part, and book guards runBook so that one booking runs at a time. The loads
 * and bookings are coroutines that can outlast the screen, so each checks a QPointer after waiting
 * before it touches a member.
 */
#include "features/doctor_booking/presentation/doctor_detail_screen.h"

#include "core/api/api_errors.h"
#include "core/api/reply_checks.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/images/remote_image_loader.h"
#include "core/navigation/navigator.h"
#include "core/payments/payment_session.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/secure_checkout_dialog.h"
#include "core/widgets/visibility.h"
#include "features/doctor_booking/data/doctor_booking_repository.h"
#include "features/doctor_booking/data/doctor_booking_rules.h"
#include "features/doctor_booking/data/doctor_directory_rules.h"
#include "features/patient_portal/data/coin_wallet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Fixed English names, so the tiles read the same in every locale. Both arrays start at 0 while
// QDate counts weekdays (Monday is 1) and months from 1, hence the "- 1" where they are read.
const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Plain text format shows markup in a doctor's data as typed characters, where QLabel would
// otherwise guess and might render it. Wrapping is on by default here; labels that must stay on
// one line turn it off afterwards.
QLabel* plain(const QString& text, QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

// The arrow keys move the focus along a row of buttons (day tiles, slot chips), as Tab does.
// Moves the focus between the buttons of one group (the day tiles, the slot chips) with the
// arrow keys, and chooses the focused one with Return or Space. The neighbour is found in the
// group itself rather than the focus chain, so the keys never wander off into other controls.
class ArrowKeys : public QObject {
public:
    using QObject::QObject;
    // Returning true consumes the key and false leaves it to the button's own handling. Only key
    // presses are looked at.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->group()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Combinations with Ctrl, Alt or Meta pass through, so shortcuts keep working while a tile
        // or chip has the focus.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down:
            move(button, +1);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
            move(button, -1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // The key is consumed even if the button is disabled. Otherwise Return could travel up
            // to the screen's keyPressEvent and press the book button instead of choosing the
            // focused tile.
            if (button->isEnabled()) button->click();
            return true;
        default:
            return false;
        }
    }

private:
    static void move(QAbstractButton* from, int step) {
        const QList<QAbstractButton*> buttons = from->group()->buttons();
        const qsizetype at = buttons.indexOf(from);
        // Walks the group in the order its buttons were added, passing over disabled and hidden
        // ones, and stops at either end without wrapping. With chips 0 to 4 and chip 2 booked,
        // Right on chip 1 tries 2, skips it and lands on 3.
        for (qsizetype i = at + step; i >= 0 && i < buttons.size(); i += step) {
            QAbstractButton* next = buttons.at(i);
            if (next->isEnabled() && next->isVisibleTo(next->window())) {
                // The Tab reasons make the style draw the focus frame as it does for real Tab
                // presses.
                next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return;
            }
        }
    }
};

}  // namespace

// The order matters: build reads fee_, today_ and selectedDate_, so these are set first, and the
// loads come last because loadSlots redraws before its first wait and needs the widgets to exist.
DoctorDetailScreen::DoctorDetailScreen(ServiceRegistry& services, Json doctor, QWidget* parent)
    : QWidget(parent), services_(services), doctor_(std::move(doctor)) {
    setObjectName(QStringLiteral("doctorDetail"));
    // The chosen day and slot are filled; a taken slot is grey.
    const QString primary = AppTheme::current().colors.primary.name();
    setStyleSheet(QStringLiteral("QPushButton[variant=\"outlined\"]:checked { background: %1; color: white; border-color: %1;"
                                 " font-weight: bold; }"
                                 "QPushButton[booked=\"true\"] { background: #eeeeee; color: #9e9e9e; }")
                      .arg(primary));
    fee_ = DoctorBookingRules::feeOf(doctor_);
    // Read once, so the tiles and every day offset keep counting from the same date even if
    // midnight passes while the screen is open.
    today_ = services_.get<Clock>().todayIst();
    selectedDate_ = today_;
    build();
    fireAndForget(loadSlots());
    fireAndForget(loadWallet());
}

// Creates each widget once and wires its signals; texts and visibility that depend on state are
// left to redraw. The closing redraw reads nearly all the widget members, so new ones that it uses
// must be created before that call.
void DoctorDetailScreen::build() {
    const AppThemeData& theme = AppTheme::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const QString name = DoctorBookingRules::displayName(doctor_);
    auto* bar = new AppBar(name, this);
    bar->addBackButton();
    outer->addWidget(bar);
    ScrollColumn column = scrollColumn(this, 700, QMargins(16, 16, 16, 24));
    outer->addWidget(column.scroll, 1);
    QWidget* c = column.column;
    QVBoxLayout* layout = column.layout;
    layout->setSpacing(12);

    // Profile card.
    auto* profile = new QFrame(c);
    profile->setProperty("card", true);
    auto* profileRow = new QHBoxLayout(profile);
    profileRow->setContentsMargins(16, 16, 16, 16);
    const QString initial = json::str(doctor_, "name").trimmed().left(1).toUpper();
    // The painting function can run long after build has returned, so it captures copies of the
    // initial and the theme rather than references to locals. A doctor with a blank name gets the
    // letter "D".
    auto* photo = new RemoteImageView(
        services_.get<RemoteImageLoader>(),
        [initial, theme](QPainter& p, const QRect& r) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(theme.colors.primaryContainer);
            p.drawEllipse(r);
            QFont f = p.font();
            f.setPixelSize(32);
            f.setBold(true);
            p.setFont(f);
            p.setPen(theme.colors.primary);
            p.drawText(r, Qt::AlignCenter, initial.isEmpty() ? QStringLiteral("D") : initial);
        },
        profile);
    photo->setFixedSize(80, 80);
    // Half of the 80 pixel side, which makes the square photo a circle.
    photo->setCornerRadius(40);
    const QString photoUrl = json::str(doctor_, "photo_url");
    // An empty or relative address is never set as a source, so no load is asked for it.
    if (photoUrl.startsWith(QLatin1String("http"))) photo->setSource(photoUrl);
    profileRow->addWidget(photo, 0, Qt::AlignTop);
    auto* info = new QVBoxLayout;
    auto* nameLabel = plain(name, profile, QStringLiteral("doctorName"));
    QFont nameFont = nameLabel->font();
    nameFont.setPixelSize(22);
    nameFont.setBold(true);
    nameLabel->setFont(nameFont);
    info->addWidget(nameLabel);
    const QString qualification = json::str(doctor_, "qualification");
    if (!qualification.isEmpty()) info->addWidget(plain(qualification, profile));
    QString specs = DoctorDirectoryRules::field(doctor_, "specializations");
    // Some records may carry the singular key instead; field turns either a string or a list into
    // one line of text.
    if (specs.isEmpty()) specs = DoctorDirectoryRules::field(doctor_, "specialization");
    if (!specs.isEmpty()) info->addWidget(plain(specs, profile));
    QString stream = json::has(doctor_, "stream") ? json::str(doctor_, "stream") : json::str(doctor_, "medical_system");
    // Only the first letter changes: "ayurveda" becomes "Ayurveda". With no stream at all the
    // badge says "Doctor".
    stream = stream.isEmpty() ? QStringLiteral("Doctor") : stream.left(1).toUpper() + stream.mid(1);
    // The badges wrap to a second line rather than cutting one short.
    auto* badgeRow = new QWidget(profile);
    auto* badges = new FlowLayout(badgeRow, 6, 6);
    badges->setContentsMargins(0, 0, 0, 0);
    const std::pair<QStringView, QString> badgeTexts[] = {
        {u"medical_services", stream},
        {u"work", QStringLiteral("%1 yrs experience").arg(json::integer(doctor_, "experience_years"))},
        {u"language", DoctorDirectoryRules::field(doctor_, "languages")},
        {u"currency_rupee", QStringLiteral("₹%1 per session").arg(fee_)},
    };
    for (const auto& [icon, text] : badgeTexts) {
        auto* badge = new QFrame(badgeRow);
        badge->setObjectName(QStringLiteral("doctorBadge"));
        badge->setStyleSheet(QStringLiteral("QFrame#doctorBadge { background: rgba(0,105,92,0.10); border-radius: 8px; }"));
        auto* row = new QHBoxLayout(badge);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        row->addWidget(MaterialIcons::label(icon, QColor(0xFF00695C), 14, badge));
        auto* label = plain(text, badge);
        label->setWordWrap(false);
        // A long list of languages is cut with an ellipsis; the whole list is its tooltip.
        constexpr int kBadgeTextWidth = 320;
        // Measured with the label's own font, and the label does not wrap, so the badge's text
        // stays within the width on one line.
        const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, kBadgeTextWidth);
        if (shown != text) {
            label->setText(shown);
            label->setToolTip(text);
            // Screen readers would otherwise read out the shortened text.
            label->setAccessibleName(text);
        }
        row->addWidget(label);
        badges->addWidget(badge);
    }
    info->addWidget(badgeRow);
    const bool online = json::isTrue(doctor_, "online_enabled");
    auto* status = plain(online ? QStringLiteral("● Currently Online") : QStringLiteral("● Currently Offline"), profile,
                         QStringLiteral("onlineStatus"));
    status->setStyleSheet(online ? QStringLiteral("color: #2e7d32;") : QStringLiteral("color: #757575;"));
    info->addWidget(status);
    profileRow->addLayout(info, 1);
    layout->addWidget(profile);

    // Seven days.
    auto* dateHeading = plain(QStringLiteral("Select Date"), c);
    AppTheme::applyTextStyle(dateHeading, theme.text.titleMedium);
    layout->addWidget(dateHeading);
    auto* dayRow = new QHBoxLayout;
    days_ = new QButtonGroup(this);
    days_->setExclusive(true);
    // One filter object serves the day tiles and the slot chips alike, since it finds the
    // neighbours through the group of the button that got the key. It must exist before the first
    // tile installs it.
    arrowKeys_ = new ArrowKeys(this);
    for (int offset = 0; offset < 7; ++offset) {
        const QDate day = today_.addDays(offset);
        auto* tile = new QPushButton(QStringLiteral("%1\n%2\n%3")
                                         .arg(QLatin1String(kWeekdays[day.dayOfWeek() - 1]))
                                         .arg(day.day())
                                         .arg(QLatin1String(kMonths[day.month() - 1])),
                                     c);
        tile->setObjectName(QStringLiteral("day%1").arg(offset));
        tile->setAccessibleName(day.toString(QStringLiteral("dddd d MMMM")));
        tile->setCheckable(true);
        tile->setChecked(offset == 0);
        tile->setMinimumSize(72, 76);
        tile->setProperty("variant", "outlined");
        tile->installEventFilter(arrowKeys_);
        // The group id is the day's offset from today_. The click signal hands it to chooseDay,
        // and redraw uses it to find the tile of the selected date, so id 3 stands for today_ plus
        // three days in both directions.
        days_->addButton(tile, offset);
        dayRow->addWidget(tile);
    }
    dayRow->addStretch(1);
    layout->addLayout(dayRow);
    // idClicked reports clicks and not setChecked, so redraw can check a tile without starting
    // another load.
    connect(days_, &QButtonGroup::idClicked, this, &DoctorDetailScreen::chooseDay);

    // Slots.
    auto* slotHeading = plain(QStringLiteral("Available Slots"), c);
    AppTheme::applyTextStyle(slotHeading, theme.text.titleMedium);
    layout->addWidget(slotHeading);
    nextPill_ = plain(QString(), c, QStringLiteral("nextAvailable"));
    layout->addWidget(nextPill_);
    layout->addWidget(plain(QStringLiteral("30-minute consultation slots • booked slots stay visible and greyed out"), c));
    // redraw picks the page by number, so the order of the addWidget calls is fixed: 0 loading, 1
    // the chips, 2 no slots, 3 the failure page.
    slotArea_ = new QStackedWidget(c);
    auto* loadingPage = new QProgressBar(slotArea_);
    // An empty range turns the bar into a busy indicator without a percentage.
    loadingPage->setRange(0, 0);
    loadingPage->setTextVisible(false);
    loadingPage->setMaximumHeight(4);
    slotArea_->addWidget(loadingPage);
    slotChips_ = new QWidget(slotArea_);
    auto* chipsLayout = new QVBoxLayout(slotChips_);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    allBooked_ = plain(QStringLiteral("All published slots are booked."), slotChips_, QStringLiteral("allBooked"));
    chipsLayout->addWidget(allBooked_);
    slotGrid_ = new QGridLayout;
    chipsLayout->addLayout(slotGrid_);
    slotArea_->addWidget(slotChips_);
    auto* noSlots = plain(QStringLiteral("No slots published for this date. Try another day."), slotArea_,
                          QStringLiteral("noSlots"));
    noSlots->setStyleSheet(QStringLiteral("background: #fff3e0; color: #e65100; border-radius: 10px; padding: 12px;"));
    slotArea_->addWidget(noSlots);
    const FailurePage slotFailure = failurePage(slotArea_, QStringLiteral("slotsFailed"),
                                                {QStringLiteral("The slots of this day could not be loaded."), {}, {}, {}});
    slotFailureText_ = slotFailure.text;
    // Retry loads whichever day is selected at that moment, with a new sequence number.
    connect(slotFailure.retry, &QPushButton::clicked, this, [this] { fireAndForget(loadSlots()); });
    slotArea_->addWidget(slotFailure.page);
    layout->addWidget(slotArea_);
    slotGroup_ = new QButtonGroup(this);
    // An exclusive group would not let the patient uncheck the chosen chip by pressing it again.
    // That at most one time is chosen is kept by selectedSlot_ instead, and redraw checks the
    // chips from it.
    slotGroup_->setExclusive(false);

    // Complaint, price and booking: shown while a slot is chosen.
    bookingPart_ = new QWidget(c);
    auto* bp = new QVBoxLayout(bookingPart_);
    bp->setContentsMargins(0, 0, 0, 0);
    auto* complaintLabel = plain(QStringLiteral("Describe your concern (optional)"), bookingPart_);
    complaint_ = new QPlainTextEdit(bookingPart_);
    complaint_->setObjectName(QStringLiteral("complaint"));
    // Tab leaves the field rather than typing a tab character, so keyboard users can reach the
    // price and the button.
    complaint_->setTabChangesFocus(true);
    // Room for about three lines of the current font, plus 16 pixels for the frame and margins.
    complaint_->setFixedHeight(complaint_->fontMetrics().lineSpacing() * 3 + 16);
    complaint_->setAccessibleName(complaintLabel->text());
    complaintLabel->setBuddy(complaint_);
    bp->addWidget(complaintLabel);
    bp->addWidget(complaint_);

    auto* priceCard = new QFrame(bookingPart_);
    priceCard->setProperty("card", true);
    auto* pc = new QVBoxLayout(priceCard);
    pc->setContentsMargins(16, 14, 16, 14);
    // Puts a caption on the left and a value on the right of one line of the price card. The
    // lambda captures locals by reference, so it can be used only inside build.
    auto row = [&](const QString& left, QLabel* right) {
        auto* line = new QHBoxLayout;
        line->addWidget(plain(left, priceCard));
        line->addStretch(1);
        right->setWordWrap(false);
        line->addWidget(right);
        pc->addLayout(line);
    };
    feeValue_ = plain(QStringLiteral("₹%1").arg(fee_), priceCard, QStringLiteral("feeValue"));
    row(QStringLiteral("Consultation Fee:"), feeValue_);
    auto* delivery = plain(QStringLiteral("₹0 (FREE)"), priceCard);
    delivery->setStyleSheet(QStringLiteral("color: #2e7d32;"));
    row(QStringLiteral("Delivery / Booking Fee:"), delivery);

    auto* voucherHead = new QHBoxLayout;
    voucherHead->setSpacing(6);
    voucherHead->addWidget(MaterialIcons::label(u"local_offer", QColor(0xFF00695C), 18, priceCard));
    voucherHead->addWidget(plain(QStringLiteral("Have a Voucher / Promo Code?"), priceCard), 1);
    pc->addLayout(voucherHead);
    auto* couponRow = new QHBoxLayout;
    couponField_ = new QLineEdit(priceCard);
    couponField_->setObjectName(QStringLiteral("couponField"));
    couponField_->setPlaceholderText(QStringLiteral("Enter Coupon (e.g. VXCZNYX25)"));
    couponField_->setAccessibleName(QStringLiteral("Voucher code"));
    // textEdited fires for the user's typing and not for setText, so rewriting the text here does
    // not call this handler again. setText moves the cursor to the end, so its position is saved
    // first and put back; without that, typing in the middle of a code would jump.
    connect(couponField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = couponField_->cursorPosition();
        couponField_->setText(text.toUpper());
        couponField_->setCursorPosition(cursor);
    });
    applyButton_ = new QPushButton(QStringLiteral("Apply"), priceCard);
    applyButton_->setObjectName(QStringLiteral("applyCoupon"));
    connect(applyButton_, &QPushButton::clicked, this, [this] { applyCoupon(couponField_->text()); });
    // Return goes through the button's click, so both ways of applying a code share one path.
    connect(couponField_, &QLineEdit::returnPressed, applyButton_, &QPushButton::click);
    couponRow->addWidget(couponField_, 1);
    couponRow->addWidget(applyButton_);
    pc->addLayout(couponRow);
    auto* tags = new QHBoxLayout;
    for (const QString& code : {QStringLiteral("VXCZNYX25"), QStringLiteral("OTGROW63"), QStringLiteral("CARE10")}) {
        auto* tag = new QPushButton(code, priceCard);
        tag->setObjectName(QStringLiteral("tag_") + code);
        tag->setProperty("variant", "text");
        // The code is captured by value because the loop's list is gone by the time the tag is
        // pressed. Setting the field first shows the patient which code was applied.
        connect(tag, &QPushButton::clicked, this, [this, code] {
            couponField_->setText(code);
            applyCoupon(code);
        });
        tags->addWidget(tag);
    }
    tags->addStretch(1);
    pc->addLayout(tags);
    appliedRow_ = new QWidget(priceCard);
    auto* appliedLayout = new QHBoxLayout(appliedRow_);
    appliedLayout->setContentsMargins(0, 0, 0, 0);
    appliedLabel_ = plain(QString(), appliedRow_, QStringLiteral("appliedCoupon"));
    appliedLabel_->setStyleSheet(QStringLiteral("color: #2e7d32;"));
    auto* remove = new QPushButton(QStringLiteral("Remove"), appliedRow_);
    remove->setObjectName(QStringLiteral("removeCoupon"));
    remove->setProperty("variant", "text");
    remove->setStyleSheet(QStringLiteral("color: #c62828;"));
    connect(remove, &QPushButton::clicked, this, &DoctorDetailScreen::removeCoupon);
    appliedLayout->addWidget(appliedLabel_, 1);
    appliedLayout->addWidget(remove);
    pc->addWidget(appliedRow_);

    coinsBox_ = new QFrame(priceCard);
    auto* coinsLayout = new QHBoxLayout(coinsBox_);
    coinsLayout->setContentsMargins(0, 4, 0, 4);
    coinsLayout->addWidget(MaterialIcons::label(u"monetization_on", QColor(0xFFF59E0B), 24, coinsBox_), 0, Qt::AlignTop);
    auto* coinsText = new QVBoxLayout;
    coinsTitle_ = plain(QString(), coinsBox_, QStringLiteral("coinsTitle"));
    coinsSave_ = plain(QString(), coinsBox_);
    coinsText->addWidget(coinsTitle_);
    coinsText->addWidget(coinsSave_);
    coinsLayout->addLayout(coinsText, 1);
    coinsSwitch_ = new QCheckBox(coinsBox_);
    coinsSwitch_->setObjectName(QStringLiteral("useCoins"));
    coinsSwitch_->setAccessibleName(QStringLiteral("Redeem CareCoins"));
    // toggled also fires when code changes the box, which is why redraw blocks its signals.
    connect(coinsSwitch_, &QCheckBox::toggled, this, &DoctorDetailScreen::setUseCoins);
    coinsLayout->addWidget(coinsSwitch_);
    pc->addWidget(coinsBox_);
    coinLine_ = plain(QString(), priceCard, QStringLiteral("coinDiscount"));
    coinLine_->setStyleSheet(QStringLiteral("color: #00897b;"));
    pc->addWidget(coinLine_);
    voucherLine_ = plain(QString(), priceCard, QStringLiteral("voucherDiscount"));
    voucherLine_->setStyleSheet(QStringLiteral("color: #6a1b9a;"));
    pc->addWidget(voucherLine_);
    auto* divider = new QFrame(priceCard);
    divider->setFrameShape(QFrame::HLine);
    pc->addWidget(divider);
    total_ = plain(QString(), priceCard, QStringLiteral("totalPayable"));
    QFont totalFont = total_->font();
    totalFont.setPixelSize(16);
    totalFont.setWeight(QFont::Black);
    total_->setFont(totalFont);
    row(QStringLiteral("Total Payable:"), total_);
    earnNote_ = plain(QString(), priceCard, QStringLiteral("earnNote"));
    earnNote_->setStyleSheet(QStringLiteral("color: #ff8f00;"));
    pc->addWidget(earnNote_);
    bp->addWidget(priceCard);

    bookButton_ = new QPushButton(bookingPart_);
    bookButton_->setObjectName(QStringLiteral("bookButton"));
    bookButton_->setProperty("variant", "filled");
    bookButton_->setMinimumHeight(50);
    bookButton_->setIcon(MaterialIcons::icon(u"calendar_today", AppTheme::current().colors.onPrimary, 20));
    // The coroutine runs on its own after the click; book itself reports failures and turns away a
    // second press.
    connect(bookButton_, &QPushButton::clicked, this, [this] { fireAndForget(book()); });
    bp->addWidget(bookButton_);
    layout->addWidget(bookingPart_);
    layout->addStretch(1);

    FormKeys::focusOnShow(this, days_->button(0));
    redraw();
}

// Replaces the chips with new ones for slots_. It leaves out which chip is checked, so redraw has
// to follow, as it does in loadSlots.
void DoctorDetailScreen::rebuildSlots() {
    for (QAbstractButton* button : slotGroup_->buttons()) {
        // Taking the chip out of the group at once hides it from redraw and the arrow keys, while
        // deleteLater puts off its destruction until the event loop runs, in case one of its own
        // events is still being handled. buttons() returns a list of its own, so removing during
        // the loop is fine.
        slotGroup_->removeButton(button);
        button->deleteLater();
    }
    int index = 0;
    bool anyFree = false;
    for (const Json& slot : slots_) {
        const QString time = json::str(slot, "time");
        const bool booked = json::isTrue(slot, "booked");
        anyFree = anyFree || !booked;
        auto* chip = new QPushButton((booked ? QStringLiteral("⊘ ") : QString()) + DoctorBookingRules::formatTime(time),
                                     slotChips_);
        chip->setObjectName(QStringLiteral("slot_") + time);
        chip->setAccessibleName(DoctorBookingRules::formatTime(time) + (booked ? QStringLiteral(", booked") : QString()));
        chip->setCheckable(true);
        // When this runs during a booking, even the free chips start disabled; a redraw after
        // booking_ is cleared enables them.
        chip->setEnabled(!booked && !booking_);
        // The style sheet greys the chip by this property. It is set while the chip is new, and
        // redraw reads it back to keep booked chips disabled and unchecked.
        chip->setProperty("booked", booked);
        // Holds the server's own time text, not the formatted one, because redraw compares it with
        // selectedSlot_ and the same text is sent in the booking.
        chip->setProperty("time", time);
        chip->setProperty("variant", "outlined");
        chip->installEventFilter(arrowKeys_);
        slotGroup_->addButton(chip);
        connect(chip, &QPushButton::clicked, this, [this, time] { chooseSlot(time); });
        // Four chips to a row: index 5 goes to row 1, column 1.
        slotGrid_->addWidget(chip, index / 4, index % 4);
        ++index;
    }
    // Needs at least one slot: three slots that are all booked show the note, while an empty list
    // has its own page in slotArea_.
    setShown(allBooked_, !slots_.empty() && !anyFree);
}

// Brings the widgets into line with the state fields and changes none of those fields, so it may
// be called after any change and repeatedly. Code that alters a field shown on the page must call
// it, since nothing else updates the price, the chips or the button.
void DoctorDetailScreen::redraw() {
    for (QAbstractButton* tile : days_->buttons()) tile->setEnabled(!booking_);
    // selectedDate_ has to lie within the seven days from today_, as otherwise the group has no
    // button with that id and this would use a null pointer. chooseDay keeps to that range.
    days_->button(int(today_.daysTo(selectedDate_)))->setChecked(true);
    nextPill_->setVisible(!loadingSlots_ && nextAvailable_.has_value());
    if (nextAvailable_) nextPill_->setText(QStringLiteral("Next available • ") + DoctorBookingRules::formatTime(*nextAvailable_));
    // Loading wins over an old error, and an error wins over the slots. An empty slotError_ is
    // what marks the last load as good.
    slotArea_->setCurrentIndex(loadingSlots_ ? 0 : !slotError_.isEmpty() ? 3 : !slots_.empty() ? 1 : 2);
    // The area is as tall as the page it shows, not as its tallest page.
    for (int i = 0; i < slotArea_->count(); ++i) {
        const bool current = i == slotArea_->currentIndex();
        slotArea_->widget(i)->setSizePolicy(QSizePolicy::Preferred, current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    slotArea_->updateGeometry();
    slotFailureText_->setText(slotError_);
    for (QAbstractButton* chip : slotGroup_->buttons()) {
        const bool booked = chip->property("booked").toBool();
        chip->setEnabled(!booked && !booking_);
        // A click has already flipped the chip's own checked state; this sets each chip from
        // selectedSlot_ again, which also unchecks the one chosen before.
        chip->setChecked(!booked && selectedSlot_ && chip->property("time").toString() == *selectedSlot_);
    }
    bookingPart_->setVisible(selectedSlot_.has_value());

    // Worked out anew on each redraw, so a new wallet balance, voucher or switch position shows in
    // all the lines below together.
    const DoctorBookingRules::Price price = DoctorBookingRules::price(fee_, coins_, useCoins_, couponDiscount_);
    appliedRow_->setVisible(couponCode_.has_value());
    if (couponCode_) appliedLabel_->setText(QStringLiteral("Applied: ") + *couponCode_);
    coinsBox_->setVisible(coins_ > 0);
    coinsTitle_->setText(QStringLiteral("Redeem CareCoins (%1 available)").arg(coins_));
    // The saving is limited by both numbers: a fee of 500 with 120 coins says 120, with 900 coins
    // it says 500.
    coinsSave_->setText(QStringLiteral("Save up to ₹%1 on this booking").arg(std::min(fee_, coins_)));
    {
        // Without the blocker, setting the box would emit toggled and run setUseCoins from inside
        // a redraw.
        const QSignalBlocker block(coinsSwitch_);
        coinsSwitch_->setChecked(useCoins_);
    }
    coinLine_->setVisible(price.coinsUsed > 0);
    coinLine_->setText(QStringLiteral("CareCoins Discount: -₹%1").arg(price.coinsUsed));
    voucherLine_->setVisible(couponDiscount_ > 0);
    voucherLine_->setText(QStringLiteral("Voucher Discount (%1): -₹%2").arg(couponCode_.value_or(QString())).arg(couponDiscount_));
    total_->setText(DoctorBookingRules::totalText(price.total));
    const QString note = DoctorBookingRules::earnNote(fee_);
    earnNote_->setVisible(!note.isEmpty());
    earnNote_->setText(note);
    bookButton_->setText(DoctorBookingRules::bookButtonText(price.total));
    bookButton_->setEnabled(!booking_ && selectedSlot_.has_value());
}

// Return that no focused child has consumed presses the book button. The visibility test matters
// because the button sits in bookingPart_, which is hidden until a slot is chosen.
void DoctorDetailScreen::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && bookButton_->isVisible() &&
        bookButton_->isEnabled()) {
        bookButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The date may not change while a booking runs, and offsets outside 0 to 6 have no tile. Pressing
// the selected day again simply reloads its slots.
void DoctorDetailScreen::chooseDay(int offset) {
    if (booking_ || offset < 0 || offset > 6) return;
    selectedDate_ = today_.addDays(offset);
    fireAndForget(loadSlots());
}

void DoctorDetailScreen::chooseSlot(const QString& time) {
    if (booking_) return;
    // An unset selectedSlot_ never equals a time, so the first press chooses the slot and a second
    // press on the same one clears it.
    if (selectedSlot_ == time) selectedSlot_.reset();
    else selectedSlot_ = time;
    redraw();
}

// Loads the slots of the selected day and always begins by dropping the chosen slot, which belongs
// to the list being replaced. Callers that want the booking part hidden again can rely on that.
QCoro::Task<void> DoctorDetailScreen::loadSlots() {
    QPointer<DoctorDetailScreen> self(this);
    // Each load takes the next number. If load 1 is still waiting when load 2 starts, the reply to
    // 1 finds slotSeq_ at 2 and leaves without touching the state, and loadingSlots_ stays true
    // until load 2 ends it.
    const quint64 seq = ++slotSeq_;
    const QDate day = selectedDate_;
    loadingSlots_ = true;
    selectedSlot_.reset();
    redraw();
    Outcome<Json> reply = co_await attempt(DoctorBookingRepository(services_).slots(doctor_, day));
    // A reply for a day the patient has left, or overtaken by a later load, is dropped.
    if (!self || seq != slotSeq_ || day != selectedDate_) co_return;
    // Cleared before the result is examined, so after a failure no slots or pill of an earlier day
    // remain.
    slots_.clear();
    nextAvailable_.reset();
    slotError_ = reply.ok() ? QString() : errorText(reply.error);
    if (reply.ok()) {
        const Json& list = json::at(*reply.value, "slots");
        // A reply whose "slots" is not a list leaves slots_ empty and ends on the "no slots" page
        // rather than the failure page. Entries that are not objects are skipped.
        if (list.is_array()) {
            for (const Json& slot : list)
                if (slot.is_object()) slots_.push_back(slot);
        }
        if (json::has(*reply.value, "next_available")) nextAvailable_ = json::text(json::at(*reply.value, "next_available"));
    }
    loadingSlots_ = false;
    // The chips must exist before redraw can enable and check them.
    rebuildSlots();
    redraw();
}

QCoro::Task<void> DoctorDetailScreen::loadWallet() {
    QPointer<DoctorDetailScreen> self(this);
    Outcome<Json> reply = co_await attempt(DoctorBookingRepository(services_).wallet());
    // A failed wallet load is not reported: booking works without coins, and coins_ keeps its
    // earlier value, which hides the coin box when that is 0.
    if (!self || !reply.ok()) co_return;
    if (const std::optional<qint64> balance = CoinWallet::balance(*reply.value)) {
        coins_ = *balance;
        // The switch disappears with an empty balance, so it must not stay on where the patient
        // cannot reach it.
        if (coins_ <= 0) useCoins_ = false;
        redraw();
    }
}

void DoctorDetailScreen::applyCoupon(const QString& typed) {
    const QString code = DoctorBookingRules::normalisedCode(typed);
    if (code.isEmpty()) return;
    // The discount comes from the full fee and is stored as a number: CARE10 on a fee of 600 gives
    // 60, capped to 50. An unknown code returns below with an earlier voucher still in place.
    const std::optional<qint64> discount = DoctorBookingRules::couponDiscount(code, fee_);
    if (!discount) {
        MessageBar::showError(this, QStringLiteral("Invalid coupon code. Try VXCZNYX25, OTGROW63, or CARE10."));
        return;
    }
    couponCode_ = code;
    couponDiscount_ = *discount;
    // A voucher and coins exclude each other, and the latest choice wins. redraw then clears the
    // switch with its signals blocked, so setUseCoins does not run.
    useCoins_ = false;
    MessageOptions teal;
    teal.background = QColor(0x00, 0x89, 0x7b);
    MessageBar::show(this, QStringLiteral("🎉 Coupon %1 applied! You saved ₹%2").arg(code).arg(*discount), teal);
    redraw();
}

void DoctorDetailScreen::removeCoupon() {
    couponCode_.reset();
    // The amount is stored apart from the code, so both have to be cleared or the price would keep
    // the discount.
    couponDiscount_ = 0;
    couponField_->clear();
    redraw();
}

void DoctorDetailScreen::setUseCoins(bool on) {
    // Nothing to do if the state already agrees with the switch, which also avoids showing the
    // message twice.
    if (on == useCoins_) return;
    useCoins_ = on;
    // Turning coins on drops the voucher in full, code, amount and typed text. Turning them off
    // later does not bring it back.
    if (on && couponCode_) {
        couponCode_.reset();
        couponDiscount_ = 0;
        couponField_->clear();
        MessageBar::show(this, QStringLiteral("CareCoins applied. Voucher removed (cannot be combined)."));
    }
    redraw();
}

// Wraps runBook with the busy flag and the error messages. A cancelled or failed payment is
// reported inside runBook, which then returns normally, so only thrown errors are handled here.
QCoro::Task<void> DoctorDetailScreen::book() {
    if (booking_ || !selectedSlot_) co_return;
    QPointer<DoctorDetailScreen> self(this);
    // Set before the first wait, so a second press finds it true and returns at the guard. redraw
    // then disables the days, the chips and the button.
    booking_ = true;
    redraw();
    Outcome<std::monostate> outcome = co_await attempt(runBook());
    if (!self) co_return;
    // Clears the flag on every outcome; after a success runBook has already done so before its
    // dialog.
    booking_ = false;
    redraw();
    // This error is tested first because its message and follow-up differ from those of an
    // ordinary failure, where the chosen slot is kept for another try.
    if (outcome.error && AcceptedReplyError::is(outcome.error)) {
        // The appointment may exist: the slot is read again and must be chosen again, so one
        // press cannot book it twice.
        MessageBar::showError(this, QString::fromLatin1(AcceptedReplyError::kText));
        selectedSlot_.reset();
        redraw();
        co_await loadSlots();
        co_return;
    }
    if (outcome.error) {
        try {
            // Rethrowing the stored exception is the way to get at the std::exception that
            // errorText needs.
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& error) {
            MessageBar::showError(this, QStringLiteral("Booking failed: ") + errorText(error));
        }
    }
}

// Posts the booking, takes the payment if one is due, then refreshes the page and offers to leave
// it. selectedSlot_ must be set on entry, which book has checked, because it is dereferenced
// without a test.
QCoro::Task<void> DoctorDetailScreen::runBook() {
    QPointer<DoctorDetailScreen> self(this);
    // All the choices are copied before the first wait, and the request lives in this coroutine's
    // frame while the repository works with it.
    DoctorBookingRules::BookingRequest request;
    request.doctorId = json::at(doctor_, "id");
    request.date = selectedDate_;
    request.time = *selectedSlot_;
    request.complaint = complaint_->toPlainText();
    request.useCoins = useCoins_;
    request.coins = coins_;
    request.couponCode = couponCode_;
    DoctorBookingRepository repository(services_);
    const Json reply = co_await repository.book(request);
    if (!self) co_return;
    // The server has answered the request, so the appointment may exist although the reply cannot
    // be read. This error type makes book reload the slots instead of leaving the same slot ready
    // for another press.
    if (!reply.is_object()) throw AcceptedReplyError(QStringLiteral("The booking reply is not an object."));
    switch (DoctorBookingRules::replyKind(reply)) {
    case DoctorBookingRules::ReplyKind::complete:
        break;
    case DoctorBookingRules::ReplyKind::noSessionObject:
    case DoctorBookingRules::ReplyKind::noSessionForMoney:
        // Thrown rather than shown here, so book puts its "Booking failed: " in front of the text.
        throw PlainError(QString::fromLatin1(DoctorBookingRules::kNoSessionText));
    case DoctorBookingRules::ReplyKind::pay: {
        // The session's addresses are resolved against the API's own address, taken from the same
        // repository that posted the booking.
        const PaymentSession session = PaymentSession::fromMap(json::at(reply, "payment_session"), repository.baseUrl());
        const PaymentOutcome paid = co_await showInAppRazorpayCheckout(this, services_, QStringLiteral("Back"), session);
        if (!self) co_return;
        // Cancelling is tested before success, so it gets a neutral message rather than an error.
        // Both early returns skip the refresh and the confirmation and leave the slot chosen.
        if (paid.cancelled) {
            MessageBar::show(this, QStringLiteral("Payment cancelled. The appointment was not confirmed."));
            co_return;
        }
        if (!paid.success) {
            MessageBar::showError(this, paid.message);
            co_return;
        }
        break;
    }
    }
    // Reads the day again so the new booking shows in its slots, and then the wallet, since coins
    // may have been spent. loadSlots also clears the chosen slot, which hides the booking part.
    co_await loadSlots();
    if (!self) co_return;
    co_await loadWallet();
    if (!self) co_return;
    // book clears the flag only after this coroutine ends, and that is after the dialog closes.
    // Clearing it here and redrawing enables the page behind the dialog, including the chips that
    // were rebuilt as disabled a moment ago.
    booking_ = false;
    redraw();
    const int choice = co_await showAlert(
        this, QStringLiteral("Consultation Confirmed!"),
        QStringLiteral("Your consultation has been booked successfully.\n\n"
                       "• The appointment is now visible under \"Upcoming / Ongoing\" in your Consultations tab.\n"
                       "• The Join button will be active 5 minutes before your scheduled appointment.\n"
                       "• A WhatsApp confirmation with details has been sent to your registered mobile number."),
        {AlertButton{QStringLiteral("Stay here"), false},
         AlertButton{.label = QStringLiteral("View Consultations"), .filled = true, .icon = QStringLiteral("calendar_today")}},
        true, nullptr, QStringLiteral("check_circle"));
    if (!self) co_return;
    // The choice is the button's position in the list above, so 1 is "View Consultations";
    // reordering the buttons means changing this number. With any other result the screen stays
    // open.
    if (choice == 1) {
        if (Navigator* navigator = Navigator::of(this)) navigator->pop(true);
    }
}
