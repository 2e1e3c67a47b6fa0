/*
 * Runs the prescription screen of one case: a cart of medicines to check out, the history of
 * prescriptions and a look-up of remedy codes. Work follows one path: a signal starts a coroutine,
 * the coroutine awaits the repository, stores the reply in the members, and a show function
 * redraws the widgets from those members. The build functions must run before any show function,
 * because they create the widgets that are drawn. Coroutines outlive the call that started them,
 * so after a wait they check that the screen still exists, and the loads and searches also drop
 * replies that a newer request has overtaken.
 */
#include "features/prescription/presentation/prescription_screen.h"
#include "core/widgets/accessible_names.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/progress_ring.h"
#include "features/prescription/data/prescription_records.h"
#include "features/prescription/data/prescription_repository.h"
#include "features/prescription/presentation/add_medicine_dialog.h"
#include "features/prescription/presentation/prescription_history_list.h"
#include "core/widgets/material_icons.h"
#include "features/prescription/presentation/remedy_result_list.h"
#include "features/prescription/presentation/rich_billing_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 880;
const QColor kDarkGreen(0x1B, 0x5E, 0x20);
const QColor kOrange(0xEF, 0x6C, 0x00);

// Labels made here often carry text from records. Plain text format keeps QLabel from reading
// characters such as < as markup, which its default format would do. The style and the object name
// are set only when given.
QLabel* plain(const QString& text, QWidget* parent, const QString& textStyle = {}, const QString& name = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!textStyle.isEmpty()) label->setProperty("textStyle", textStyle);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

// A large icon over a line or two, centred: the empty states.
QWidget* emptyState(QStringView icon, const QString& text, const QString& hint, QWidget* parent, const QString& name) {
    // The colours are read from the theme when the widget is built, so a box that already exists
    // keeps the colours it was made with.
    const AppColors& c = AppTheme::current().colors;
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 40, 16, 40);
    layout->setSpacing(8);
    layout->addWidget(MaterialIcons::label(icon, c.outlineVariant, 64, box), 0, Qt::AlignHCenter);
    auto* main = plain(text, box, QStringLiteral("titleMedium"));
    main->setAlignment(Qt::AlignHCenter);
    main->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.outline)));
    layout->addWidget(main);
    // Without a hint the second label is left out altogether, so no blank line and no extra
    // spacing appear under the main text.
    if (!hint.isEmpty()) {
        auto* small = plain(hint, box, QStringLiteral("bodySmall"));
        small->setAlignment(Qt::AlignHCenter);
        small->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.outline)));
        layout->addWidget(small);
    }
    layout->addStretch(1);
    return box;
}

// The page shown while a list loads. The stretch below the ring keeps it near the top, where the
// first row will appear.
QWidget* ringPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 40, 0, 40);
    layout->addWidget(new ProgressRing(36, page), 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch(1);
    return page;
}

// A column of at most kColumnWidth, centred in its page.
QWidget* centred(QWidget* parent, QVBoxLayout** column) {
    auto* page = new QWidget(parent);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(page);
    inner->setMaximumWidth(kColumnWidth);
    *column = new QVBoxLayout(inner);
    (*column)->setContentsMargins(16, 12, 16, 12);
    (*column)->setSpacing(10);
    // The column takes the width first, since it alone has a stretch factor, and stops at its
    // maximum. What is left goes to the two side stretches: a page 1000 pixels wide gives the
    // column 880 and leaves 60 on each side. On a narrower page the column fills the whole width.
    row->addStretch(0);
    row->addWidget(inner, 1);
    row->addStretch(0);
    return page;
}


// One time of day in a cart card. The fill is the theme's primary colour made 85 percent lighter,
// so text and background follow the theme together.
QLabel* smallChip(const QString& text, QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    auto* chip = new QLabel(text, parent);
    chip->setTextFormat(Qt::PlainText);
    chip->setObjectName(QStringLiteral("cartTimeChip"));
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 1px 8px; font-size: 11px; }")
                            .arg(AppTheme::cssColor(c.primary), AppTheme::cssColor(c.primary.lighter(185))));
    return chip;
}

}  // namespace

// Creates the tabs and pages, draws each page from its starting state and then starts both loads.
// The loads call the show functions before their first wait, so they can start only once all
// widgets exist. Cart and history load side by side, and neither waits for the other.
PrescriptionScreen::PrescriptionScreen(ServiceRegistry& services, const QString& clinicId, const QString& caseId, const QString& title,
                                       std::optional<Json> initialRemedy, QWidget* parent)
    : QWidget(parent),
      services_(services),
      clinicId_(clinicId),
      caseId_(caseId),
      title_(title),
      initialRemedy_(std::move(initialRemedy)),
      repository_(std::make_unique<PrescriptionRepository>(services)) {
    setObjectName(QStringLiteral("prescriptionScreen"));
    // A QWidget subclass does not paint a style sheet background by itself. Without this attribute
    // the background colour set below would not appear.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("PrescriptionScreen { background-color: %1; }").arg(AppTheme::cssColor(c.scaffoldBackground)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Prescription"), this);
    bar->addBackButton();
    layout->addWidget(bar);
    bar->setSubtitle(title_);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("prescriptionTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(true);
    // With scroll buttons off, labels that do not fit are cut with an ellipsis at the right and
    // all tabs stay in view.
    tabs_->setUsesScrollButtons(false);
    tabs_->setElideMode(Qt::ElideRight);
    // The first two tabs start without text because their labels hold counts, which
    // updateTabLabels fills in.
    tabs_->addTab(MaterialIcons::icon(u"shopping_cart", c.primary, 18), QString());
    tabs_->addTab(MaterialIcons::icon(u"history", c.primary, 18), QString());
    tabs_->addTab(MaterialIcons::icon(u"qr_code_scanner", c.primary, 18), QStringLiteral("Code Lookup"));
    layout->addWidget(tabs_);

    // The stack must exist before the pages are built, since the build functions use it as their
    // parent. Pages go in the same order as the tabs, because the tab index is passed straight on
    // as the page index.
    pages_ = new QStackedWidget(this);
    pages_->addWidget(buildCartTab());
    pages_->addWidget(buildHistoryTab());
    pages_->addWidget(buildLookupTab());
    layout->addWidget(pages_, 1);
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);

    showCart();
    showHistory();
    showLookup();
    FormKeys::focusOnShow(this, search_);
    fireAndForget(loadCart());
    fireAndForget(loadHistory());
}

