/*
 * Shows the saved delivery addresses as cards, in a stack that switches between a loading pane,
 * the content and a failure page. The constructor starts the first request at once, but the
 * widgets are built at the first show, so a reply can come before there is anything to draw;
 * sync() then returns early and build() catches up with its own sync(). load() alone changes
 * addresses_. Editing, making default and deleting each end in load() after success, so the cards
 * show the server's answer. Each coroutine tests a QPointer to the page after waiting, since the
 * page may have been destroyed meanwhile.
 */
#include "features/patient_portal/store/addresses_page.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/loading_pane.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/list_pages.h"
#include "features/patient_portal/store/address_editor_dialog.h"
#include "features/patient_portal/store/checkout_records.h"
#include "features/patient_portal/data/store_repository.h"
#include "features/patient_portal/store/store_page_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The card's menu opens with the menu key or Shift+F10 as with a click.
class MenuKeys : public QObject {
public:
    // The button is both the watched object and the parent, so the filter lives exactly as long as
    // the button and the caller keeps no pointer to it.
    explicit MenuKeys(QToolButton* button) : QObject(button), button_(button) { button->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The menu key counts with any modifiers, but F10 needs Shift and nothing else:
        // Ctrl+Shift+F10 goes on to the button.
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            // showMenu() returns only after the menu has closed. Returning true then keeps the key
            // press from the button's own handling.
            button_->showMenu();
            return true;
        }
        return false;
    }

private:
    QToolButton* button_;
};

}  // namespace

AddressesPage::AddressesPage(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services), repository_(std::make_unique<StoreRepository>(services)) {
    setObjectName(QStringLiteral("addressesPage"));
    // Runs up to the first wait inside the constructor. The sync() that load() calls on the way
    // does nothing yet, because built_ is still false.
    fireAndForget(load());
}

// Defined here because the header only forward-declares StoreRepository, and the unique_ptr needs
// the complete type to delete it.
AddressesPage::~AddressesPage() = default;

// Compares without regard to case, so "WORK" and "Work" give the same icon. An empty or
// self-chosen label such as "Parents" falls through to the house.
QString AddressesPage::addressIcon(const QString& label) {
    const QString lower = label.toLower();
    if (lower == QLatin1String("work")) return QStringLiteral("work");
    if (lower == QLatin1String("other")) return QStringLiteral("place");
    return QStringLiteral("home");
}

// A widget can be shown many times; built_ limits the building to the first. Building comes before
// the base call so that the page is complete when it appears.
void AddressesPage::showEvent(QShowEvent* event) {
    if (!built_) build();
    QWidget::showEvent(event);
}

void AddressesPage::build() {
    // Must be set before the sync() at the end of this method, which returns at once while it is
    // false.
    built_ = true;
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);
    progress_ = LoadingPane::create(stack_, QString(), QStringLiteral("Loading the addresses"));
    stack_->addWidget(progress_);

    ScrollColumn page = scrollColumn(stack_, 900, QMargins(20, 18, 20, 24));
    content_ = page.scroll;
    content_->setObjectName(QStringLiteral("addressesContent"));
    auto* header = new QHBoxLayout;
    header->addWidget(StorePageParts::pageTitle(QStringLiteral("Saved addresses"), page.column), 1);
    QToolButton* refresh = StorePageParts::refreshButton(page.column, QStringLiteral("addressesRefresh"));
    header->addWidget(refresh);
    auto* add = new QPushButton(MaterialIcons::icon(u"add_location_alt", Qt::white, 18), QStringLiteral("Add address"), page.column);
    add->setObjectName(QStringLiteral("addressesAdd"));
    add->setProperty("variant", "filled");
    header->addWidget(add);
    page.layout->addLayout(header);
    auto* cardsHost = new QWidget(page.column);
    cards_ = new QVBoxLayout(cardsHost);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(10);
    page.layout->addWidget(cardsHost);
    // The empty card sits in the content column below the header, so Refresh and Add address stay
    // within reach when there are no addresses.
    empty_ = new QFrame(page.column);
    empty_->setObjectName(QStringLiteral("addressesEmpty"));
    empty_->setProperty("card", true);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(32, 32, 32, 32);
    auto* pin = new QLabel(empty_);
    MaterialIcons::setOn(pin, u"location_on", c.primary, 48);
    pin->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(pin);
    auto* emptyTitle = new QLabel(QStringLiteral("No saved addresses"), empty_);
    AppTheme::applyTextStyle(emptyTitle, theme.text.titleLarge);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyTitle);
    auto* emptyLine = new QLabel(QStringLiteral("Save Home, Work or other addresses once and use them at checkout."), empty_);
    emptyLine->setAlignment(Qt::AlignCenter);
    emptyLine->setWordWrap(true);
    emptyLayout->addWidget(emptyLine);
    page.layout->addWidget(empty_);
    page.layout->addStretch(1);
    stack_->addWidget(content_);

    FailurePageOptions options;
    options.heading = QStringLiteral("Saved addresses could not be loaded.");
    FailurePage failure = failurePage(stack_, QStringLiteral("addressesFailure"), options);
    failure_ = failure.page;
    failureText_ = failure.text;
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    stack_->addWidget(failure_);

    // No record means a new address; the card menus pass their record to the same method to edit
    // it.
    connect(add, &QPushButton::clicked, this, [this] { fireAndForget(edit(std::nullopt)); });
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(load()); });
    FormKeys::reloadOn(this, [this] { fireAndForget(load()); });
    FormKeys::focusOnShow(this, add);
    // Draws the state reached since the constructor, which may be a load still running, a finished
    // list or a failure.
    sync();
}

