/*
 * Builds the portal's top bar: logo, title, referral button, coin chip, cart with its badge, and
 * profile button. Clicks leave as signals, so the bar opens no page itself. The coin chip follows
 * CoinBalanceState through its change notification, while the title and cart count are pushed in
 * through setters.
 */
#include "features/patient_portal/presentation/portal_top_bar.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/material_icons.h"
#include "features/patient_portal/presentation/portal_loaders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// QColor ignores the top byte of a QRgb value, so this is opaque #0F5F5A.
const QColor kDarkTeal(0xFF0F5F5A);

// One line cut with an ellipsis to the width the actions leave.
class ElidedTitle : public QLabel {
public:
    using QLabel::QLabel;
    // The full text is kept apart because the label's own text may be the shortened one; screen
    // readers get the full title.
    void setFullText(const QString& text) {
        full_ = text;
        setAccessibleName(text);
        elide();
    }
    const QString& fullText() const { return full_; }
    // A fixed minimum of 40 pixels lets the bar shrink below the width of a long title.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Cuts from full_ and not from the shown text, so a title shortened in a narrow window regains
    // its words when the bar widens.
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()))); }
    QString full_;
};

// The button shows only an icon, so the tooltip text also serves as its accessible name.
QToolButton* barButton(QWidget* parent, const char* name, QStringView icon, const QColor& color, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(MaterialIcons::icon(icon, color, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    return button;
}

}  // namespace

PortalTopBar::PortalTopBar(CoinBalanceState& coins, QWidget* parent) : QFrame(parent), coins_(coins) {
    setObjectName(QStringLiteral("portalTopBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    // The three colours are filled in by one arg() call: %1 is the bar's background, %2 the
    // outline shared by the bar and the logo tile, %3 the badge.
    setStyleSheet(QStringLiteral(
                      "#portalTopBar { background-color: %1; border-bottom: 1px solid %2; }"
                      "#portalLogoTile { background-color: white; border: 1px solid %2; border-radius: 8px; }"
                      "#portalCoinChip { color: white; font-weight: 700; font-size: 12px; border: none;"
                      " border-radius: 15px; padding: 0 12px;"
                      " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #F5B400, stop:1 #F57C00); }"
                      "#portalCartBadge { background-color: %3; color: white; border-radius: 8px; font-size: 10px;"
                      " font-weight: 700; padding: 0 4px; }")
                      .arg(AppTheme::cssColor(AppTheme::withOpacity(c.surface, 0.96)),
                           AppTheme::cssColor(c.outlineVariant), AppTheme::cssColor(c.error)));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("portalLogoTile"));
    logo->setFixedSize(32, 32);
    logo->setAlignment(Qt::AlignCenter);
    const QPixmap image = AppLogo::pixmap(28, devicePixelRatioF());
    // The hospital symbol stands in when the logo image is null.
    logo->setPixmap(!image.isNull()
                        ? image
                        : MaterialIcons::pixmap(u"local_hospital", c.primary, 20, devicePixelRatioF()));
    row->addWidget(logo);

    title_ = new ElidedTitle(this);
    title_->setObjectName(QStringLiteral("portalTitle"));
    title_->setTextFormat(Qt::PlainText);
    // Ignored keeps the text's own width out of the layout; with stretch 1 the title takes what
    // the buttons leave, and elide() cuts to that.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A copy, so the changed size and weight do not reach the theme's shared style.
    TextStyle titleStyle = theme.text.titleMedium;
    titleStyle.pixelSize = 16;
    titleStyle.weight = 800;
    AppTheme::applyTextStyle(title_, titleStyle);
    row->addWidget(title_, 1);

    auto* referral = barButton(this, "portalReferralButton", u"card_giftcard", kDarkTeal,
                               QStringLiteral("Refer & Earn (50 Coins)"));
    connect(referral, &QToolButton::clicked, this, &PortalTopBar::openReferral);
    row->addWidget(referral);

    coinChip_ = new QPushButton(this);
    coinChip_->setObjectName(QStringLiteral("portalCoinChip"));
    coinChip_->setIcon(MaterialIcons::icon(u"star", Qt::white, 14));
    coinChip_->setIconSize(QSize(14, 14));
    coinChip_->setFixedHeight(30);
    coinChip_->setCursor(Qt::PointingHandCursor);
    coinChip_->setToolTip(QStringLiteral("CareCoins: Refer & Earn"));
    // The chip and the gift button emit the same signal, so both lead to the referral page.
    connect(coinChip_, &QPushButton::clicked, this, &PortalTopBar::openReferral);
    row->addWidget(coinChip_);
    row->addSpacing(6);

    cart_ = barButton(this, "portalCartButton", u"shopping_cart", c.onSurface, QStringLiteral("Cart"));
    connect(cart_, &QToolButton::clicked, this, &PortalTopBar::openCart);
    row->addWidget(cart_);
    // The badge is a child of the cart button and in no layout, so it is placed by hand. At its
    // minimum width of 16 it spans 22 to 38 of the button's 40 pixels.
    cartBadge_ = new QLabel(cart_);
    cartBadge_->setObjectName(QStringLiteral("portalCartBadge"));
    cartBadge_->setAlignment(Qt::AlignCenter);
    cartBadge_->setMinimumSize(16, 16);
    cartBadge_->move(22, 2);
    cartBadge_->hide();

    auto* profile = barButton(this, "portalProfileButton", u"account_circle", c.onSurface, QStringLiteral("Profile"));
    connect(profile, &QToolButton::clicked, this, &PortalTopBar::openProfile);
    row->addWidget(profile);

    connect(&coins_, &Observable::changed, this, &PortalTopBar::showCoins);
    // The signal reports only later changes, so the balance already held is drawn once here.
    showCoins();
}

// The cast holds because the constructor sets title_ to an ElidedTitle; keep the two together if
// the label's type changes.
void PortalTopBar::setTitle(const QString& title) { static_cast<ElidedTitle*>(title_)->setFullText(title); }
QString PortalTopBar::title() const { return static_cast<ElidedTitle*>(title_)->fullText(); }
QString PortalTopBar::coinText() const { return coinChip_->text(); }

void PortalTopBar::showCoins() {
    coinChip_->setText(coinLabel(coins_.coins()));
    coinChip_->setAccessibleName(coinChip_->text());
}

// A count of 3 shows the badge and names the button "Cart, 3 items"; 0 or less hides the badge and
// restores "Cart".
void PortalTopBar::setCartCount(int count) {
    cartBadge_->setText(QString::number(count));
    // No layout sizes the badge, so it must be fitted after each change of text.
    cartBadge_->adjustSize();
    cartBadge_->setVisible(count > 0);
    cart_->setAccessibleName(count > 0 ? QStringLiteral("Cart, %1 items").arg(count) : QStringLiteral("Cart"));
}