// Defaulted here, where the repository's header is included, because the unique_ptr needs the
// complete type to delete it.
PrescriptionScreen::~PrescriptionScreen() = default;

// Qt sends a show event each time the screen appears again, so a flag limits the handling of the
// initial remedy to the first one. A remedy with an id goes straight to the add dialog, while one
// without an id only fills the search field.
void PrescriptionScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (!initialRemedy_) return;
    if (json::text(json::at(*initialRemedy_, "id")).isEmpty()) {
        // A remedy known only by its name: the search opens with the name typed in and the doctor
        // picks the remedy; no remedy is chosen on the doctor's behalf.
        tabs_->setCurrentIndex(CartTab);
        // Setting the text fires textChanged, so the search for this name starts by itself,
        // provided the trimmed name has at least two characters.
        search_->setText(json::str(*initialRemedy_, "name"));
        FormKeys::focusNow(search_);
        return;
    }
    // After the first frame, so the dialog opens over the drawn screen.
    QTimer::singleShot(0, this, [this] { fireAndForget(showAddDialog(*initialRemedy_)); });
}

// Both showCart and showHistory call this, so the counts follow the lists held in memory. With
// three lines in the cart and no prescriptions the tabs read "Cart (3)" and "History (0)".
void PrescriptionScreen::updateTabLabels() {
    tabs_->setTabText(CartTab, QStringLiteral("Cart (%1)").arg(cart_.size()));
    tabs_->setTabText(HistoryTab, QStringLiteral("History (%1)").arg(history_.size()));
}

// ---------------------------------------------------------------------------------------------
// The Cart tab