// Makes all cards again from addresses_ and then picks the stack's page from list_. It sends no
// request, and load() calls it both before and after its wait.
void AddressesPage::sync() {
    if (!built_) return;
    // takeAt() removes only the layout's entry, so the card is also hidden and detached.
    // deleteLater() leaves the deletion to the event loop, so a card is not destroyed in the
    // middle of a signal from its own menu.
    while (QLayoutItem* item = cards_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // An item taken from a layout belongs to the caller.
        delete item;
    }
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    QWidget* host = cards_->parentWidget();
    for (std::size_t i = 0; i < addresses_.size(); ++i) {
        // A copy, because the Edit action keeps the record while a later load may replace
        // addresses_.
        const Json address = addresses_[i];
        const QString id = json::text(json::at(address, "id"));
        auto* card = new QFrame(host);
        // Names count positions, not address ids: after a delete, addressCard_0 can be a different
        // address.
        card->setObjectName(QStringLiteral("addressCard_%1").arg(i));
        card->setProperty("card", true);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 14, 10, 14);
        row->setSpacing(14);
        auto* badge = new QLabel(card);
        badge->setObjectName(QStringLiteral("addressBadge_%1").arg(i));
        badge->setFixedSize(44, 44);
        badge->setAlignment(Qt::AlignCenter);
        // The radius of 22 is half the fixed 44 pixel side, which makes the badge a circle.
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 22px; }").arg(AppTheme::cssColor(c.primaryContainer)));
        const QString symbol = addressIcon(json::text(json::at(address, "label")));
        badge->setProperty("symbol", symbol);
        MaterialIcons::setOn(badge, symbol, c.primary, 22);
        row->addWidget(badge, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* first = new QHBoxLayout;
        first->setSpacing(8);
        auto* label = new QLabel(json::has(address, "label") ? json::text(json::at(address, "label")) : QStringLiteral("Address"), card);
        label->setObjectName(QStringLiteral("addressLabel_%1").arg(i));
        // QLabel would otherwise guess the format and render a saved text such as "<b>Home</b>" as
        // markup.
        label->setTextFormat(Qt::PlainText);
        TextStyle bold = theme.text.bodyLarge;
        bold.pixelSize = 16;
        bold.weight = 700;
        AppTheme::applyTextStyle(label, bold);
        first->addWidget(label);
        if (json::isTrue(address, "is_default")) {
            auto* chip = new QLabel(QStringLiteral("Default"), card);
            chip->setObjectName(QStringLiteral("addressDefault_%1").arg(i));
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 1px 8px; font-size: 11px; }")
                                    .arg(AppTheme::cssColor(c.primaryContainer)));
            first->addWidget(chip);
        }
        first->addStretch(1);
        texts->addLayout(first);
        auto* recipient = new QLabel(json::str(address, "recipient_name"), card);
        recipient->setTextFormat(Qt::PlainText);
        TextStyle semi = theme.text.bodyMedium;
        semi.weight = 600;
        AppTheme::applyTextStyle(recipient, semi);
        texts->addWidget(recipient);
        auto* summary = new QLabel(CheckoutRecords::addressSummary(address), card);
        summary->setTextFormat(Qt::PlainText);
        summary->setWordWrap(true);
        TextStyle muted = theme.text.bodySmall;
        muted.color = c.onSurfaceVariant;
        AppTheme::applyTextStyle(summary, muted);
        texts->addWidget(summary);
        row->addLayout(texts, 1);
        auto* menuButton = new QToolButton(card);
        menuButton->setObjectName(QStringLiteral("addressMenu_%1").arg(i));
        menuButton->setIcon(MaterialIcons::icon(u"more_vert", c.onSurface, 22));
        menuButton->setToolTip(QStringLiteral("Address actions (menu key or Shift+F10)"));
        menuButton->setAccessibleName(QStringLiteral("Actions for ") + label->text());
        // The button has no action of its own, so a click opens the menu without a delay.
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        // setMenu() does not take ownership; the button as parent makes the menu go with its card.
        auto* menu = new QMenu(menuButton);
        QAction* editAction = menu->addAction(QStringLiteral("Edit"));
        QAction* defaultAction = menu->addAction(QStringLiteral("Make default"));
        QAction* deleteAction = menu->addAction(QStringLiteral("Delete"));
        editAction->setData(QStringLiteral("edit"));
        defaultAction->setData(QStringLiteral("default"));
        deleteAction->setData(QStringLiteral("delete"));
        menuButton->setMenu(menu);
        new MenuKeys(menuButton);
        connect(editAction, &QAction::triggered, this, [this, address] { fireAndForget(edit(address)); });
        // The id is captured by value, so the action still means this address if the list changes
        // while the menu is open.
        connect(defaultAction, &QAction::triggered, this, [this, id] { fireAndForget(makeDefault(id)); });
        connect(deleteAction, &QAction::triggered, this, [this, id] { fireAndForget(remove(id)); });
        row->addWidget(menuButton, 0, Qt::AlignTop);
        cards_->addWidget(card);
    }
    empty_->setVisible(addresses_.empty());
    // The empty state is a card among the page's own parts.
    ListPages{progress_, content_, content_, failure_, failureText_}.show(stack_, list_.view(!addresses_.empty()), list_.error());
}

