/*
 * Builds a store's settings page: delivery fields with a Save button, a loyalty rules card, and
 * coupons with switches and a create dialog. The constructor lays out the page and starts load(),
 * which fills the fields, shows the page, adds the loyalty card and then fetches the coupons. A
 * successful switch or creation of a coupon ends in loadCoupons() and showCoupons(), which
 * rebuilds the cards from coupons_, while save() leaves the fields as typed. Requests are awaited
 * in coroutines, and the tab can be destroyed meanwhile, so a QPointer is checked after the wait
 * before members are touched.
 */
#include "features/admin/presentation/store_settings_tab.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/uppercase_validator.h"
#include "features/admin/data/store_records.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/admin/presentation/loyalty_rules_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace AdminWidgets;
namespace S = StoreRecords;

namespace {

// The values are page indexes of stack_ and must follow the order of adding: addLoadPages() brings
// progress and failure first, and the scroll area comes third as index 2.
enum Page { Loading, Failed, Ready };
// The same rule holds for couponStack_: rows, empty text and failure row are added in this order.
enum CouponPage { CouponRows, CouponsEmpty, CouponsFailed };

QLabel* problemLabel(QWidget* parent, const QString& name) {
    QLabel* label = plain(QString(), parent, name, "bodySmall");
    label->setStyleSheet(QStringLiteral("QLabel { color: #C62828; }"));
    label->setVisible(false);
    return label;
}

QLineEdit* captioned(QVBoxLayout* column, QWidget* parent, const QString& caption, const QString& name, const QString& text) {
    auto* label = new QLabel(caption, parent);
    column->addWidget(label);
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    label->setBuddy(edit);
    column->addWidget(edit);
    return edit;
}

}  // namespace