QWidget* PrescriptionScreen::buildCartTab() {
    const AppColors& c = AppTheme::current().colors;
    QVBoxLayout* column = nullptr;
    QWidget* page = centred(pages_, &column);
    page->setObjectName(QStringLiteral("cartTab"));

    search_ = new QLineEdit(page);
    search_->setObjectName(QStringLiteral("remedySearch"));
    search_->setPlaceholderText(QStringLiteral("Search and add medicine to cart..."));
    search_->setAccessibleName(QStringLiteral("Search medicine"));
    AccessibleNames::addDecoration(search_, MaterialIcons::icon(u"search", c.outline, 18));
    // Keeps typed text from running under the progress ring, which takes 18 pixels plus a right
    // margin of 8, 26 of the 28 reserved here.
    search_->setTextMargins(0, 0, 28, 0);
    auto* searchLayout = new QHBoxLayout(search_);
    searchLayout->setContentsMargins(0, 0, 8, 0);
    searchLayout->addStretch(1);
    searchRing_ = new ProgressRing(18, search_);
    searchRing_->setObjectName(QStringLiteral("searchRing"));
    searchRing_->hide();
    searchLayout->addWidget(searchRing_, 0, Qt::AlignVCenter);
    column->addWidget(search_);
    // Lets eventFilter see the key presses of the field before the field handles them.
    search_->installEventFilter(this);

    results_ = new RemedyResultModel(this);
    resultView_ = new RemedyResultView(results_, page);
    resultView_->setObjectName(QStringLiteral("remedyResults"));
    // Caps the list so that a long set of matches scrolls within itself and leaves room for the
    // cart below.
    resultView_->setMaximumHeight(180);
    resultView_->setStyleSheet(QStringLiteral("QListView#remedyResults { border: 1px solid %1; border-radius: 8px; background: %2; }")
                                   .arg(AppTheme::cssColor(c.outlineVariant), AppTheme::cssColor(c.surface)));
    resultView_->hide();
    column->addWidget(resultView_);
    // Fires for changes made by code as well as by typing, so clearing the field also runs
    // searchRemedies, which then closes the list.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { fireAndForget(searchRemedies(text)); });
    connect(resultView_, &RemedyResultView::chosen, this, [this](int row) {
        // The remedy is copied before anything else. Clearing the field runs a search for empty
        // text, which empties the result model at once, and the row number would then point at
        // nothing.
        const Json remedy = results_->remedyAt(row);
        search_->clear();
        results_->setResults({});
        resultView_->hide();
        fireAndForget(showAddDialog(remedy));
    });

    // The order in which pages are added fixes their indexes, and showCart relies on them: 0 is
    // the ring, 1 the empty state, 2 the cards and 3 the failure page.
    cartStack_ = new QStackedWidget(page);
    cartStack_->setObjectName(QStringLiteral("cartStack"));
    cartStack_->addWidget(ringPage(cartStack_));
    cartStack_->addWidget(emptyState(u"shopping_cart", QStringLiteral("Cart is empty."), QStringLiteral("Search for a medicine above to add it."),
                                     cartStack_, QStringLiteral("cartEmpty")));
    auto* scroll = new QScrollArea(cartStack_);
    scroll->setObjectName(QStringLiteral("cartScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cartCards_ = new QWidget(scroll);
    cartCards_->setObjectName(QStringLiteral("cartCards"));
    auto* cardsOuter = new QVBoxLayout(cartCards_);
    cardsOuter->setContentsMargins(0, 0, 0, 0);
    cardsOuter->setSpacing(8);
    // The cards get a layout of their own inside the outer one. showCart can then discard all the
    // cards while the stretch that pushes them to the top stays in place.
    cartCardsLayout_ = new QVBoxLayout();
    cartCardsLayout_->setSpacing(8);
    cardsOuter->addLayout(cartCardsLayout_);
    cardsOuter->addStretch(1);
    scroll->setWidget(cartCards_);
    cartStack_->addWidget(scroll);
    // A load that failed with nothing to show says so, rather than reading as an empty cart.
    const FailurePage cartFailed = failurePage(cartStack_, QStringLiteral("cartFailed"));
    cartFailure_ = cartFailed.text;
    cartStack_->addWidget(cartFailed.page);
    // Retry runs the same load as the constructor, so it shows the loading state again and
    // replaces the failure text when it ends.
    connect(cartFailed.retry, &QPushButton::clicked, this, [this] { fireAndForget(loadCart()); });
    column->addWidget(cartStack_, 1);

    footer_ = new QWidget(page);
    footer_->setObjectName(QStringLiteral("cartFooter"));
    auto* footer = new QVBoxLayout(footer_);
    footer->setContentsMargins(0, 4, 0, 0);
    footer->setSpacing(6);
    auto* fields = new QHBoxLayout();
    fields->setSpacing(10);
    instructions_ = new QLineEdit(footer_);
    instructions_->setObjectName(QStringLiteral("doctorInstructions"));
    instructions_->setPlaceholderText(QStringLiteral("Doctor's instructions (avoid coffee, mint, camphor...)"));
    instructions_->setAccessibleName(QStringLiteral("Doctor's instructions"));
    fields->addWidget(instructions_, 2);
    auto* followColumn = new QVBoxLayout();
    followColumn->setSpacing(2);
    auto* followLabel = plain(QStringLiteral("Follow-up days *"), footer_, QStringLiteral("labelSmall"));
    followColumn->addWidget(followLabel);
    followUp_ = new QLineEdit(footer_);
    followUp_->setObjectName(QStringLiteral("followUpDays"));
    followUp_->setAccessibleName(QStringLiteral("Follow-up days"));
    followUp_->setInputMethodHints(Qt::ImhDigitsOnly);
    followColumn->addWidget(followUp_);
    fields->addLayout(followColumn, 1);
    // The follow-up field has a caption above it and this one does not, so it is aligned to the
    // bottom to put both fields on one line.
    fields->setAlignment(instructions_, Qt::AlignBottom);
    footer->addLayout(fields);
    followUpNotRequired_ = new QCheckBox(QStringLiteral("Follow-up not required (NA)"), footer_);
    followUpNotRequired_->setObjectName(QStringLiteral("followUpNotRequired"));
    footer->addWidget(followUpNotRequired_);
    // Ticking the box removes a number typed earlier, so the form cannot hold both a number of
    // days and "not required". Unticking enables the field again but does not bring the number
    // back.
    connect(followUpNotRequired_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) followUp_->clear();
        followUp_->setEnabled(!on);
    });
    checkout_ = new ProgressButton(QString(), footer_);
    checkout_->setObjectName(QStringLiteral("checkoutButton"));
    checkout_->setProperty("variant", QStringLiteral("filled"));
    checkout_->setIdleIcon(MaterialIcons::icon(u"send", c.onPrimary, 18));
    checkout_->setBusyText(QStringLiteral("Sending..."));
    footer->addWidget(checkout_);
    connect(checkout_, &QPushButton::clicked, this, [this] { fireAndForget(checkout()); });
    error_ = plain(QString(), footer_, QStringLiteral("bodySmall"), QStringLiteral("cartError"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.error)));
    footer->addWidget(error_);
    success_ = plain(QString(), footer_, QStringLiteral("bodySmall"), QStringLiteral("cartSuccess"));
    success_->setStyleSheet(QStringLiteral("color: %1;").arg(kDarkGreen.name()));
    footer->addWidget(success_);
    column->addWidget(footer_);

    FormKeys::returnRuns(footer_, checkout_, {instructions_, followUp_});
    return page;
}

