/*
 * Edits the coin reward rules as a form built from one table, kRules, either as a full tab or as a
 * card among other settings. load() fetches the rules, texts() turns the reply into field texts,
 * and save() sends back what body() has parsed. fields_, the text lists and kRules are matched by
 * index alone, so they must keep the same order. The form page appears only after a successful
 * load, which keeps the start texts from being saved over real rules.
 */
#include "features/admin/presentation/loyalty_rules_editor.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/admin/presentation/admin_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace AdminWidgets;

namespace {

// One row describes a rule completely: its JSON key, how it is parsed, and its wording in both
// layouts. The labels and notes can hold characters such as ₹ and are therefore read as UTF-8, the
// other strings as Latin-1.
struct Rule {
    const char* key;
    bool coins;  // an integer count of coins, else a decimal
    // Fills the field when it is built and stands in for a key that the reply lacks.
    const char* start;
    const char* icon;
    const char* tabLabel;
    const char* tabNote;
    const char* cardLabel;
    const char* cardNote;
};

// A new row here is enough to add a field, read it and send it; no other list needs changing.
const Rule kRules[] = {
    {"consultation_reward_percent", false, "5.0", "percent", "Doctor Consultation Coin Reward %",
     "Cashback % awarded on consultation (Default: 5%)", "Consultation Coin Reward %", "Default: 5% cashback in coins"},
    {"consultation_min_fee_threshold", false, "750.0", "currency_rupee", "Min Consult Fee Threshold (₹)",
     "Consultation fee required (Default: ₹750)", "Min Consult Fee for Coins (₹)", "Default: Above ₹750"},
    {"store_reward_percent", false, "10.0", "percent", "Medicine Store Coin Reward %", "Cashback % awarded on medicines (Default: 10%)",
     "Store Item Coin Reward %", "Default: 10% cashback in coins"},
    {"store_min_order_threshold", false, "299.0", "currency_rupee", "Min Store Order Threshold (₹)",
     "Order subtotal required (Default: ₹299)", "Min Order for Coins (₹)", "Default: ₹299 and above"},
    {"social_story_share_coins", true, "50", "share", "Social Story Share Bonus (Coins)",
     "Instagram / WhatsApp story share (Default: 50 Coins)", "Story Share Reward (Coins)", "Instagram / WhatsApp (+50 Coins)"},
    {"referral_bonus_coins", true, "50", "person_add", "Referral Bonus (Coins)",
     "Coins given to both friends on 1st order (Default: 50 Coins)", "Referral Bonus (Coins)", "Given to both user & friend (+50)"},
};

const QColor kAmber(0xFF, 0x6F, 0x00);

}  // namespace

// Returns one text per rule in table order. A value that is present but not a number goes through
// json::text(); an absent key gives the start text, so a reply without store_min_order_threshold
// shows 299.0.
QStringList LoyaltyRulesEditor::texts(const Json& reply) {
    QStringList out;
    for (const Rule& r : kRules) {
        const Json& value = json::at(reply, r.key);
        // A number keeps the form it came in: 5 shows 5, 5.0 shows 5.0.
        out << (value.is_number() ? QString::fromStdString(value.dump())
                                  : json::has(reply, r.key) ? json::text(value) : QString::fromLatin1(r.start));
    }
    return out;
}

// All or nothing: the first bad field ends the parse with nullopt, and no partial object is
// returned. An empty field, or a list shorter than the table, fails too, because an empty text is
// not a number. problem may be null when the caller needs no message.
std::optional<Json> LoyaltyRulesEditor::body(const QStringList& texts, QString* problem) {
    Json out = Json::object();
    for (int i = 0; i < static_cast<int>(std::size(kRules)); ++i) {
        const Rule& r = kRules[i];
        const QString text = texts.value(i).trimmed();
        bool ok = false;
        if (r.coins) {
            // Accepts whole numbers only: "50" is sent as the integer 50, while "50.5" and "50.0"
            // are refused.
            const qint64 coins = text.toLongLong(&ok);
            if (!ok) {
                // Both messages must begin with tabLabel, in the card layout as well: save() finds
                // the field to point at by this prefix.
                if (problem) *problem = QString::fromUtf8(r.tabLabel) + QStringLiteral(" must be a whole number of coins.");
                return std::nullopt;
            }
            out[r.key] = coins;
        } else {
            const double value = text.toDouble(&ok);
            if (!ok || !std::isfinite(value)) {
                if (problem) *problem = QString::fromUtf8(r.tabLabel) + QStringLiteral(" must be a number.");
                return std::nullopt;
            }
            out[r.key] = value;
        }
    }
    return out;
}

