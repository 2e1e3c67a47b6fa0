/*
 * Provides the portal's simple pages, which put off building their widgets until the first show. A
 * placeholder page draws its title card and, when it follows a list, a failure block that is shown
 * or hidden as the list's state changes. An active page adds a selected flag that emits a signal
 * when it turns on, and the support page fills itself with the help assistant.
 */
#include "features/patient_portal/presentation/portal_pages.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/velmora_help_bot.h"
#include "core/widgets/visibility.h"
#include "core/widgets/material_icons.h"
#include "features/patient_portal/presentation/portal_loaders.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

PortalPlaceholderPage::PortalPlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setObjectName(QStringLiteral("portalPlaceholderPage"));
}

void PortalPlaceholderPage::showEvent(QShowEvent* event) {
    // Only the selected page is ever seen: the others cost nothing until they first show.
    if (!built_) build();
    QWidget::showEvent(event);
}

void PortalPlaceholderPage::build() {
    built_ = true;
    const AppColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    auto* card = new QFrame(this);
    card->setProperty("card", true);
    card->setMaximumWidth(520);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    auto* badge = new QLabel(card);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(MaterialIcons::pixmap(u"medical_services", c.primary, 30, devicePixelRatioF()));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(title_, card);
    heading->setObjectName(QStringLiteral("portalPlaceholderTitle"));
    // Plain text keeps a title with markup characters from being read as rich text.
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    AppTheme::applyTextStyle(heading, AppTheme::current().text.headlineSmall);
    column->addWidget(heading);
    auto* note = new QLabel(QStringLiteral("This page is being prepared and will open here soon."), card);
    note->setAlignment(Qt::AlignCenter);
    TextStyle noteStyle = AppTheme::current().text.bodyMedium;
    noteStyle.color = c.onSurfaceVariant;
    AppTheme::applyTextStyle(note, noteStyle);
    column->addWidget(note);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    // The failure block exists only for pages that were given a list before this point.
    if (list_) {
        FailurePageOptions options;
        options.heading = title_ + QStringLiteral(" could not be loaded.");
        FailurePage failure = failurePage(this, QStringLiteral("portalListFailure"), options);
        failure_ = failure.page;
        failureText_ = failure.text;
        PortalListState* list = list_;
        // The list is the connection's context, so the captured pointer is not used after the list
        // is destroyed.
        connect(failure.retry, &QPushButton::clicked, list, [list] { fireAndForget(list->load()); });
        layout->addWidget(failure_, 0, Qt::AlignHCenter);
        // The load may have failed before the page was first shown, so its present state is drawn
        // now.
        showListState();
    }
    layout->addStretch(2);
}

// Call this before the first show: build() runs once and adds the failure block only if list_ is
// set.
void PortalPlaceholderPage::followList(PortalListState* list) {
    list_ = list;
    connect(list, &Observable::changed, this, &PortalPlaceholderPage::showListState);
}

void PortalPlaceholderPage::showListState() {
    // The list can notify before the page is built, when there is no block to update.
    if (!failure_) return;
    // A retry sets loading again, which hides the block until that load ends; a new failure brings
    // it back.
    const bool failed = !list_->loaded() && !list_->loading() && !list_->error().isEmpty();
    failureText_->setText(list_->error());
    setShown(failure_, failed);
}

void PortalActivePage::setActive(bool active) {
    // Repeating the same value emits nothing, so listeners do not reload twice for one selection.
    if (active == active_) return;
    active_ = active;
    if (active_) Q_EMIT activated();
}



SupportPage::SupportPage(ServiceRegistry& services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("supportPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void SupportPage::showEvent(QShowEvent* event) {
    // Later shows find the same assistant, so leaving the page and returning does not create a new
    // one.
    if (!assistant_) {
        assistant_ = new VelmoraHelpBotModal(services_, BotRole::patient, std::nullopt, true, this);
        layout()->addWidget(assistant_);
    }
    QWidget::showEvent(event);
}