// Handles keys for the search field only while the result list is visible and has rows. In other
// cases, and for other keys, the event goes on to the field as usual. Returning true consumes the
// key.
bool PrescriptionScreen::eventFilter(QObject* watched, QEvent* event) {
    // Down from the search field walks into the results; Return there takes the first row that can
    // be added.
    if (watched == search_ && event->type() == QEvent::KeyPress && resultView_->isVisible() && results_->rowCount() > 0) {
        // The cast is valid because the condition above has already checked that this is a key
        // press.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down) {
            resultView_->setFocus(Qt::TabFocusReason);
            resultView_->setCurrentIndex(results_->index(0));
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Rows already in the cart are skipped: if rows 0 and 1 are in the cart, row 2 is
            // chosen. The handler of the signal empties the model before it returns, so the loop
            // must stop after the first choice.
            for (int row = 0; row < results_->rowCount(); ++row) {
                if (results_->inCart(row)) continue;
                Q_EMIT resultView_->chosen(row);
                break;
            }
            // Return is consumed even when every row is already in the cart; then nothing is
            // chosen and the list stays open.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Makes the card for one cart line from its record and keeps no reference to that record. showCart
// finds the remove button by its object name to place it in the tab order, so the name must stay
// the same in both places.
QWidget* PrescriptionScreen::buildCartItem(const Json& line, QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("cartLine"));
    card->setProperty("card", true);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 8, 10);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    auto* badge = plain(json::text(json::at(line, "line_number")), card, {}, QStringLiteral("cartLineNumber"));
    badge->setWordWrap(false);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(28, 28);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; font-weight: 700; }")
                             .arg(AppTheme::cssColor(c.primaryContainer), AppTheme::cssColor(c.primary)));
    top->addWidget(badge, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    auto* name = plain(json::str(line, "remedy_name"), card, {}, QStringLiteral("cartLineName"));
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    names->addWidget(name);
    auto* detail = plain(json::str(line, "remedy_abbreviation") + QStringLiteral(" — ") + json::text(json::at(line, "potency")), card,
                         QStringLiteral("bodySmall"), QStringLiteral("cartLineDetail"));
    detail->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.outline)));
    names->addWidget(detail);
    top->addLayout(names, 1);
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("removeCartLine"));
    remove->setIcon(MaterialIcons::icon(u"delete", c.error, 20));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("Remove"));
    // Includes the medicine's name, so that a screen reader can tell the remove buttons of several
    // cards apart.
    remove->setAccessibleName(QStringLiteral("Remove ") + json::str(line, "remedy_name"));
    top->addWidget(remove, 0, Qt::AlignTop);
    layout->addLayout(top);
    // The id is copied into the handler because the cart list can be replaced while the card is on
    // screen, which would leave a reference to the line dangling.
    const QString lineId = json::text(json::at(line, "id"));
    connect(remove, &QToolButton::clicked, this, [this, lineId] { fireAndForget(removeFromCart(lineId)); });

    auto* dosage = new QFrame(card);
    dosage->setObjectName(QStringLiteral("cartLineDosageBox"));
    dosage->setStyleSheet(QStringLiteral("QFrame#cartLineDosageBox { background: %1; border-radius: 8px; }").arg(AppTheme::cssColor(c.scaffoldBackground)));
    auto* dosageLayout = new QVBoxLayout(dosage);
    dosageLayout->setContentsMargins(10, 8, 10, 8);
    dosageLayout->setSpacing(6);
    dosageLayout->addWidget(plain(json::str(line, "dosage_summary"), dosage, QStringLiteral("bodySmall"), QStringLiteral("cartLineDosage")));
    // Each time of day is looked up in the line under its name in lower case. Chips appear in the
    // order timesOfDay gives, whatever the order in the record.
    QStringList times;
    for (const QString& time : Prescribing::timesOfDay()) {
        if (json::isTrue(line, json::toStd(time.toLower()))) times << time;
    }
    // A line without any marked time gets no chip row, which avoids an empty gap below the dosage
    // text.
    if (!times.isEmpty()) {
        auto* chips = new QWidget(dosage);
        auto* flow = new FlowLayout(chips, 6, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& time : times) flow->addWidget(smallChip(time, chips));
        dosageLayout->addWidget(chips);
    }
    layout->addWidget(dosage);
    return card;
}

// Redraws the whole Cart tab from cart_ and cartState_. Cards are rebuilt each time rather than
// updated, so code that changes the cart only has to change those members and call this.
void PrescriptionScreen::showCart() {
    updateTabLabels();
    // Tells the result model which remedies are already in the cart; eventFilter skips these rows
    // when Return picks one. The set holds remedy ids, not line ids, and a remedy on two lines
    // counts once.
    QSet<QString> ids;
    for (const Json& line : cart_) ids.insert(json::text(json::at(line, "remedy_id")));
    results_->setCartRemedies(std::move(ids));

    // Must be read before the cards are discarded. If the focus sits on a remove button, it is
    // lost with its card, and the search field takes it over further down.
    const bool focusInCards = cartCards_->isAncestorOf(QApplication::focusWidget());
    LayoutItems::discardWidgets(cartCardsLayout_);
    // Collects the widgets in the order Tab should visit them: search, results, the remove button
    // of each card from top to bottom, then the footer. It is built anew each time because the
    // buttons are new.
    QList<QWidget*> order = {search_, resultView_};
    for (const Json& line : cart_) {
        QWidget* card = buildCartItem(line, cartCards_);
        cartCardsLayout_->addWidget(card);
        order << card->findChild<QToolButton*>(QStringLiteral("removeCartLine"));
    }
    cartFailure_->setText(cartState_.error().value_or(QString()));
    // The state decides which page to show and needs to know whether rows are held, because a load
    // or a failure with rows can call for another page than one without.
    switch (cartState_.view(!cart_.empty())) {
        case ListLoadState::View::Loading: cartStack_->setCurrentIndex(0); break;
        case ListLoadState::View::Empty: cartStack_->setCurrentIndex(1); break;
        case ListLoadState::View::Rows: cartStack_->setCurrentIndex(2); break;
        case ListLoadState::View::Failure: cartStack_->setCurrentIndex(3); break;
    }
    // Done after the page switch and only if a card had the focus, so a reload in the background
    // does not pull the cursor out of a footer field.
    if (focusInCards) FormKeys::focusNow(search_);
    order << instructions_ << followUp_ << followUpNotRequired_ << checkout_;
    FormKeys::tabOrder(order);
    showFooter();
}

