/*
 * Builds a scrollable page of fixed-size figure cards and keeps their texts in step with the
 * statistics held by the shared PlatformAdminState. The constructor lays the page out once, with
 * one card per entry of AdminRecords::statCards(), and collects the value labels. refresh() then
 * rewrites just those labels and the failure notice, so it can run after each load without
 * building widgets again. Retry starts a new load, but the page changes only when refresh() is
 * called afterwards.
 */
#include "features/admin/presentation/system_stats_tab.h"

#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "features/admin/data/admin_records.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/admin/presentation/platform_admin_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace AdminWidgets;

SystemStatsTab::SystemStatsTab(PlatformAdminState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("systemStatsTab"));
    QScrollArea* scroll = tabScroll(this);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);
    column->addWidget(heading(QStringLiteral("System Health & Database Statistics"), page, "headlineSmall"));
    column->addWidget(plain(QStringLiteral("Real-time aggregate data across medical repertory, clinics, doctors, and EHR."), page, {},
                            "bodySmall"));

    // A statistics request that failed before any reply: the figures are unknown, not zero.
    failure_ = new QFrame(page);
    failure_->setObjectName(QStringLiteral("statsFailure"));
    auto* failureRow = new QHBoxLayout(failure_);
    auto* icon = new QLabel(failure_);
    MaterialIcons::setOn(icon, u"error_outline", AppTheme::current().colors.error, 20);
    failureRow->addWidget(icon);
    failureText_ = plain(QString(), failure_, QStringLiteral("statsFailureText"), "bodySmall");
    failureRow->addWidget(failureText_, 1);
    QPushButton* retry = button(QStringLiteral("Retry"), "outlined", QStringLiteral("refresh"), failure_, QStringLiteral("statsRetry"));
    failureRow->addWidget(retry);
    // A click handler cannot await, so the coroutine that load() returns is handed to
    // fireAndForget.
    connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(state_.load()); });
    failure_->setVisible(false);
    column->addWidget(failure_);
    column->addSpacing(12);

    auto* grid = new QWidget(page);
    auto* flow = new FlowLayout(grid, 16, 16);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const AdminRecords::StatCard& stat : AdminRecords::statCards()) {
        auto* cardFrame = new QFrame(grid);
        cardFrame->setObjectName(QStringLiteral("stat_") + QString::fromLatin1(stat.key));
        cardFrame->setFixedSize(260, 96);
        // The selector is the frame's own object name, so the border and background stay off the
        // labels inside. The key is part of that name, and one with a space or a dot would no
        // longer match.
        cardFrame->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #E2E8F0; border-radius: 14px; }")
                                     .arg(cardFrame->objectName()));
        auto* row = new QHBoxLayout(cardFrame);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(12);
        auto* square = new QLabel(cardFrame);
        square->setFixedSize(44, 44);
        square->setAlignment(Qt::AlignCenter);
        square->setPixmap(MaterialIcons::pixmap(QString::fromLatin1(stat.icon), stat.accent, 24));
        square->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; border: none; }")
                                  .arg(AppTheme::cssColor(AppTheme::withOpacity(stat.accent, 0.12))));
        row->addWidget(square, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        // The placeholder stands only until the refresh() at the end of the constructor sets the
        // text.
        QLabel* value = plain(AdminRecords::statPlaceholder(), cardFrame, QStringLiteral("statValue_") + QString::fromLatin1(stat.key),
                              "headlineSmall");
        value->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 800; border: none; }").arg(AppTheme::cssColor(stat.accent)));
        texts->addWidget(value);
        QLabel* label = plain(stat.label, cardFrame, {}, "bodySmall");
        label->setStyleSheet(QStringLiteral("QLabel { color: #64748B; border: none; }"));
        texts->addWidget(label);
        row->addLayout(texts, 1);
        cardFrame->setAccessibleName(stat.label);
        // Appended in statCards() order, because refresh() pairs label i with card i. Skipping a
        // card here would put later figures under the wrong captions.
        values_ << value;
        flow->addWidget(cardFrame);
    }
    column->addWidget(grid);
    column->addStretch(1);
    scroll->setWidget(page);
    // Must come last: it needs the labels in values_ and the failure row to exist already.
    refresh();
}

void SystemStatsTab::refresh() {
    const auto& cards = AdminRecords::statCards();
    for (int i = 0; i < values_.size(); ++i) {
        values_[i]->setText(AdminRecords::statValue(state_.stats(), cards[static_cast<std::size_t>(i)]));
    }
    // The notice needs both an error and no statistics. If an error is reported while figures are
    // still held, the cards keep showing them and the notice stays hidden.
    const bool failed = !state_.stats() && state_.statsError().has_value();
    failure_->setVisible(failed);
    // Reading the error is covered by the condition above, as failed is true only when
    // statsError() holds a text.
    if (failed) failureText_->setText(QStringLiteral("The statistics could not be loaded: ") + *state_.statsError());
}