// Lays out the page behind the progress view. The start texts given to the fields are overwritten
// by load() before the page is shown.
StoreSettingsTab::StoreSettingsTab(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services), repository_(services) {
    setObjectName(QStringLiteral("storeSettingsTab"));
    const AppColors& colors = AppTheme::current().colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    const LoadPages pages = addLoadPages(stack_, this, 40, QStringLiteral("storeSettingsFailure"),
                                         QStringLiteral("The store settings could not be loaded."), [this] { fireAndForget(load()); });
    pages.loading->setObjectName(QStringLiteral("storeSettingsLoading"));
    failureText_ = pages.failure.text;

    auto* scroll = new QScrollArea(stack_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    page_ = new QWidget(scroll);
    page_->setObjectName(QStringLiteral("storeSettingsPage"));
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(heading(QStringLiteral("Pharmacy operations"), page_, "headlineSmall"));
    QLabel* intro = plain(QStringLiteral("Control delivery pricing, GST defaults, courier origin and customer coupons from one place."), page_);
    intro->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.outline.name()));
    column->addWidget(intro);

    // Delivery settings.
    QVBoxLayout* d = nullptr;
    QWidget* deliveryCard = card(page_, &d, QStringLiteral("deliverySettingsCard"));
    column->addWidget(deliveryCard);
    d->addWidget(heading(QStringLiteral("Delivery settings"), deliveryCard, "titleMedium"));
    auto* grid = new QWidget(deliveryCard);
    auto* flow = new FlowLayout(grid, 16, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    // fields_ keeps the order of settingFields(). load() and save() match texts to fields by
    // position alone, so settingTexts() and settingsBody() have to use the same order.
    for (const S::SettingField& f : S::settingFields()) {
        auto* box = new QWidget(grid);
        box->setFixedWidth(f.width);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        fields_ << captioned(boxColumn, box, QString::fromUtf8(f.label), QStringLiteral("setting_") + QString::fromLatin1(f.key),
                             QString::fromUtf8(f.start));
        // The hint only steers on-screen keyboards and does not stop other characters, so the
        // texts still go through settingsBody() when saving.
        if (f.kind != S::SettingField::Text) fields_.last()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        flow->addWidget(box);
    }
    d->addWidget(grid);
    problem_ = problemLabel(deliveryCard, QStringLiteral("settingsProblem"));
    d->addWidget(problem_);
    save_ = button(QStringLiteral("Save delivery settings"), "filled", QString(), deliveryCard, QStringLiteral("settingsSave"));
    d->addWidget(save_, 0, Qt::AlignLeft);

    // The loyalty card takes its place once the settings have been read.
    loyaltySlot_ = new QVBoxLayout();
    loyaltySlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(loyaltySlot_);

    // Coupons.
    auto* couponHead = new QHBoxLayout();
    couponHead->addWidget(heading(QStringLiteral("Coupons / vouchers"), page_, "titleMedium"), 1);
    create_ = button(QStringLiteral("Create coupon"), "filled", QStringLiteral("add"), page_, QStringLiteral("createCoupon"), Qt::white);
    couponHead->addWidget(create_);
    column->addLayout(couponHead);
    couponStack_ = new QStackedWidget(page_);
    couponRows_ = new QWidget(couponStack_);
    couponRows_->setObjectName(QStringLiteral("couponRows"));
    auto* rowsLayout = new QVBoxLayout(couponRows_);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(8);
    couponStack_->addWidget(couponRows_);
    QLabel* empty = plain(QString::fromLatin1(kNoCoupons), couponStack_, QStringLiteral("couponsEmpty"));
    couponStack_->addWidget(empty);
    auto* failed = new QWidget(couponStack_);
    auto* failedLayout = new QHBoxLayout(failed);
    failedLayout->setContentsMargins(0, 0, 0, 0);
    couponFailure_ = plain(QString(), failed, QStringLiteral("couponsFailure"));
    couponFailure_->setStyleSheet(QStringLiteral("QLabel { color: #C62828; }"));
    failedLayout->addWidget(couponFailure_, 1);
    QPushButton* retryCoupons = button(QStringLiteral("Retry"), "outlined", QStringLiteral("refresh"), failed, QStringLiteral("couponsRetry"));
    failedLayout->addWidget(retryCoupons);
    couponStack_->addWidget(failed);
    column->addWidget(couponStack_);
    column->addStretch(1);
    scroll->setWidget(page_);
    stack_->addWidget(scroll);

    // The chain holds only the fields, Save and Create coupon so far; it is set again when the
    // loyalty card or the switches are added.
    chainTabs();
    FormKeys::returnRuns(page_, save_, fields_);
    FormKeys::focusOnShow(page_, fields_.first());
    connect(save_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    connect(create_, &QPushButton::clicked, this, [this] { fireAndForget(addCoupon()); });
    connect(retryCoupons, &QPushButton::clicked, this, [this] { fireAndForget(loadCoupons()); });
    setFocusProxy(fields_.first());
    // A QCoro task runs at once up to its first suspension, so load() uses stack_ before the
    // constructor returns. The call therefore comes last.
    fireAndForget(load());
}

// Shows the page only after the settings have been read. Ready is set before the coupons are
// fetched, so a coupon failure stays in the coupon area and leaves the delivery fields usable.
QCoro::Task<void> StoreSettingsTab::load() {
    QPointer<StoreSettingsTab> self(this);
    stack_->setCurrentIndex(Loading);
    const Outcome<Json> settings = co_await attempt(repository_.settings());
    if (!self) co_return;
    if (settings.error) {
        failureText_->setText(errorText(settings.error));
        stack_->setCurrentIndex(Failed);
        co_return;
    }
    const QStringList texts = S::settingTexts(*settings.value);
    // value(i) gives an empty string if texts is shorter than fields_, where plain indexing would
    // run out of range.
    for (int i = 0; i < fields_.size(); ++i) fields_[i]->setText(texts.value(i));
    stack_->setCurrentIndex(Ready);
    // The check keeps the slot to one editor. Its widgets are new to the page, so the tab chain is
    // set again.
    if (!loyalty_) {
        loyalty_ = new LoyaltyRulesEditor(services_, LoyaltyRulesEditor::Layout::StoreCard, page_);
        loyaltySlot_->addWidget(loyalty_);
        chainTabs();
    }
    FormKeys::focusNow(fields_.first());
    co_await loadCoupons();
}

// Fetches the coupons under a ticket. If two switches finish close together, two loads overlap;
// the second holds the latest ticket, so the first one's rows are dropped even when they arrive
// last.
QCoro::Task<void> StoreSettingsTab::loadCoupons() {
    QPointer<StoreSettingsTab> self(this);
    const quint64 ticket = couponState_.begin();
    Outcome<std::vector<Json>> rows = co_await attempt(repository_.coupons());
    if (!self || !couponState_.isLatest(ticket)) co_return;
    if (rows.ok()) {
        coupons_ = std::move(*rows.value);
        couponState_.succeeded(ticket);
    } else if (couponState_.failed(ticket, errorText(rows.error)) == ListLoadState::Failure::DropRows) {
        // With the rows gone, showCoupons() tells view() that there is no list to keep on show.
        coupons_.clear();
    } else {
        // The list on show stays; the bar says the reload failed.
        snack(this, errorText(rows.error), true);
    }
    showCoupons();
}

// Redraws the coupon area from members alone, without a request. The order matters: the focus is
// read from the old switches before they go and given to a new one after the tab chain is set.
void StoreSettingsTab::showCoupons() {
    // The cards are rebuilt whole: a store keeps a handful of coupons.
    auto* rows = qobject_cast<QVBoxLayout*>(couponRows_->layout());
    // A switch that had the keyboard keeps it across the rebuild.
    QString focusedId = focusedCoupon_;
    // A switch that has the keyboard now outranks the remembered one, since the user may have
    // moved on while the request ran.
    for (QWidget* box : switches_)
        if (box && box->hasFocus()) focusedId = box->property("couponId").toString();
    // Used once, so a later rebuild does not pull the keyboard back to this coupon.
    focusedCoupon_.clear();
    // deleteLater() keeps the old cards alive until the event loop runs, so they leave the layout
    // and are hidden at once; otherwise old and new cards could show together.
    for (QWidget* old : couponRows_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        rows->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    switches_.clear();
    for (const Json& coupon : coupons_) {
        QVBoxLayout* c = nullptr;
        QWidget* frame = card(couponRows_, &c, QStringLiteral("couponCard"));
        auto* line = new QHBoxLayout();
        auto* texts = new QVBoxLayout();
        QLabel* code = plain(S::couponCode(coupon), frame, QStringLiteral("couponCode"), "titleMedium");
        code->setStyleSheet(QStringLiteral("QLabel { font-weight: 900; }"));
        texts->addWidget(code);
        texts->addWidget(plain(S::couponSubtitle(coupon), frame, QStringLiteral("couponSubtitle"), "bodySmall"));
        line->addLayout(texts, 1);
        auto* active = new QCheckBox(QStringLiteral("Active"), frame);
        active->setObjectName(QStringLiteral("couponSwitch"));
        active->setAccessibleName(QStringLiteral("Active: ") + S::couponCode(coupon));
        // Set before toggled is connected; the other way round, drawing an active coupon would
        // itself call switchCoupon().
        active->setChecked(S::couponActive(coupon));
        const QString id = json::text(json::at(coupon, "id"));
        active->setProperty("couponId", id);
        // A rebuild can come while another coupon's request still runs, and a fresh checkbox
        // starts enabled. If coupon A has finished and B is waiting, B's new switch must come up
        // disabled.
        active->setEnabled(!switching_.contains(id));
        connect(active, &QCheckBox::toggled, this, [this, coupon](bool on) { fireAndForget(switchCoupon(coupon, on)); });
        line->addWidget(active, 0, Qt::AlignVCenter);
        c->addLayout(line);
        rows->addWidget(frame);
        switches_ << active;
    }
    switch (couponState_.view(!coupons_.empty())) {
        case ListLoadState::View::Failure:
            couponFailure_->setText(QStringLiteral("The coupons could not be loaded: ") + *couponState_.error());
            couponStack_->setCurrentIndex(CouponsFailed);
            break;
        case ListLoadState::View::Empty: couponStack_->setCurrentIndex(CouponsEmpty); break;
        default: couponStack_->setCurrentIndex(CouponRows); break;
    }
    chainTabs();
    // Matched by id because the widgets are new. If the coupon has left the list, no switch
    // matches and the focus is left alone.
    if (!focusedId.isEmpty())
        for (QWidget* box : switches_)
            if (box && box->property("couponId").toString() == focusedId) FormKeys::focusNow(box);
}

// Must run again whenever the loyalty card or the switches are created, because Qt's tab order
// links individual widgets, not positions.
void StoreSettingsTab::chainTabs() {
    // The order the page reads in: the delivery fields, the loyalty card, the coupons.
    QList<QWidget*> order;
    for (QLineEdit* f : fields_) order << f;
    order << save_;
    if (loyalty_) {
        // The bit test keeps the widgets that the Tab key reaches: StrongFocus is 11 and 11 & 1 is
        // 1, while ClickFocus is 2 and 2 & 1 is 0.
        for (QWidget* w : loyalty_->findChildren<QWidget*>())
            if (w->focusPolicy() & Qt::TabFocus) order << w;
    }
    order << create_;
    for (QWidget* w : switches_) order << w;
    FormKeys::tabOrder(order);
}

// Sends the delivery fields as one body. The texts are read before the wait, so edits made while
// the request runs are not part of it.
QCoro::Task<void> StoreSettingsTab::save() {
    if (saving_) co_return;
    QPointer<StoreSettingsTab> self(this);
    QStringList texts;
    for (QLineEdit* f : fields_) texts << f->text();
    QString why;
    int bad = -1;
    // Without a body, why holds the message and bad the position in fields_, or -1 if no field is
    // named. Nothing has been sent or locked yet, so returning is enough.
    const std::optional<Json> body = S::settingsBody(texts, &why, &bad);
    if (!body) {
        problem_->setText(why);
        problem_->setVisible(true);
        if (bad >= 0) FormKeys::revealError(problem_, fields_.value(bad));
        co_return;
    }
    problem_->setVisible(false);
    // The flag turns away a second call while the first one waits. Flag, text and button are
    // restored before the error is looked at, so a failed save can be repeated.
    saving_ = true;
    save_->setText(QStringLiteral("Saving…"));
    FormKeys::setActionEnabled(save_, false);
    const Outcome<std::monostate> sent = co_await attempt(repository_.saveSettings(*body));
    if (!self) co_return;
    saving_ = false;
    save_->setText(QStringLiteral("Save delivery settings"));
    FormKeys::setActionEnabled(save_, true);
    if (sent.error) {
        snack(this, errorText(sent.error), true);
        co_return;
    }
    snack(this, QStringLiteral("Store settings saved."));
}

// Takes the coupon by value because a rebuild during the wait may replace coupons_ and delete the
// card it came from. A second call for the same id ends at once, but different coupons can be
// switched side by side.
QCoro::Task<void> StoreSettingsTab::switchCoupon(Json coupon, bool active) {
    const QString id = json::text(json::at(coupon, "id"));
    if (switching_.contains(id)) co_return;
    QPointer<StoreSettingsTab> self(this);
    switching_.insert(id);
    // The switch waits, disabled, until the server has answered.
    for (QWidget* box : switches_) {
        if (!box || box->property("couponId").toString() != id) continue;
        // Noted before the switch is disabled, because a disabled widget loses the keyboard focus
        // in Qt.
        if (box->hasFocus()) focusedCoupon_ = id;
        FormKeys::setActionEnabled(box, false);
    }
    const Outcome<std::monostate> sent = co_await attempt(repository_.updateCoupon(id, S::couponSwitchBody(coupon, active)));
    if (!self) co_return;
    // Comes before both ways out, since showCoupons() disables the switch of an id that is still
    // in switching_.
    switching_.remove(id);
    if (sent.error) {
        snack(this, errorText(sent.error), true);
        showCoupons();  // the switch shows the stored value again
        co_return;
    }
    couponState_.invalidate();
    co_await loadCoupons();
}

QCoro::Task<void> StoreSettingsTab::addCoupon() {
    if (creating_) co_return;
    QPointer<StoreSettingsTab> self(this);
    QVBoxLayout* column = nullptr;
    QPointer<QDialog> dialog = titledDialog(this, QStringLiteral("couponDialog"), QStringLiteral("Create coupon"), 420, &column);
    QLineEdit* code = captioned(column, dialog, QStringLiteral("Coupon code"), QStringLiteral("couponCodeField"), QString());
    code->setValidator(new UppercaseValidator(code));
    column->addWidget(plain(QStringLiteral("VL199: 20% off orders over ₹199, maximum discount ₹100"), dialog, {}, "bodySmall"));
    auto* typeLabel = new QLabel(QStringLiteral("Discount type"), dialog);
    column->addWidget(typeLabel);
    auto* type = new QComboBox(dialog);
    type->setObjectName(QStringLiteral("couponType"));
    type->addItem(QStringLiteral("Percentage discount"), QStringLiteral("percent"));
    type->addItem(QStringLiteral("Flat ₹ discount"), QStringLiteral("flat"));
    typeLabel->setBuddy(type);
    column->addWidget(type);
    QLineEdit* value = captioned(column, dialog, QStringLiteral("Discount value"), QStringLiteral("couponValue"), QString());
    QLineEdit* minOrder = captioned(column, dialog, QStringLiteral("Minimum order value"), QStringLiteral("couponMinOrder"), QStringLiteral("0"));
    QLineEdit* maxDiscount =
        captioned(column, dialog, QStringLiteral("Maximum discount (optional)"), QStringLiteral("couponMaxDiscount"), QString());
    QLineEdit* usageLimit = captioned(column, dialog, QStringLiteral("Usage limit (optional)"), QStringLiteral("couponUsageLimit"), QString());
    QLabel* problem = problemLabel(dialog, QStringLiteral("couponProblem"));
    column->addWidget(problem);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("couponCancel"));
    QPushButton* create = buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("couponCreate"));
    create->setDefault(true);
    AppTheme::setStyleProperty(create, "variant", QStringLiteral("filled"));
    // Only rejected is connected to the dialog. Create has its own handler, so pressing it closes
    // the dialog only when the input passes.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    Json body;
    // Captures by reference work here because the coroutine's frame keeps the locals while
    // openDialog() is awaited. body carries the result out: it is filled here and read after
    // acceptance.
    connect(create, &QPushButton::clicked, dialog, [&, dialog] {
        QString why;
        S::CouponField bad = S::CouponField::None;
        const std::optional<Json> built =
            S::couponCreateBody({code->text(), type->currentData().toString(), value->text(), minOrder->text(), maxDiscount->text(),
                                 usageLimit->text()},
                                &why, &bad);
        // accept() is not reached, so the dialog stays open with the typed texts.
        if (!built) {
            problem->setText(why);
            problem->setVisible(true);
            QLineEdit* field = bad == S::CouponField::DiscountValue ? value
                               : bad == S::CouponField::MinOrder    ? minOrder
                               : bad == S::CouponField::MaxDiscount ? maxDiscount
                                                                    : usageLimit;
            FormKeys::revealError(problem, field);
            return;
        }
        body = *built;
        dialog->accept();
    });
    // The button box arranges its buttons by platform convention, so the chain is set by hand to
    // reach Create before Cancel.
    FormKeys::tabOrder({code, type, value, minOrder, maxDiscount, usageLimit, create, cancel});
    code->setFocus();
    const int result = co_await openDialog(dialog);
    // Either may be gone after the wait: the tab, or the dialog alone.
    if (!self || !dialog) co_return;
    dialog->deleteLater();
    if (result != QDialog::Accepted) co_return;
    // Set only after acceptance, so a cancelled dialog leaves no flag to reset.
    creating_ = true;
    FormKeys::setActionEnabled(create_, false);
    const Outcome<std::monostate> sent = co_await attempt(repository_.createCoupon(body));
    if (!self) co_return;
    creating_ = false;
    FormKeys::setActionEnabled(create_, true);
    if (sent.error) {
        snack(this, errorText(sent.error), true);
        co_return;
    }
    snack(this, QStringLiteral("Coupon created."));
    couponState_.invalidate();
    co_await loadCoupons();
}