// Draws the footer from the members alone, so checkout can refresh its button and messages without
// rebuilding the cards. The footer is visible only while the cart has lines.
void PrescriptionScreen::showFooter() {
    footer_->setVisible(!cart_.empty());
    checkout_->setIdleText(Prescribing::checkoutButtonText(static_cast<qsizetype>(cart_.size())));
    checkout_->setBusy(sending_);
    // Text and visibility are set together, so an absent message takes no space in the footer.
    error_->setText(errorText_.value_or(QString()));
    error_->setVisible(errorText_.has_value());
    success_->setText(successText_.value_or(QString()));
    success_->setVisible(successText_.has_value());
}

// Fetches the cart and redraws it twice, once as loading and once with the outcome. Adding,
// removing and checking out all end up here, so several loads can overlap.
QCoro::Task<void> PrescriptionScreen::loadCart() {
    // The user may leave the screen during the wait. This pointer turns null when the screen is
    // destroyed, while the plain this pointer would dangle.
    QPointer<PrescriptionScreen> self(this);
    // The ticket marks this load as the newest. If a second load starts before this one is
    // answered, this reply is dropped and the second load does the final redraw.
    const quint64 ticket = cartState_.begin();
    showCart();
    auto outcome = co_await attempt(repository_->getCart(clinicId_, caseId_));
    // The order of the two checks matters: cartState_ belongs to the screen and may be read only
    // once the screen is known to exist.
    if (!self || !cartState_.isLatest(ticket)) co_return;
    if (outcome.ok()) {
        cart_ = std::move(*outcome.value);
        cartState_.succeeded(ticket);
    } else {
        errorText_ = errorText(outcome.error);
        // The state decides whether a failed load may keep the rows already shown. Only when it
        // answers DropRows is the cart emptied.
        if (cartState_.failed(ticket, *errorText_) == ListLoadState::Failure::DropRows) cart_.clear();
    }
    showCart();
}

// The text is taken by value because the coroutine keeps using it after the signal that passed it
// has ended; a reference could be dangling by then.
QCoro::Task<void> PrescriptionScreen::searchRemedies(QString text) {
    QPointer<PrescriptionScreen> self(this);
    // Counted up before the length check, so that shortening or clearing the field also makes a
    // running request outdated. Its late reply cannot reopen the list.
    const quint64 seq = ++searchSeq_;
    const QString query = text.trimmed();
    // Length is measured without surrounding spaces, so " a " counts as one character and closes
    // the list, while "ar" is sent. The ring is hidden here too, because the outdated request will
    // return without doing so.
    if (query.size() < 2) {
        results_->setResults({});
        resultView_->hide();
        searchRing_->hide();
        co_return;
    }
    searchRing_->show();
    auto outcome = co_await attempt(repository_->searchRemedies(clinicId_, query));
    // A reply to an older text would replace the results of the text now in the field.
    if (!self || seq != searchSeq_) co_return;
    if (outcome.ok()) {
        results_->setResults(std::move(*outcome.value));
        // A search without matches hides the list instead of showing an empty frame.
        resultView_->setVisible(results_->rowCount() > 0);
    }
    // Only the newest request gets this far. An older one that ends first leaves the ring turning
    // for its successor.
    searchRing_->hide();
}

// Asks for the dose, adds the medicine, reloads the cart and then reports the result. The remedy
// is held by value, so it stays usable through all the waits even though the result list it came
// from has been emptied.
QCoro::Task<void> PrescriptionScreen::showAddDialog(Json remedy) {
    QPointer<PrescriptionScreen> self(this);
    auto* dialog = new AddMedicineDialog(remedy, this);
    // The dialog is a child of the screen and can be destroyed along with it or on its own, so it
    // is reached only through this guard after the wait.
    QPointer<AddMedicineDialog> guard(dialog);
    const int result = co_await openDialog(dialog);
    if (!self) co_return;
    // The choice is copied out before the dialog is scheduled for deletion. If the dialog is
    // already gone, an empty choice stands in.
    const Prescribing::DoseChoice choice = guard ? guard->choice() : Prescribing::DoseChoice{};
    if (guard) guard->deleteLater();
    // A cancelled dialog ends here, before any request is sent.
    if (result != QDialog::Accepted) co_return;

    const QString name = json::str(remedy, "name");
    auto added = co_await attempt(repository_->addToCart(clinicId_, caseId_, choice.body(json::text(json::at(remedy, "id")))));
    if (!self) co_return;
    // A refusal leaves the cart as it was, so there is no reload, only an orange bar with the
    // reason.
    if (!added.ok()) {
        MessageOptions options;
        options.background = kOrange;
        MessageBar::show(this, Prescribing::addRefusedText(name, errorText(added.error)), std::move(options));
        co_return;
    }
    // The reload comes before the notice, so that the new line and the count in the tab are up to
    // date when the message appears.
    co_await loadCart();
    if (!self) co_return;
    const Prescribing::Notice notice = Prescribing::addedNotice(name, *added.value);
    MessageOptions options;
    options.background = notice.colour;
    MessageBar::show(this, notice.text, std::move(options));
}

