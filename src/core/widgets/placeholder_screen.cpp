/*
 * Builds a whole screen in its constructor: an app bar with a back button above a centred card
 * that holds a badge, the title, a note and, if asked for, a sign-out button. The only later
 * action is signing out, which fetches AuthProvider from the service registry at the click. The
 * registry is held by reference and has to outlive the screen.
 */
#include "core/widgets/placeholder_screen.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "features/auth/presentation/auth_provider.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// options is moved into options_, so the body reads the title and the flag from the member; the
// parameter is spent by then.
PlaceholderScreen::PlaceholderScreen(ServiceRegistry& services, PlaceholderOptions options, QWidget* parent)
    : QWidget(parent), services_(services), options_(std::move(options)) {
    setObjectName(QStringLiteral("placeholderScreen"));
    // Without this attribute a QWidget subclass does not paint the background given in its style
    // sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    setStyleSheet(QStringLiteral("PlaceholderScreen { background-color: %1; }")
                      .arg(AppTheme::cssColor(c.scaffoldBackground)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new AppBar(options_.title, this);
    bar_->addBackButton();
    layout->addWidget(bar_);

    auto* page = new CenteredColumn(520, 24, 24, 24, this);
    QVBoxLayout* body = page->column();
    layout->addWidget(page, 1);
    body->addStretch(1);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("placeholderCard"));
    card->setProperty("card", true);
    // Maximum keeps the card from growing past its natural height, which leaves the spare space to
    // the stretches around it.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(32, 32, 32, 32);
    cardLayout->setSpacing(12);

    auto* badge = new QLabel(card);
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    // Rendered for the screen's pixel ratio so that the icon stays sharp on high-density displays.
    badge->setPixmap(MaterialIcons::pixmap(u"medical_services", c.primary, 30, devicePixelRatioF()));
    // A radius of 32 is half the fixed 64 px side, which makes the badge a circle.
    badge->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 32px;")
                             .arg(AppTheme::cssColor(c.primaryContainer)));
    cardLayout->addWidget(badge, 0, Qt::AlignHCenter);

    auto* heading = new QLabel(options_.title, card);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setProperty("textStyle", QStringLiteral("headlineSmall"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    cardLayout->addWidget(heading);

    auto* note = new QLabel(QStringLiteral("This workspace is being prepared and will open here soon."), card);
    note->setProperty("textStyle", QStringLiteral("bodyMedium"));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.onSurfaceVariant)));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    cardLayout->addWidget(note);

    // Without the option signOut_ stays null.
    if (options_.signOut) {
        cardLayout->addSpacing(8);
        signOut_ = new QPushButton(QStringLiteral("Sign out"), card);
        signOut_->setObjectName(QStringLiteral("placeholderSignOut"));
        signOut_->setProperty("variant", QStringLiteral("outlined"));
        signOut_->setCursor(Qt::PointingHandCursor);
        cardLayout->addWidget(signOut_, 0, Qt::AlignHCenter);
        connect(signOut_, &QPushButton::clicked, this, [this] {
            // Disabled before the logout starts, so a second click cannot start another one.
            signOut_->setEnabled(false);
            // The router replaces this screen once the session has ended.
            fireAndForget(services_.get<AuthProvider>().logout());
        });
    }

    body->addWidget(card);
    // Twice the stretch of the one above the card: 300 px of spare height split into 100 above and
    // 200 below, so the card sits a little above the middle.
    body->addStretch(2);
    // No fields: the first button (back, or sign out) takes the focus.
    FormKeys::focusOnShow(this);
}
