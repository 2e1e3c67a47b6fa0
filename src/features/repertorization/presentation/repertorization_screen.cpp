/*
 * Builds the quick repertory page: an app bar, a tab bar, a draft banner and a stack of three
 * scrolling pages, all bound to kQuickCaseId. The tab index drives the stack directly, so tabs and
 * pages must be added in the same order. A remedy picked in the panel and the button on the third
 * page both end in openPrescription, which pushes the editor on the navigator found from this
 * widget; only the panel's way brings a remedy along.
 */
#include "features/repertorization/presentation/repertorization_screen.h"

#include "core/app/async.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/material_icons.h"
#include "features/cases/presentation/narrative_notes_form.h"
#include "features/prescription/presentation/prescription_screen.h"
#include "features/repertorization/presentation/repertorization_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 880;

// A tab body in a scrolling page of limited width.
ScrollColumn page(QWidget* parent, const QString& objectName) {
    // One width and one set of margins for the three bodies, so the column does not jump when the
    // tab changes.
    ScrollColumn column = scrollColumn(parent, kColumnWidth, QMargins(16, 16, 16, 24));
    column.scroll->setObjectName(objectName);
    return column;
}

}  // namespace

// The widgets hang below this one in Qt's parent tree and are deleted with it; tabs_, bodies_ and
// panel_ only point at them. Colours are read from the theme once, while building.
RepertorizationScreen::RepertorizationScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent), services_(services), clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("repertorizationScreen"));
    // A QWidget subclass without its own paintEvent does not paint a style sheet background unless
    // this attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = AppTheme::current().colors;
    // The class selector keeps the background from being inherited by every child; it matches the
    // class name that Q_OBJECT provides.
    setStyleSheet(QStringLiteral("RepertorizationScreen { background-color: %1; }").arg(AppTheme::cssColor(c.scaffoldBackground)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(kTitle, this);
    bar->addBackButton();
    layout->addWidget(bar);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("quickRepertoryTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(true);
    // Without scroll buttons, captions that do not fit are cut with an ellipsis, so the three tabs
    // stay in view on a narrow window.
    tabs_->setUsesScrollButtons(false);
    tabs_->setElideMode(Qt::ElideRight);
    tabs_->addTab(MaterialIcons::icon(u"checklist", c.primary, 18), QStringLiteral("Case Taking"));
    // A single ampersand would mark a shortcut letter in a tab caption; the doubled one is shown
    // as one.
    tabs_->addTab(MaterialIcons::icon(u"account_tree", c.primary, 18), QStringLiteral("Rubrics && AI"));
    tabs_->addTab(MaterialIcons::icon(u"receipt_long", c.primary, 18), QStringLiteral("Prescription"));
    layout->addWidget(tabs_);

    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("draftBanner"));
    // The rule names the banner because QLabel is a QFrame too: a bare QFrame rule would draw the
    // border around the icon and the text as well.
    banner->setStyleSheet(QStringLiteral("QFrame#draftBanner { background: #FFF3E0; border-bottom: 1px solid #FFCC80; }"));
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(16, 6, 16, 6);
    bannerLayout->addWidget(MaterialIcons::label(u"sticky_note_2", QColor(0xE6, 0x51, 0x00), 16, banner));
    auto* bannerText = new QLabel(QStringLiteral("Draft • continue building the case"), banner);
    bannerText->setTextFormat(Qt::PlainText);
    bannerText->setProperty("textStyle", QStringLiteral("labelMedium"));
    bannerText->setStyleSheet(QStringLiteral("color: #E65100;"));
    bannerLayout->addWidget(bannerText, 1);
    layout->addWidget(banner);

    bodies_ = new QStackedWidget(this);
    layout->addWidget(bodies_, 1);

    ScrollColumn caseTaking = page(bodies_, QStringLiteral("caseTakingPage"));
    caseTaking.layout->addWidget(new NarrativeNotesForm(services_, clinicId_, kQuickCaseId, caseTaking.column));
    // The stretch takes the spare height, so a short form stays at the top instead of being spread
    // over the page.
    caseTaking.layout->addStretch(1);
    bodies_->addWidget(caseTaking.scroll);

    ScrollColumn rubrics = page(bodies_, QStringLiteral("rubricsPage"));
    // The panel keeps the callback below, so it holds a QPointer, which turns null once the screen
    // is destroyed, and a late pick then does nothing.
    QPointer<RepertorizationScreen> self(this);
    panel_ = new RepertorizationPanel(services_, clinicId_, kQuickCaseId,
                                      [self](const Json& remedy) {
                                          if (self) fireAndForget(self->openPrescription(remedy));
                                      },
                                      rubrics.column);
    rubrics.layout->addWidget(panel_);
    rubrics.layout->addStretch(1);
    bodies_->addWidget(rubrics.scroll);

    ScrollColumn prescription = page(bodies_, QStringLiteral("prescriptionPage"));
    auto* card = new QFrame(prescription.column);
    card->setObjectName(QStringLiteral("prescriptionCard"));
    card->setProperty("card", true);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(MaterialIcons::label(u"receipt_long", c.primary, 32, card));
    auto* heading = new QLabel(QStringLiteral("Prescription & Dispensary Dispatch"), card);
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("textStyle", QStringLiteral("titleLarge"));
    heading->setWordWrap(true);
    cardLayout->addWidget(heading);
    auto* text = new QLabel(QStringLiteral("Manage remedy posology, potency, repetition, and instructions. Once finalized, send the "
                                           "prescription directly to the clinic dispensary."),
                            card);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setProperty("textStyle", QStringLiteral("bodyMedium"));
    cardLayout->addWidget(text);
    auto* open = new QPushButton(MaterialIcons::icon(u"open_in_new", c.onPrimary, 18), QStringLiteral("Open Prescription Editor"), card);
    open->setObjectName(QStringLiteral("openPrescriptionEditor"));
    open->setProperty("variant", QStringLiteral("filled"));
    cardLayout->addWidget(open);
    prescription.layout->addWidget(card);
    prescription.layout->addStretch(1);
    bodies_->addWidget(prescription.scroll);
    // No remedy is passed here, so the editor opens with nothing to add. The screen is the context
    // object, which ends the connection with it.
    connect(open, &QPushButton::clicked, this, [this] { fireAndForget(openPrescription(std::nullopt)); });

    // No first call is needed: the bar and the stack each select index 0 when their first entry is
    // added, so they already agree.
    connect(tabs_, &QTabBar::currentChanged, bodies_, &QStackedWidget::setCurrentIndex);
}

// The remedy is taken by value because a coroutine keeps its parameters in its own frame, while
// the panel's callback only has a reference. Without a navigator above this widget the call ends
// quietly.
QCoro::Task<void> RepertorizationScreen::openPrescription(std::optional<Json> remedy) {
    Navigator* navigator = Navigator::of(this);
    if (!navigator) co_return;
    // No member is used after the await, so the coroutine can finish even if the screen is gone by
    // then.
    co_await navigator->push(new PrescriptionScreen(services_, clinicId_, kQuickCaseId, kTitle, std::move(remedy)), QStringLiteral("prescription"));
}