// The id is a copy, since the card whose button started this may be rebuilt during the wait.
QCoro::Task<void> PrescriptionScreen::removeFromCart(QString lineId) {
    QPointer<PrescriptionScreen> self(this);
    auto removed = co_await attempt(repository_->removeFromCart(clinicId_, caseId_, lineId));
    if (!self) co_return;
    // The line stays in the cart with its remove button, so the user can try again.
    if (!removed.ok()) {
        MessageBar::showError(this, QStringLiteral("Could not remove the medicine: ") + errorText(removed.error));
        co_return;
    }
    // The line is taken out of the local list at once, so the card disappears without waiting for
    // another request. The reload after it then fetches the cart as the repository holds it,
    // including the line numbers of the remaining lines.
    std::erase_if(cart_, [&](const Json& line) { return json::text(json::at(line, "id")) == lineId; });
    showCart();
    co_await loadCart();
}

// Checks the form, sends the cart as a prescription, then empties the form, reloads both lists and
// moves to the History tab. A refusal stops before any of the clearing.
QCoro::Task<void> PrescriptionScreen::checkout() {
    QPointer<PrescriptionScreen> self(this);
    // Return in a field or a second click can start this again while a request runs. The flag is
    // set before the first wait, so the second call leaves here and the cart is sent once.
    if (cart_.empty() || sending_) co_return;
    const QString followText = followUp_->text().trimmed();
    const bool notRequired = followUpNotRequired_->isChecked();
    // Follow-up is a required answer: either days are typed or the box is ticked. If both are
    // missing, the message appears, the cursor goes to the field and nothing is sent.
    if (!notRequired && followText.isEmpty()) {
        errorText_ = QStringLiteral("Enter follow-up days, or tick \"Not required (NA)\".");
        showFooter();
        FormKeys::focusNow(followUp_);
        co_return;
    }
    sending_ = true;
    // Messages of an earlier attempt are removed before the new one starts, so an old error does
    // not stand next to the busy button.
    errorText_.reset();
    successText_.reset();
    showFooter();
    // Stays empty when follow-up is not required, which keeps "no follow-up" distinct from zero
    // days. A text of "14" becomes the number 14.
    std::optional<qint64> followUpDays;
    if (!notRequired) {
        bool ok = false;
        const qint64 days = followText.toLongLong(&ok);
        if (ok) followUpDays = days;
    }
    auto outcome = co_await attempt(repository_->checkout(clinicId_, caseId_, followUpDays, instructions_->text().trimmed()));
    if (!self) co_return;
    if (!outcome.ok()) {
        // The cart stays as it is and the fields keep their texts, so the doctor can complete and resend.
        errorText_ = Prescribing::checkoutErrorText(errorText(outcome.error));
        // The failure is stored as an exception pointer, and rethrowing it is the way to learn its
        // type. An ApiException may carry details that give a better text than the general one set
        // above; for other exceptions the general text stays.
        try {
            std::rethrow_exception(outcome.error);
        } catch (const ApiException& refusal) {
            if (auto listed = Prescribing::checkoutErrorText(refusal.detailValue())) errorText_ = std::move(listed);
        } catch (...) {
        }
        // Must be reset before the redraw, or the button would stay busy and later attempts would
        // be turned away.
        sending_ = false;
        showFooter();
        co_return;
    }
    instructions_->clear();
    followUp_->clear();
    // If the box was ticked, this also runs its toggled handler, which enables the follow-up field
    // for the next prescription.
    followUpNotRequired_->setChecked(false);
    // The lines went out as the prescription: none of them waits in the cart any more, even when
    // the reload below fails.
    cart_.clear();
    // The sending flag stays set through both reloads, so the redraws they cause keep the button
    // busy until the lists are current.
    co_await loadCart();
    if (!self) co_return;
    co_await loadHistory();
    if (!self) co_return;
    // The reply is still held by this coroutine, so it can be read after the reloads. The fixed
    // text is the fallback passed along for the message.
    successText_ = json::str(*outcome.value, "message", QStringLiteral("Prescription created."));
    sending_ = false;
    showFooter();
    tabs_->setCurrentIndex(HistoryTab);
    // The notice about the closed case appears only when the reply marks the case as closed;
    // otherwise the switch to the History tab is the last step.
    if (json::isTrue(*outcome.value, "case_closed")) {
        MessageOptions options;
        options.background = QColor(0x2E, 0x7D, 0x32);
        options.durationMs = 4000;
        MessageBar::show(this, QStringLiteral("✅ Case closed and marked as Completed."), std::move(options));
    }
}

// ---------------------------------------------------------------------------------------------
// The History tab