// Builds the same fields for both layouts; the layout decides the margins, widths, wording and
// scrolling. The first load starts at the end, when the stack and the fields it uses exist.
LoyaltyRulesEditor::LoyaltyRulesEditor(ServiceRegistry& services, Layout layout, QWidget* parent)
    : QWidget(parent), repository_(services), layout_(layout) {
    const bool tab = layout == Layout::PlatformTab;
    setObjectName(tab ? QStringLiteral("loyaltyTab") : QStringLiteral("loyaltyCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(tab ? 24 : 0, tab ? 24 : 0, tab ? 24 : 0, tab ? 24 : 0);
    QVBoxLayout* c = nullptr;
    QWidget* frame = card(this, &c, QStringLiteral("loyaltyFrame"));
    // Limited to the frame by its id, so that the labels and fields inside do not each get the
    // border.
    frame->setStyleSheet(QStringLiteral("#loyaltyFrame { border: 1px solid #FFB300; border-radius: 20px; background: white; }"));
    auto* head = new QHBoxLayout();
    auto* badge = new QLabel(frame);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(MaterialIcons::pixmap(u"stars", kAmber, 24));
    badge->setStyleSheet(QStringLiteral("QLabel { background: #FFF8E1; border-radius: 22px; border: none; }"));
    head->addWidget(badge, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->addWidget(heading(tab ? QStringLiteral("CareCoins Loyalty & Reward Business Rules") : QStringLiteral("CareCoins Loyalty & Reward Rules"),
                              frame, "titleLarge"));
    titles->addWidget(plain(tab ? QStringLiteral("Global platform settings for customer coin incentives, cashback rates, social story shares and referral programs.")
                                : QStringLiteral("Manage doctor consultation & store coin cashbacks, story share & referral rewards"),
                            frame, {}, "bodySmall"));
    head->addLayout(titles, 1);
    c->addLayout(head);

    stack_ = new QStackedWidget(frame);
    // The loading and failure pages go in first, as 0 and 1, and the form becomes page 2. load()
    // switches by these numbers, so the order of adding is fixed.
    failureText_ = addLoadPages(stack_, this, 36, QStringLiteral("loyaltyFailure"), QStringLiteral("The loyalty rules could not be loaded."),
                                [this] { fireAndForget(load()); })
                       .failure.text;
    auto* form = new QWidget(stack_);
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QWidget(form);
    auto* flow = new FlowLayout(grid, 16, 16);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<QWidget*> order;
    for (const Rule& r : kRules) {
        auto* box = new QWidget(grid);
        box->setFixedWidth(tab ? 280 : 240);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        auto* caption = new QLabel(QString::fromUtf8(tab ? r.tabLabel : r.cardLabel), box);
        caption->setWordWrap(true);
        col->addWidget(caption);
        auto* edit = new QLineEdit(QString::fromLatin1(r.start), box);
        edit->setObjectName(QStringLiteral("loyalty_") + QString::fromLatin1(r.key));
        AccessibleNames::addDecoration(edit, MaterialIcons::icon(QString::fromLatin1(r.icon), kAmber));
        caption->setBuddy(edit);
        col->addWidget(edit);
        col->addWidget(plain(QString::fromUtf8(tab ? r.tabNote : r.cardNote), box, {}, "bodySmall"));
        flow->addWidget(box);
        fields_ << edit;
        order << edit;
    }
    formColumn->addWidget(grid);
    problem_ = plain(QString(), form, QStringLiteral("loyaltyProblem"), "bodySmall");
    problem_->setStyleSheet(QStringLiteral("QLabel { color: #C62828; }"));
    problem_->setVisible(false);
    formColumn->addWidget(problem_);
    // The doubled ampersand shows as a single one; a lone & would be taken as a shortcut marker.
    save_ = button(tab ? QStringLiteral("Save Loyalty && Reward Rules") : QStringLiteral("Save Loyalty Rules"), "filled", QStringLiteral("save"),
                   form, QStringLiteral("loyaltySave"), Qt::white);
    save_->setStyleSheet(QStringLiteral("QPushButton { background: #FF6F00; color: white; }"));
    formColumn->addWidget(save_, 0, Qt::AlignLeft);
    stack_->addWidget(form);
    c->addWidget(stack_);
    // The full tab scrolls on its own; the card is placed directly in the layout and leaves
    // scrolling to its surroundings.
    if (tab) {
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(frame);
        outer->addWidget(scroll);
    } else {
        outer->addWidget(frame);
    }
    order << save_;
    FormKeys::tabOrder(order);
    FormKeys::returnRuns(this, save_, fields_);
    connect(save_, &QPushButton::clicked, this, [this] { fireAndForget(save()); });
    fireAndForget(load());
}

// Runs at construction and on Retry. Going back to page 0 hides the form, and with it the save
// button, until an answer has arrived.
QCoro::Task<void> LoyaltyRulesEditor::load() {
    QPointer<LoyaltyRulesEditor> self(this);
    stack_->setCurrentIndex(0);
    const Outcome<Json> reply = co_await attempt(repository_.rules());
    // The editor may have been destroyed during the wait; its members must not be touched then.
    if (!self) co_return;
    if (reply.error) {
        // The start texts are no record of the server's rules: saving them would write over the real ones.
        failureText_->setText(errorText(reply.error));
        stack_->setCurrentIndex(1);
        co_return;
    }
    const QStringList values = texts(*reply.value);
    for (int i = 0; i < fields_.size(); ++i) fields_[i]->setText(values.value(i));
    stack_->setCurrentIndex(2);
    // As a card of the store's settings the focus stays in the delivery fields above it.
    if (layout_ == Layout::PlatformTab) FormKeys::focusNow(fields_.first());
}

// saving_ stops a second save while one is on its way, whichever way the call was started. The
// fields keep their text after success and failure alike, so a failed save can be repeated without
// typing again.
QCoro::Task<void> LoyaltyRulesEditor::save() {
    if (saving_) co_return;
    QPointer<LoyaltyRulesEditor> self(this);
    QStringList values;
    for (QLineEdit* f : fields_) values << f->text();
    QString problem;
    const std::optional<Json> built = body(values, &problem);
    if (!built) {
        problem_->setText(problem);
        problem_->setVisible(true);
        // Looks for the rule whose label opens the message; since no label in the table begins
        // with another, one field at most is pointed at.
        for (int i = 0; i < fields_.size(); ++i)
            if (problem.startsWith(QString::fromUtf8(kRules[i].tabLabel))) FormKeys::revealError(problem_, fields_[i]);
        co_return;
    }
    problem_->setVisible(false);
    saving_ = true;
    // Kept because the two layouts label the button differently; the text put back after the reply
    // is the one it had before.
    const QString label = save_->text();
    save_->setText(QStringLiteral("Saving..."));
    FormKeys::setActionEnabled(save_, false);
    const Outcome<Json> sent = co_await attempt(repository_.save(*built));
    if (!self) co_return;
    // Reset before the error is looked at, so the button works again after a failure too.
    saving_ = false;
    save_->setText(label);
    FormKeys::setActionEnabled(save_, true);
    if (sent.error) {
        snack(this, QStringLiteral("Error saving reward settings: ") + errorText(sent.error), true);
        co_return;
    }
    MessageOptions o;
    o.background = QColor(0x2E, 0x7D, 0x32);
    MessageBar::show(this, QStringLiteral("✅ CareCoins loyalty configuration saved successfully!"), std::move(o));
}