// Overlapping loads are settled by tickets: if Refresh is pressed twice, the first reply finds
// that its ticket is no longer the latest and is dropped, even when it arrives last.
QCoro::Task<void> AddressesPage::load() {
    QPointer<AddressesPage> self(this);
    const quint64 ticket = list_.begin();
    sync();
    Outcome<std::vector<Json>> reply = co_await attempt(repository_->addresses());
    // The pointer is tested first because list_ is a member of the page and is gone with it.
    if (!self || !list_.isLatest(ticket)) co_return;
    if (reply.ok()) {
        addresses_ = std::move(*reply.value);
        list_.succeeded(ticket);
    } else if (list_.failed(ticket, errorText(reply.error)) == ListLoadState::Failure::DropRows) {
        // No message bar in this branch; the error text given to failed() is read back through
        // list_.error() in sync().
        addresses_.clear();
    } else {
        // A failed reload keeps the cards and says so.
        MessageBar::showError(this, QStringLiteral("Could not load addresses: ") + errorText(reply.error));
    }
    sync();
}

// Completes after the dialog has closed and, if something was saved, after the list has been
// loaded again. A cancelled dialog causes no request.
QCoro::Task<void> AddressesPage::edit(std::optional<Json> address) {
    QPointer<AddressesPage> self(this);
    const bool saved = co_await AddressEditorDialog::edit(this, services_, std::move(address));
    if (!self || !saved) co_return;
    co_await load();
}

// The id is taken by value since a coroutine keeps its own copy across the wait, where a reference
// could dangle.
QCoro::Task<void> AddressesPage::makeDefault(QString id) {
    QPointer<AddressesPage> self(this);
    Outcome<std::monostate> sent = co_await attempt(repository_->makeDefaultAddress(id));
    if (!self) co_return;
    // On failure nothing is reloaded and the cards stay as they were, because no local change was
    // made beforehand.
    if (sent.error) {
        MessageBar::showError(this, errorText(sent.error));
        co_return;
    }
    co_await load();
}

// The card stays visible until the reload that follows a successful delete; nothing is taken out
// of addresses_ here.
QCoro::Task<void> AddressesPage::remove(QString id) {
    QPointer<AddressesPage> self(this);
    Outcome<std::monostate> sent = co_await attempt(repository_->deleteAddress(id));
    if (!self) co_return;
    if (sent.error) {
        MessageBar::showError(this, errorText(sent.error));
        co_return;
    }
    co_await load();
}