QWidget* PrescriptionScreen::buildHistoryTab() {
    QVBoxLayout* column = nullptr;
    QWidget* page = centred(pages_, &column);
    page->setObjectName(QStringLiteral("historyTab"));
    historyStack_ = new QStackedWidget(page);
    historyStack_->addWidget(ringPage(historyStack_));
    historyStack_->addWidget(emptyState(u"receipt_long", QStringLiteral("No prescriptions yet."), QString(), historyStack_,
                                        QStringLiteral("historyEmpty")));
    historyModel_ = new PrescriptionHistoryModel(this);
    historyView_ = new PrescriptionHistoryView(historyModel_, historyStack_);
    historyView_->setObjectName(QStringLiteral("historyList"));
    historyStack_->addWidget(historyView_);
    const FailurePage historyFailed = failurePage(historyStack_, QStringLiteral("historyFailed"));
    historyFailure_ = historyFailed.text;
    historyStack_->addWidget(historyFailed.page);
    connect(historyFailed.retry, &QPushButton::clicked, this, [this] { fireAndForget(loadHistory()); });
    column->addWidget(historyStack_, 1);
    // The row is checked against the model, because prescriptionAt needs an existing row. The
    // record is handed to the coroutine by value, so a reload of the list during the request does
    // no harm.
    connect(historyView_, &PrescriptionHistoryView::billingRequested, this, [this](int row) {
        if (row >= 0 && row < historyModel_->rowCount()) fireAndForget(showBillingSheet(historyModel_->prescriptionAt(row)));
    });
    FormKeys::focusOnShow(page, historyView_);
    return page;
}

void PrescriptionScreen::showHistory() {
    updateTabLabels();
    historyModel_->setPrescriptions(history_);
    historyFailure_->setText(historyLoadError_.value_or(QString()));
    // The first condition that holds wins. A running load shows the ring even if rows are held;
    // then rows win over an error, so two prescriptions and a failed reload give page 2. The
    // failure page appears only with nothing to list, and the empty state only without an error as
    // well.
    historyStack_->setCurrentIndex(historyLoading_ ? 0 : !history_.empty() ? 2 : historyLoadError_ ? 3 : 1);
}

// Works like loadCart but with its own counter and flags. The constructor, the retry button and a
// successful checkout start it.
QCoro::Task<void> PrescriptionScreen::loadHistory() {
    QPointer<PrescriptionScreen> self(this);
    // With two loads running, numbered 1 and 2, the reply to 1 no longer matches the counter and
    // is dropped. The flag stays set until load 2 ends, so the ring does not vanish early.
    const quint64 seq = ++historySeq_;
    historyLoading_ = true;
    showHistory();
    auto outcome = co_await attempt(repository_->listCasePrescriptions(clinicId_, caseId_));
    if (!self || seq != historySeq_) co_return;
    // A failure keeps the list held; with nothing held it says so rather than "No prescriptions yet.".
    if (outcome.ok()) {
        history_ = std::move(*outcome.value);
        historyLoadError_.reset();
    } else {
        historyLoadError_ = errorText(outcome.error);
    }
    historyLoading_ = false;
    showHistory();
}

// Fetches the sheet first and opens the dialog afterwards. A failed request still opens it, with
// an empty optional in place of the sheet, so the click has a visible result.
QCoro::Task<void> PrescriptionScreen::showBillingSheet(Json prescription) {
    QPointer<PrescriptionScreen> self(this);
    auto outcome = co_await attempt(repository_->getBillingSheet(clinicId_, caseId_, json::text(json::at(prescription, "id"))));
    if (!self) co_return;
    auto* dialog = new RichBillingDialog(outcome.ok() ? std::optional<Json>(*outcome.value) : std::nullopt, this, &services_.get<Clipboard>());
    // The dialog is a child of the screen, so leaving the screen may delete it during the wait.
    // The guard prevents a second deletion.
    QPointer<RichBillingDialog> guard(dialog);
    co_await openDialog(dialog);
    if (guard) guard->deleteLater();
}

// ---------------------------------------------------------------------------------------------
// The Code Lookup tab

QWidget* PrescriptionScreen::buildLookupTab() {
    const AppColors& c = AppTheme::current().colors;
    ScrollColumn page = scrollColumn(pages_, kColumnWidth, QMargins(16, 16, 16, 24));
    page.scroll->setObjectName(QStringLiteral("lookupTab"));
    QWidget* col = page.column;
    page.layout->setSpacing(12);
    page.layout->addWidget(plain(QStringLiteral("Remedy Code Lookup"), col, QStringLiteral("titleLarge")));
    auto* intro = plain(QStringLiteral("Enter the code printed on a prescription to identify the remedy. Only accessible to logged-in doctors."), col,
                        QStringLiteral("bodyMedium"));
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.outline)));
    page.layout->addWidget(intro);

    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    lookupField_ = new QLineEdit(col);
    lookupField_->setObjectName(QStringLiteral("lookupCode"));
    lookupField_->setPlaceholderText(QStringLiteral("Enter medicine batch code"));
    lookupField_->setAccessibleName(QStringLiteral("Medicine code"));
    // Only a hint for on-screen keyboards; it does not change what is typed. lookupCode converts
    // the code to upper case itself.
    lookupField_->setInputMethodHints(Qt::ImhPreferUppercase);
    AccessibleNames::addDecoration(lookupField_, MaterialIcons::icon(u"qr_code", c.outline, 18));
    row->addWidget(lookupField_, 1);
    lookupButton_ = new ProgressButton(QStringLiteral("Look Up"), col);
    lookupButton_->setObjectName(QStringLiteral("lookupButton"));
    lookupButton_->setProperty("variant", QStringLiteral("filled"));
    lookupButton_->setBusyText(QString());
    row->addWidget(lookupButton_);
    page.layout->addLayout(row);
    connect(lookupButton_, &QPushButton::clicked, this, [this] { fireAndForget(lookupCode()); });
    // Enter in the field looks up at once, even while an earlier look-up is still running.
    connect(lookupField_, &QLineEdit::returnPressed, this, [this] { fireAndForget(lookupCode()); });

    auto* found = new QFrame(col);
    found->setObjectName(QStringLiteral("lookupFound"));
    found->setStyleSheet(QStringLiteral("QFrame#lookupFound { background: %1; border-radius: 10px; }").arg(AppTheme::cssColor(c.primaryContainer)));
    auto* foundLayout = new QVBoxLayout(found);
    foundLayout->setContentsMargins(14, 12, 14, 12);
    foundLayout->setSpacing(6);
    auto* foundHead = new QHBoxLayout();
    foundHead->addWidget(MaterialIcons::label(u"check", kDarkGreen, 20, found));
    auto* foundTitle = plain(QStringLiteral("Remedy Found"), found);
    foundTitle->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(kDarkGreen.name()));
    foundHead->addWidget(foundTitle, 1);
    foundLayout->addLayout(foundHead);
    // Adds one row with a caption and an empty value, and returns the value label so that
    // showLookup can fill it later. The fixed caption width lines up the values of all rows.
    const auto infoRow = [found, foundLayout](const QString& label, const QString& name) {
        auto* line = new QHBoxLayout();
        auto* caption = plain(label, found, QStringLiteral("labelMedium"));
        caption->setFixedWidth(110);
        line->addWidget(caption, 0, Qt::AlignTop);
        auto* value = plain(QString(), found, {}, name);
        value->setStyleSheet(QStringLiteral("font-weight: 600;"));
        // Plain labels cannot be selected, so this is what allows the code or name to be copied
        // with the mouse.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(value, 1);
        foundLayout->addLayout(line);
        return value;
    };
    foundCode_ = infoRow(QStringLiteral("Code"), QStringLiteral("foundCode"));
    foundName_ = infoRow(QStringLiteral("Remedy name"), QStringLiteral("foundName"));
    foundAbbreviation_ = infoRow(QStringLiteral("Abbreviation"), QStringLiteral("foundAbbreviation"));
    lookupFound_ = found;
    page.layout->addWidget(found);

    auto* missing = new QFrame(col);
    missing->setObjectName(QStringLiteral("lookupMissing"));
    missing->setStyleSheet(QStringLiteral("QFrame#lookupMissing { background: #FFF3E0; border: 1px solid #FFCC80; border-radius: 10px; }"));
    auto* missingLayout = new QHBoxLayout(missing);
    missingLayout->setContentsMargins(14, 10, 14, 10);
    missingLayout->addWidget(MaterialIcons::label(u"info", kOrange, 20, missing));
    missingLayout->addWidget(plain(QStringLiteral("No remedy found for that code."), missing), 1);
    lookupMissing_ = missing;
    page.layout->addWidget(missing);

    auto* privacy = plain(QStringLiteral("🔒 Patients see only the opaque code (e.g. B-7K2A) on their slip. This lookup screen is only available inside "
                                         "the Velmora app."),
                          col, QStringLiteral("bodySmall"), QStringLiteral("lookupPrivacy"));
    privacy->setStyleSheet(QStringLiteral("QLabel { background: #E3F2FD; color: #0D47A1; border-radius: 10px; padding: 10px 14px; }"));
    page.layout->addWidget(privacy);
    page.layout->addStretch(1);
    // Puts the cursor in the code field when this page comes into view, so a code can be typed
    // without a click.
    FormKeys::focusOnShow(page.scroll, lookupField_);
    return page.scroll;
}

// Draws the look-up from its result, its running flag and the text in the field. At most one of
// the two answer frames is visible at a time.
void PrescriptionScreen::showLookup() {
    lookupButton_->setBusy(lookupRunning_);
    lookupFound_->setVisible(lookupResult_.has_value());
    // The labels are written only when there is a result. Otherwise they keep their old texts,
    // which are not seen because the frame around them is hidden.
    if (lookupResult_) {
        foundCode_->setText(json::text(json::at(*lookupResult_, "remedy_code")));
        foundName_->setText(json::text(json::at(*lookupResult_, "name")));
        foundAbbreviation_->setText(json::text(json::at(*lookupResult_, "abbreviation")));
    }
    // "Not found" needs all three conditions: no result, some text in the field and no look-up
    // running. The first call, with an empty field, therefore shows neither frame, and typing
    // alone does not bring the message up because it does not call this function.
    lookupMissing_->setVisible(!lookupResult_ && !lookupField_->text().isEmpty() && !lookupRunning_);
}

QCoro::Task<void> PrescriptionScreen::lookupCode() {
    QPointer<PrescriptionScreen> self(this);
    // Spaces are cut and letters raised, so " b-7k2a " is looked up as "B-7K2A". The field itself
    // keeps what was typed.
    const QString code = lookupField_->text().trimmed().toUpper();
    // An empty field sends no request and leaves the answer to the previous look-up on the screen.
    if (code.isEmpty()) co_return;
    const quint64 seq = ++lookupSeq_;
    lookupRunning_ = true;
    // The earlier answer is removed before the request goes out, so it cannot be taken for the
    // answer to the new code.
    lookupResult_.reset();
    showLookup();
    std::optional<Json> found = co_await repository_->lookupRemedyByCode(clinicId_, code);
    // Return can start a new look-up while this one waits. The older reply then leaves here
    // without touching the running flag, which belongs to the newer look-up.
    if (!self || seq != lookupSeq_) co_return;
    lookupResult_ = std::move(found);
    lookupRunning_ = false;
    showLookup();
    // Returns the cursor to the field after the answer is drawn, ready for the next code.
    FormKeys::focusNow(lookupField_);
}
