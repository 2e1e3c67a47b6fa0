/*
 * Shows a payment session as a modal checkout and hands back one PaymentOutcome. The dialog holds
 * the widgets, while its state object holds the chosen method, the progress and the outcome.
 * Clicks and edits call the state, its changed signal runs refresh(), which copies the state into
 * the widgets, and its finished signal closes the dialog. The state must exist before the widgets
 * are built, since they read the session from it. Closing by the button, by Escape or by the
 * window asks the state first, and card texts are cleared from the fields on the way out.
 */
#include "core/widgets/secure_checkout_dialog.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_button.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace CheckoutViews;

namespace {

// These colours tint the icons. Teal, green, ink and muted are repeated as hex values in kStyle,
// so a change here needs the same change there.
const QColor kTeal(0x00, 0x89, 0x7B);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kInk(0x1F, 0x23, 0x28);
const QColor kMuted(0x5F, 0x66, 0x6D);

// Rounds instead of truncating, because a decimal amount is rarely exact in binary: 1.15 times 100
// comes out a shade under 115, and a plain cast would lose a paisa.
qint64 paiseOfRupees(double rupees) { return qint64(std::llround(rupees * 100.0)); }

// The sign is split off first, because whole-number division would lose it on small amounts: -5
// becomes "-0.05", not "0.05". The remainder is padded to two digits, so 1205 gives "12.05".
QString twoDecimals(qint64 paise) {
    const bool negative = paise < 0;
    const qint64 whole = (negative ? -paise : paise);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

// Labels built here show their text literally, so markup in a session's heading or address is not
// interpreted. The style argument becomes the checkoutText property, which must match one of the
// values selected in kStyle to have an effect.
QLabel* plain(const QString& text, QWidget* parent, const QString& name = {}, const QString& style = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty()) label->setObjectName(name);
    if (!style.isEmpty()) label->setProperty("checkoutText", style);
    return label;
}

// One line cut with an ellipsis to the width it is given.
class ElidedLine : public QLabel {
public:
    // The Ignored width policy lets the layout make the label narrower than its text; otherwise a
    // long line would hold the whole dialog wide. The tooltip keeps the full text within reach.
    ElidedLine(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
        setTextFormat(Qt::PlainText);
        setToolTip(full_);
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QLabel::setText(full_);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // The cut is made from full_, not from the text on show, so the line grows back when the
        // label widens. The base setText leaves full_ untouched.
        QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("checkoutDivider"));
    line->setFixedHeight(1);
    return line;
}

// Only the ASCII digits pass. QChar::isDigit would also let in digits of other scripts, which
// would then end up in the card fields.
QString digitsOf(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
    return out;
}

// Capitalises the first letter of every word, as typed.
QString capitaliseWords(QString text) {
    // Only the letter after a space, or the first one, is changed: "as pRINTED" becomes "As
    // PRINTED". One character is replaced by one, so the length stays the same.
    bool start = true;
    for (QChar& c : text) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return text;
}

// Applies a field's formatting to each new text; a text that comes out too long is refused and
// the field keeps what it had.
void formatAsTyped(QLineEdit* field, std::function<QString(const QString&)> format, int maxLength) {
    // The acceptedText property remembers the last text that fitted, so a digit too many restores
    // it instead of cutting off the end. A maxLength of 0 means no limit. The handler listens to
    // textEdited, which setText does not emit, so writing the formatted text back does not call it
    // again. When formatting changes the text, the cursor goes to the end.
    field->setProperty("acceptedText", QString());
    QObject::connect(field, &QLineEdit::textEdited, field, [field, format = std::move(format), maxLength](const QString& typed) {
        QString next = format(typed);
        if (maxLength > 0 && next.size() > maxLength) next = field->property("acceptedText").toString();
        field->setProperty("acceptedText", next);
        if (next != typed) {
            field->setText(next);
            field->setCursorPosition(int(next.size()));
        }
    });
}

// The sheet selects by object name and by the dynamic properties checkoutText, chosen and
// bankTile. Renaming an object or a property in the code below silently drops its styling. Qt does
// not restyle a widget when such a property changes, so refresh() repolishes it.
const char* kStyle = R"(
QDialog#secureCheckoutDialog { background: #F6F8FA; }
QFrame#checkoutHeader { background: white; }
QFrame#checkoutDivider { background: #E3E7EB; }
QLabel[checkoutText="title"] { font-size: 19px; font-weight: 700; color: #1F2328; }
QLabel[checkoutText="muted"] { color: #5F666D; font-size: 13px; }
QLabel[checkoutText="heading"] { font-size: 17px; font-weight: 700; color: #1F2328; }
QLabel[checkoutText="rowLabel"] { color: #3A4046; font-size: 13px; }
QLabel[checkoutText="rowValue"] { color: #1F2328; font-size: 13px; font-weight: 700; }
QLabel[checkoutText="rowGreen"] { color: #2E7D32; font-size: 13px; font-weight: 700; }
QLabel[checkoutText="total"] { color: #1F2328; font-size: 18px; font-weight: 800; }
QLabel#checkoutSslBadge { color: #00695C; background: #E0F2F1; border-radius: 9px; padding: 2px 8px; font-size: 11px; font-weight: 600; }
QFrame#checkoutSummary, QFrame#checkoutOptions { background: white; border: 1px solid #E3E7EB; border-radius: 14px; }
QFrame#optionCard { background: white; border: 1px solid #DADFE4; border-radius: 12px; }
QFrame#optionCard[chosen="true"] { border: 2px solid #00897B; background: #FBFEFD; }
QLabel#optionBadge { color: #00695C; background: #E0F2F1; border-radius: 8px; padding: 1px 7px; font-size: 11px; font-weight: 600; }
QLabel#upiBadge { background: #F1F4F6; border: 1px solid #DADFE4; border-radius: 12px; padding: 3px 10px; font-size: 12px; }
QFrame#checkoutMessage { background: #FDECEA; border: 1px solid #F5C2C0; border-radius: 10px; }
QLabel#checkoutMessageText { color: #B71C1C; font-size: 13px; }
QFrame#checkoutBanner { background: #FDECEA; border: 1px solid #E57373; border-radius: 12px; }
QLabel#checkoutBannerTitle { color: #B71C1C; font-size: 15px; font-weight: 700; }
QLabel#checkoutBannerText { color: #7F1D1D; font-size: 13px; }
QFrame#checkoutNote { background: #E8F5E9; border-radius: 10px; }
QLabel#checkoutNoteText { color: #1B5E20; font-size: 12px; }
QFrame#checkoutTrust { background: #F6F8FA; border-radius: 10px; }
QPushButton[bankTile="true"] { background: white; border: 1px solid #DADFE4; border-radius: 10px; padding: 8px 12px; color: #1F2328; }
QPushButton[bankTile="true"][chosen="true"] { background: #E0F2F1; border: 2px solid #00897B; font-weight: 700; color: #00695C; }
QLabel#checkoutSuccessTitle { font-size: 24px; font-weight: 800; color: #1B5E20; }
)";

}  // namespace

namespace CheckoutViews {

// The amount goes in as whole paise and comes out without thousands separators: 123450 with the
// code INR gives "INR 1234.50".
QString amountText(qint64 paise, const QString& currencyCode) { return currencyCode + QLatin1Char(' ') + twoDecimals(paise); }

QString rupeeText(qint64 paise) { return QStringLiteral("₹") + twoDecimals(paise); }

// One match is enough, in the heading, the subheading or the name of an order line, whatever the
// letter case. The answer decides which set of price rows summaryRows builds.
bool isConsultation(const PaymentSession& session) {
    const QLatin1String word("consultation");
    if (session.heading.toLower().contains(word) || session.subheading.toLower().contains(word)) return true;
    for (const PaymentLineItem& line : session.orderLines)
        if (line.name.toLower().contains(word)) return true;
    return false;
}

std::vector<SummaryLine> summaryRows(const PaymentSession& session) {
    const QString currency = session.currencyCode;
    const qint64 amount = session.amountPaise;
    // The first row whose caption contains "coin" or "discount" supplies the deduction, and later
    // ones are not added to it. The absolute value is taken, so a caller may give the discount as
    // 50 or as -50.
    qint64 coins = 0;
    std::optional<qint64> delivery;
    for (const PaymentSummaryRow& row : session.priceRows) {
        const QString caption = row.caption.toLower();
        if (caption.contains(QLatin1String("coin")) || caption.contains(QLatin1String("discount"))) {
            coins = paiseOfRupees(std::fabs(row.amount));
            break;
        }
    }
    for (const PaymentSummaryRow& row : session.priceRows) {
        if (row.caption.toLower().contains(QLatin1String("delivery"))) {
            delivery = paiseOfRupees(row.amount);
            break;
        }
    }
    // For a consultation the fee is worked back from the amount due: 45000 paise with a discount
    // of 50 rupees gives a fee of 500.00, then "- 50.00". Without a discount that second row is
    // left out.
    std::vector<SummaryLine> rows;
    if (isConsultation(session)) {
        rows.push_back({QStringLiteral("Doctor Consultation Fee"), amountText(amount + coins, currency), false});
        if (coins > 0) rows.push_back({QStringLiteral("CareCoins Discount"), QStringLiteral("- ") + amountText(coins, currency), true});
        rows.push_back({QStringLiteral("Taxes & Clinical Platform Fee"), QStringLiteral("Included"), false});
    } else {
        // A missing delivery row and a delivery of zero differ: the first adds no line, the second
        // adds a green FREE. That is why delivery is an optional and not a plain 0.
        if (delivery) {
            rows.push_back(*delivery == 0 ? SummaryLine{QStringLiteral("Delivery Charges"), QStringLiteral("FREE"), true}
                                          : SummaryLine{QStringLiteral("Delivery Charges"), amountText(*delivery, currency), false});
        }
        rows.push_back({QStringLiteral("Taxes & GST"), QStringLiteral("Included in Price"), false});
    }
    return rows;
}

std::vector<OptionCard> optionCards(const PaymentSession& session) {
    // The code of each card is its key throughout the dialog: it selects the form and the icon,
    // names the widgets and is passed to the state as the chosen method. Changing one here means
    // changing those places too. The first four cards are always listed, whatever offeredMethods
    // holds.
    std::vector<OptionCard> cards{
        {QStringLiteral("upi"), QStringLiteral("UPI (Instant & Free)"), QStringLiteral("Google Pay, PhonePe, Paytm, BHIM, Scan QR & UPI ID"),
         QStringLiteral("⚡ Fastest & Recommended")},
        {QStringLiteral("card"), QStringLiteral("Credit / Debit / ATM Card"), QStringLiteral("Visa, MasterCard, RuPay, Maestro accepted"),
         QStringLiteral("All Major Cards")},
        {QStringLiteral("netbanking"), QStringLiteral("Net Banking"), QStringLiteral("SBI, HDFC, ICICI, Axis, Kotak & 50+ Indian banks"), {}},
        {QStringLiteral("wallet"), QStringLiteral("Digital Wallets"), QStringLiteral("Amazon Pay, Paytm, PhonePe, MobiKwik"), {}},
    };
    // This card is the only one that depends on offeredMethods. Its code stays "cod" under both
    // titles, so the wording does not affect how the choice is handled.
    if (session.offeredMethods.contains(QStringLiteral("cod"))) {
        const bool consultation = session.heading.toLower().contains(QLatin1String("consultation"));
        cards.push_back({QStringLiteral("cod"),
                         consultation ? QStringLiteral("Pay at Clinic / Appointment") : QStringLiteral("Cash on Delivery (COD)"),
                         QStringLiteral("Pay securely in-person upon visit or delivery"), {}});
    }
    return cards;
}

// These feed the tiles, which show shortName and keep the full name for the tooltip. Each code
// here also occurs in allBanks(), so choosing a tile moves the combo box to the same bank. The
// list is built on the first call and kept, so the returned reference stays valid.
const std::vector<Choice>& popularBanks() {
    static const std::vector<Choice> banks{
        {QStringLiteral("SBIN"), QStringLiteral("State Bank of India"), QStringLiteral("SBI")},
        {QStringLiteral("HDFC"), QStringLiteral("HDFC Bank"), QStringLiteral("HDFC")},
        {QStringLiteral("ICIC"), QStringLiteral("ICICI Bank"), QStringLiteral("ICICI")},
        {QStringLiteral("UTIB"), QStringLiteral("Axis Bank"), QStringLiteral("Axis")},
        {QStringLiteral("KKBK"), QStringLiteral("Kotak Mahindra Bank"), QStringLiteral("Kotak")},
        {QStringLiteral("PNB"), QStringLiteral("Punjab National Bank"), QStringLiteral("PNB")},
    };
    return banks;
}

// The codes become the item data of the combo box and the order here is the order on show.
// shortName is left empty, since the combo box uses the full name.
const std::vector<Choice>& allBanks() {
    static const std::vector<Choice> banks{
        {QStringLiteral("HDFC"), QStringLiteral("HDFC Bank"), {}},
        {QStringLiteral("ICIC"), QStringLiteral("ICICI Bank"), {}},
        {QStringLiteral("SBIN"), QStringLiteral("State Bank of India"), {}},
        {QStringLiteral("UTIB"), QStringLiteral("Axis Bank"), {}},
        {QStringLiteral("KKBK"), QStringLiteral("Kotak Mahindra Bank"), {}},
        {QStringLiteral("BARB"), QStringLiteral("Bank of Baroda"), {}},
        {QStringLiteral("PNB"), QStringLiteral("Punjab National Bank"), {}},
        {QStringLiteral("CNRB"), QStringLiteral("Canara Bank"), {}},
        {QStringLiteral("YESB"), QStringLiteral("Yes Bank"), {}},
        {QStringLiteral("IDFB"), QStringLiteral("IDFC FIRST Bank"), {}},
        {QStringLiteral("INDB"), QStringLiteral("IndusInd Bank"), {}},
        {QStringLiteral("UBIN"), QStringLiteral("Union Bank of India"), {}},
        {QStringLiteral("BOI"), QStringLiteral("Bank of India"), {}},
        {QStringLiteral("CBIN"), QStringLiteral("Central Bank of India"), {}},
        {QStringLiteral("IOBA"), QStringLiteral("Indian Overseas Bank"), {}},
        {QStringLiteral("FDRL"), QStringLiteral("Federal Bank"), {}},
    };
    return banks;
}

// As with the banks, the code is stored as item data and passed to the state, while the name is
// only displayed. The code refresh() falls back on must stay in this list.
const std::vector<Choice>& wallets() {
    static const std::vector<Choice> list{
        {QStringLiteral("amazonpay"), QStringLiteral("Amazon Pay"), {}},
        {QStringLiteral("paytm"), QStringLiteral("Paytm Wallet"), {}},
        {QStringLiteral("phonepe"), QStringLiteral("PhonePe Wallet"), {}},
        {QStringLiteral("mobikwik"), QStringLiteral("MobiKwik"), {}},
        {QStringLiteral("freecharge"), QStringLiteral("Freecharge"), {}},
        {QStringLiteral("payzapp"), QStringLiteral("PayZapp"), {}},
        {QStringLiteral("olamoney"), QStringLiteral("OlaMoney"), {}},
    };
    return list;
}

// Gives a code that is certain to be found, provided the fallback is in the list. Without it
// findData would return -1 for an unlisted code and the combo box would go blank.
QString shownCode(const std::vector<Choice>& list, const QString& code, const QString& fallback) {
    for (const Choice& c : list)
        if (c.code == code) return code;
    return fallback;
}

// The order of the tests matters: processing wins when both flags are set. The amount is used only
// in the idle label.
QString payButtonLabel(bool busy, bool processing, const QString& amount) {
    if (processing) return QStringLiteral("Verifying VidaRud Authorization…");
    if (busy) return QStringLiteral("Processing Secure Payment…");
    return QStringLiteral("Pay ") + amount + QStringLiteral(" Securely");
}

// Existing spaces are removed first, so formatting a formatted number gives the same text again. A
// space is added before a fifth digit, not after the fourth: "1234" stays as it is and "12345"
// becomes "1234 5". A trailing space would come back each time the customer tried to delete it.
QString CardNumberFormatter::format(const QString& text) {
    QString bare = text;
    bare.remove(QLatin1Char(' '));
    QString out;
    for (qsizetype i = 0; i < bare.size(); ++i) {
        if (i > 0 && i % 4 == 0) out.append(QLatin1Char(' '));
        out.append(bare.at(i));
    }
    return out;
}

// Works like the card number: the slash appears with the third digit, so "12" stays "12" and "123"
// becomes "12/3". Backspace can therefore remove it without its being put back at once.
QString ExpiryFormatter::format(const QString& text) {
    QString bare = text;
    bare.remove(QLatin1Char('/'));
    QString out;
    for (qsizetype i = 0; i < bare.size(); ++i) {
        if (i == 2) out.append(QLatin1Char('/'));
        out.append(bare.at(i));
    }
    return out;
}

}  // namespace CheckoutViews

QCoro::Task<PaymentOutcome> showInAppRazorpayCheckout(QWidget* context, ServiceRegistry& services,
                                                      std::optional<QString> backLabel, PaymentSession session) {
    // The guarded pointer goes null if the context widget is destroyed with the dialog during the
    // wait. The services are held by reference and must outlive the dialog.
    QPointer<InAppCustomCheckoutDialog> dialog =
        new InAppCustomCheckoutDialog(services, std::move(session), std::move(backLabel), context);
    co_await openDialog(dialog.data());
    // The dialog's result code is not used. A dialog that has gone, or that closed without an
    // outcome, counts as cancelled. The outcome is copied out before the dialog is scheduled for
    // deletion.
    PaymentOutcome outcome = dialog && dialog->outcome() ? *dialog->outcome() : PaymentOutcome::cancelledOutcome();
    if (dialog) dialog->deleteLater();
    co_return outcome;
}

// The same checkout with the last two arguments in the other order. The inner task is awaited, so
// the outcome reaches the caller unchanged.
QCoro::Task<PaymentOutcome> showSecureCheckoutDialog(QWidget* context, ServiceRegistry& services, PaymentSession session,
                                                     std::optional<QString> backLabel) {
    co_return co_await showInAppRazorpayCheckout(context, services, std::move(backLabel), std::move(session));
}

InAppCustomCheckoutDialog::InAppCustomCheckoutDialog(ServiceRegistry& services, PaymentSession session,
                                                     std::optional<QString> backLabel, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("secureCheckoutDialog"));
    setWindowTitle(QStringLiteral("Secure checkout"));
    setModal(true);
    setStyleSheet(QString::fromUtf8(kStyle));
    // Must come before header() and the two cards, which read the session, and the failure banner,
    // which reads the back label, while they are being built.
    state_ = new InAppCustomCheckoutDialogState(services, std::move(session), std::move(backLabel), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    layout->addWidget(divider(this));

    // Page 0 is the checkout. The success page is added as page 1 only when the payment has gone
    // through, and refresh() relies on these positions.
    body_ = new QStackedWidget(this);
    body_->setObjectName(QStringLiteral("checkoutBody"));
    auto* scroll = scroll_ = new QScrollArea(body_);
    scroll->setObjectName(QStringLiteral("checkoutScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("checkoutContent"));
    columns_ = new QBoxLayout(QBoxLayout::LeftToRight, content);
    columns_->setContentsMargins(20, 18, 20, 20);
    columns_->setSpacing(18);
    accordion_ = paymentAccordion();
    accordion_->setParent(content);
    summary_ = orderSummaryCard();
    summary_->setParent(content);
    // The options are item 0 and the summary item 1. updateLayoutForWidth sets stretch by these
    // indexes and turns the direction, so the order must stay.
    columns_->addWidget(accordion_, 6, Qt::AlignTop);
    columns_->addWidget(summary_, 4, Qt::AlignTop);
    scroll->setWidget(content);
    body_->addWidget(scroll);
    layout->addWidget(body_, 1);

    // Connected after the widgets exist, because refresh() touches nearly all of them. Whatever
    // the state held before this point is picked up by the explicit refresh() at the end.
    connect(state_, &InAppCustomCheckoutDialogState::changed, this, &InAppCustomCheckoutDialog::refresh);
    connect(state_, &InAppCustomCheckoutDialogState::finished, this, &InAppCustomCheckoutDialog::finishWith);

    // At most 1080 by 840, and never larger than the screen.
    QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen();
    // The 40 pixels leave room for a margin and the window frame: on an available area of 1366 by
    // 728 the dialog becomes 1080 by 688. Without a screen the maximum size stands in for the
    // available one.
    const QSize available = screen ? screen->availableSize() : QSize(kMaxWidth, kMaxHeight);
    resize(std::min(kMaxWidth, available.width() - 40), std::min(kMaxHeight, available.height() - 40));

    QWidget::setTabOrder(closeButton_, radios_.value(state_->method()));
    // The focus starts on the chosen payment option, where the arrow keys move it.
    FormKeys::focusOnShow(this, radios_.value(state_->method()));
    // Hides the forms of the methods not chosen, the message and the other parts that start out
    // shown, so the dialog never appears with everything open. The layout call then picks one or
    // two columns for the size set above.
    refresh();
    updateLayoutForWidth();
}

// Covers a dialog destroyed without passing through done(), for example together with its parent.
// The fields are child widgets and still exist while this body runs.
InAppCustomCheckoutDialog::~InAppCustomCheckoutDialog() { clearCardTexts(); }

// Builds the bar above the stacked pages, so it stays on show on the success page too, where
// refresh() disables the close button unless the state still reports choosing.
QWidget* InAppCustomCheckoutDialog::header() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("checkoutHeader"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(MaterialIcons::label(u"shield", kTeal, 30, bar), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    auto* title = plain(QStringLiteral("Velmora VidaRud"), bar, QStringLiteral("checkoutTitle"), QStringLiteral("title"));
    title->setWordWrap(false);
    titleRow->addWidget(title);
    auto* badge = plain(QStringLiteral("256-Bit SSL Encrypted"), bar, QStringLiteral("checkoutSslBadge"));
    badge->setWordWrap(false);
    titleRow->addWidget(badge, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    const PaymentSession& s = state_->session();
    auto* line = new ElidedLine(s.heading + QStringLiteral(" • ") + s.subheading, bar);
    line->setObjectName(QStringLiteral("checkoutHeading"));
    line->setProperty("checkoutText", QStringLiteral("muted"));
    texts->addWidget(line);
    row->addLayout(texts, 1);
    closeButton_ = new QToolButton(bar);
    closeButton_->setObjectName(QStringLiteral("checkoutCloseButton"));
    closeButton_->setIcon(MaterialIcons::icon(u"close", kInk, 20));
    closeButton_->setToolTip(QStringLiteral("Close checkout"));
    closeButton_->setAccessibleName(QStringLiteral("Close checkout"));
    closeButton_->setAutoRaise(true);
    closeButton_->setFocusPolicy(Qt::StrongFocus);
    // The click does not close the dialog itself. The state's coroutine decides, and the dialog
    // goes only when finished arrives at finishWith.
    connect(closeButton_, &QToolButton::clicked, this, [this] { fireAndForget(state_->closeCheckout()); });
    row->addWidget(closeButton_, 0, Qt::AlignTop);
    return bar;
}

// The label takes the spare width and may wrap, while the value keeps to one line at the right
// edge. The large style takes precedence over green.
QWidget* InAppCustomCheckoutDialog::summaryRow(const QString& label, const QString& value, bool green, QWidget* parent, bool large) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("summaryRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* left = plain(label, row, QStringLiteral("summaryLabel"), large ? QStringLiteral("total") : QStringLiteral("rowLabel"));
    auto* right = plain(value, row, QStringLiteral("summaryValue"),
                        large ? QStringLiteral("total") : green ? QStringLiteral("rowGreen") : QStringLiteral("rowValue"));
    right->setWordWrap(false);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(left, 1);
    layout->addWidget(right, 0);
    return row;
}

// Built once from the session. refresh() does not touch this card, so a session that changed later
// would not show here.
QWidget* InAppCustomCheckoutDialog::orderSummaryCard() {
    const PaymentSession& s = state_->session();
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("checkoutSummary"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(8);
    layout->addWidget(plain(QStringLiteral("Price Details"), card, QStringLiteral("summaryHeading"), QStringLiteral("heading")));
    for (const SummaryLine& line : summaryRows(s)) layout->addWidget(summaryRow(line.label, line.value, line.green, card));
    layout->addWidget(divider(card));
    // The total is the session's amount as it stands, not a sum of the rows above, which are there
    // to explain it.
    layout->addWidget(summaryRow(QStringLiteral("Total Payable"), amountText(s.amountPaise, s.currencyCode), false, card, true));
    if (s.deliveryAddress && !s.deliveryAddress->isEmpty()) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        row->addWidget(MaterialIcons::label(u"location_on", kMuted, 16, card), 0, Qt::AlignTop);
        row->addWidget(plain(QStringLiteral("Deliver to: ") + *s.deliveryAddress, card, QStringLiteral("summaryAddress"),
                             QStringLiteral("muted")),
                       1);
        layout->addLayout(row);
    }
    auto* trust = new QFrame(card);
    trust->setObjectName(QStringLiteral("checkoutTrust"));
    auto* trustLayout = new QVBoxLayout(trust);
    trustLayout->setContentsMargins(12, 10, 12, 10);
    trustLayout->setSpacing(6);
    const auto trustLine = [&](QStringView icon, const QString& text) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        row->addWidget(MaterialIcons::label(icon, kTeal, 16, trust));
        row->addWidget(plain(text, trust, QString(), QStringLiteral("rowLabel")), 1);
        trustLayout->addLayout(row);
    };
    trustLine(u"verified", QStringLiteral("100% Genuine & Certified Medicines"));
    trustLine(u"lock", QStringLiteral("Velmora VidaRud 256-Bit Protection"));
    layout->addWidget(trust);
    return card;
}

// Creates the widgets that refresh() later switches: the failure banner, the option cards, the
// message box and the buttons. The banner and the message keep their place in the layout and are
// only shown or hidden.
QWidget* InAppCustomCheckoutDialog::paymentAccordion() {
    const PaymentSession& s = state_->session();
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("checkoutOptions"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(10);
    banner_ = failedPaymentBanner(box);
    layout->addWidget(banner_);
    layout->addWidget(plain(QStringLiteral("Select Payment Option"), box, QStringLiteral("optionsHeading"), QStringLiteral("heading")));
    layout->addWidget(plain(QStringLiteral("Choose your preferred payment method to complete this transaction securely."), box,
                            QString(), QStringLiteral("muted")));
    // Needed before the loop below, because paymentOptionCard adds each radio button to this
    // group. The buttons sit in different parent frames, so only the group makes them exclude each
    // other.
    methodGroup_ = new QButtonGroup(box);
    methodGroup_->setExclusive(true);
    for (const OptionCard& card : optionCards(s)) layout->addWidget(paymentOptionCard(card, box));

    messageBox_ = new QFrame(box);
    messageBox_->setObjectName(QStringLiteral("checkoutMessage"));
    auto* messageRow = new QHBoxLayout(messageBox_);
    messageRow->setContentsMargins(12, 10, 12, 10);
    messageRow->setSpacing(8);
    messageRow->addWidget(MaterialIcons::label(u"error", kRed, 18, messageBox_), 0, Qt::AlignTop);
    messageText_ = plain(QString(), messageBox_, QStringLiteral("checkoutMessageText"));
    messageText_->setAccessibleName(QStringLiteral("Payment message"));
    messageRow->addWidget(messageText_, 1);
    layout->addWidget(messageBox_);

    const QString amount = amountText(s.amountPaise, s.currencyCode);
    payButton_ = new ProgressButton(payButtonLabel(false, false, amount), box);
    payButton_->setObjectName(QStringLiteral("checkoutPayButton"));
    payButton_->setProperty("variant", QStringLiteral("filled"));
    payButton_->setIdleIcon(MaterialIcons::icon(u"lock", Qt::white, 18));
    payButton_->setMinimumHeight(46);
    // With autoDefault off the button does not claim Enter on behalf of the dialog. Enter goes to
    // keyPressEvent, which first checks that paying is allowed; the other push buttons are set the
    // same way.
    payButton_->setAutoDefault(false);
    connect(payButton_, &QPushButton::clicked, this, &InAppCustomCheckoutDialog::payNow);
    layout->addWidget(payButton_);

    // The button exists only when the session carries a link. Otherwise the pointer stays null,
    // which is why refresh() tests it before use.
    if (s.paymentLink && !s.paymentLink->isEmpty()) {
        hostedLinkButton_ = new QPushButton(MaterialIcons::icon(u"open_in_new", kTeal, 18),
                                            QStringLiteral("Pay via Hosted Razorpay / UPI Link"), box);
        hostedLinkButton_->setObjectName(QStringLiteral("checkoutHostedLinkButton"));
        hostedLinkButton_->setProperty("variant", QStringLiteral("outlined"));
        hostedLinkButton_->setAutoDefault(false);
        connect(hostedLinkButton_, &QPushButton::clicked, this, [this] { state_->openHostedLink(); });
        layout->addWidget(hostedLinkButton_);
    }
    // Always built, but on show only while the state waits for a payment page, which refresh()
    // decides.
    pageClosedButton_ = new QPushButton(QString::fromUtf8(kPageClosedButtonText), box);
    pageClosedButton_->setObjectName(QStringLiteral("checkoutPageClosedButton"));
    pageClosedButton_->setProperty("variant", QStringLiteral("outlined"));
    pageClosedButton_->setAutoDefault(false);
    connect(pageClosedButton_, &QPushButton::clicked, this, [this] { fireAndForget(state_->pageClosed()); });
    layout->addWidget(pageClosedButton_);
    return box;
}

// Builds one method's frame with its radio button and its form, and files them in radios_, cards_
// and forms_ under the same code. refresh() walks radios_ and looks the other two up without a
// null test, so a card must be entered in all three.
QWidget* InAppCustomCheckoutDialog::paymentOptionCard(const OptionCard& option, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("optionCard"));
    card->setProperty("methodCode", option.code);
    card->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    // "&" is a character of the title, not a shortcut marker.
    auto* radio = new QRadioButton(QString(option.title).replace(QLatin1Char('&'), QStringLiteral("&&")), card);
    radio->setObjectName(QStringLiteral("methodRadio_") + option.code);
    radio->setAccessibleName(option.title);
    radio->setStyleSheet(QStringLiteral("font-weight: 700; color: #1F2328;"));
    methodGroup_->addButton(radio);
    radios_.insert(option.code, radio);
    top->addWidget(radio);
    if (!option.badge.isEmpty()) {
        auto* badge = plain(option.badge, card, QStringLiteral("optionBadge"));
        badge->setWordWrap(false);
        top->addWidget(badge, 0, Qt::AlignVCenter);
    }
    top->addStretch(1);
    // The views point at string literals, which last as long as the program, so keeping them in a
    // static table is fine. A code without an entry gets the lock icon.
    static const QHash<QString, QStringView> icons{{QStringLiteral("upi"), u"qr_code_2"},
                                                {QStringLiteral("card"), u"credit_card"},
                                                {QStringLiteral("netbanking"), u"account_balance"},
                                                {QStringLiteral("wallet"), u"account_balance_wallet"},
                                                {QStringLiteral("cod"), u"payments"}};
    top->addWidget(MaterialIcons::label(icons.value(option.code, u"lock"), kTeal, 20, card));
    layout->addLayout(top);
    auto* subtitle = plain(option.subtitle, card, QStringLiteral("optionSubtitle"), QStringLiteral("muted"));
    subtitle->setContentsMargins(26, 0, 0, 0);
    layout->addWidget(subtitle);

    auto* form = new QWidget(card);
    form->setObjectName(QStringLiteral("methodForm_") + option.code);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 4, 0, 0);
    formLayout->setSpacing(10);
    formLayout->addWidget(divider(form));
    QWidget* inner = nullptr;
    // Any code not named here gets the note for paying in person, so a new method needs its own
    // branch.
    if (option.code == QLatin1String("upi")) inner = upiForm(form);
    else if (option.code == QLatin1String("card")) inner = cardForm(form);
    else if (option.code == QLatin1String("netbanking")) inner = netbankingForm(form);
    else if (option.code == QLatin1String("wallet")) inner = walletsForm(form);
    else inner = codForm(form);
    formLayout->addWidget(inner);
    layout->addWidget(form);
    forms_.insert(option.code, form);
    cards_.insert(option.code, card);

    // Copied because option belongs to the temporary list that paymentAccordion loops over, and
    // the handler below runs long after that list has gone.
    const QString code = option.code;
    // The signal comes for the button that gains the mark and for the one that loses it. Only the
    // first changes the method; both bring the cards up to date.
    connect(radio, &QRadioButton::toggled, this, [this, code, card](bool on) {
        if (on) state_->chooseMethod(code);
        refresh();
        // The chosen card opens its form: show as much of it as fits.
        if (on) {
            // Waits for the next turn of the event loop, when the layout has given the newly shown
            // form its height. With the card as context, the call is dropped if the card is
            // destroyed first.
            QTimer::singleShot(0, card, [this, card] {
                if (scroll_) scroll_->ensureWidgetVisible(card, 0, 12);
            });
        }
    });
    // A click anywhere on the card's first lines chooses it as its radio button does.
    struct CardClicks : QObject {
        QRadioButton* radio;
        CardClicks(QObject* parent, QRadioButton* r) : QObject(parent), radio(r) {}
        // The event is let through in either case, so the widget still handles it. The isChecked
        // test makes a click on the chosen card do nothing, and a click that reaches both the
        // subtitle's and the card's filter chooses only once.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonRelease) {
                if (!radio->isChecked()) radio->click();
                return false;
            }
            return false;
        }
    };
    // Each filter is a child of the widget it watches and is destroyed with it.
    card->installEventFilter(new CardClicks(card, radio));
    subtitle->installEventFilter(new CardClicks(subtitle, radio));
    return card;
}

QWidget* InAppCustomCheckoutDialog::upiBadge(const QString& text, QWidget* parent) {
    auto* chip = plain(text, parent, QStringLiteral("upiBadge"));
    chip->setWordWrap(false);
    return chip;
}

// This form takes no input. It shows the amount and some badges, and only the note at the end
// depends on the session, through isRazorpay().
QWidget* InAppCustomCheckoutDialog::upiForm(QWidget* parent) {
    const PaymentSession& s = state_->session();
    auto* form = new QWidget(parent);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    top->addWidget(MaterialIcons::label(u"qr_code_2", kTeal, 28, form), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(plain(QStringLiteral("Scan UPI QR Code & Pay"), form, QStringLiteral("upiTitle"), QStringLiteral("rowValue")));
    texts->addWidget(plain(QStringLiteral("Pay ") + rupeeText(s.amountPaise) +
                               QStringLiteral(" instantly via Google Pay, PhonePe, Paytm, BHIM, or any UPI app."),
                           form, QStringLiteral("upiAmountLine"), QStringLiteral("muted")));
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto* chips = new QWidget(form);
    auto* flow = new FlowLayout(chips, 6, 6);
    // The texts hold characters outside ASCII, so they are decoded as UTF-8. The flow layout wraps
    // the badges onto further lines when the card is narrow.
    for (const char* chip : {"📱 Dynamic QR Code", "⚡ Google Pay", "💜 PhonePe", "💙 Paytm", "🇮🇳 BHIM"})
        flow->addWidget(upiBadge(QString::fromUtf8(chip), chips));
    layout->addWidget(chips);
    auto* note = new QHBoxLayout();
    note->setSpacing(6);
    note->addWidget(MaterialIcons::label(u"shield", kGreen, 16, form), 0, Qt::AlignTop);
    note->addWidget(plain(s.isRazorpay() ? QStringLiteral("Opens instant Razorpay VidaRud modal with live UPI QR & apps.")
                                         : QStringLiteral("Opens secure instant UPI payment with scannable QR code."),
                          form, QStringLiteral("upiNote"), QStringLiteral("muted")),
                    1);
    layout->addLayout(note);
    return form;
}

QWidget* InAppCustomCheckoutDialog::cardForm(QWidget* parent) {
    auto* form = new QWidget(parent);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // Each field takes two grid rows, the caption above and the edit below, so callers count in
    // twos: 0, 2 and 4. Expiry and CVV share row 4 in columns 0 and 1. A change to a field, typed
    // or set by code, is passed to the state through readCardTexts.
    const auto field = [&](const QString& label, const QString& hint, const QString& name, int row, int column, int span) {
        auto* caption = plain(label, form, QString(), QStringLiteral("rowLabel"));
        auto* edit = new QLineEdit(form);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        edit->setAccessibleName(label);
        caption->setBuddy(edit);
        grid->addWidget(caption, row, column, 1, span);
        grid->addWidget(edit, row + 1, column, 1, span);
        connect(edit, &QLineEdit::textChanged, this, &InAppCustomCheckoutDialog::readCardTexts);
        return edit;
    };
    cardNumber_ = field(QStringLiteral("Card Number"), QStringLiteral("xxxx xxxx xxxx xxxx"), QStringLiteral("cardNumberField"), 0, 0, 2);
    cardName_ = field(QStringLiteral("Name on Card"), QStringLiteral("As printed on the front"), QStringLiteral("cardNameField"), 2, 0, 2);
    cardExpiry_ = field(QStringLiteral("Expiry (MM/YY)"), QStringLiteral("MM/YY"), QStringLiteral("cardExpiryField"), 4, 0, 1);
    cardCvv_ = field(QStringLiteral("CVV / CVC"), QStringLiteral("3 or 4 digits"), QStringLiteral("cardCvvField"), 4, 1, 1);
    for (QLineEdit* numeric : {cardNumber_, cardExpiry_, cardCvv_}) numeric->setInputMethodHints(Qt::ImhDigitsOnly);
    // Each field is reduced to its digits before formatting, so pasted letters or dashes
    // disappear. The limits are compared with the formatted text, so the spaces of the number and
    // the slash of the expiry count towards them. The name has no limit, given as 0.
    formatAsTyped(cardNumber_, [](const QString& t) { return CardNumberFormatter::format(digitsOf(t)); }, kCardNumberMaxLength);
    formatAsTyped(cardExpiry_, [](const QString& t) { return ExpiryFormatter::format(digitsOf(t)); }, kExpiryMaxLength);
    formatAsTyped(cardCvv_, [](const QString& t) { return digitsOf(t); }, kCvvMaxLength);
    formatAsTyped(cardName_, [](const QString& t) { return capitaliseWords(t); }, 0);
    cardCvv_->setEchoMode(QLineEdit::Password);
    return form;
}

// Offers the same choice twice, as tiles and as a combo box. Both write only to the state's bank
// code, and refresh() then marks the tile and selects the item, which keeps the two in step.
QWidget* InAppCustomCheckoutDialog::netbankingForm(QWidget* parent) {
    auto* form = new QWidget(parent);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(plain(QStringLiteral("Popular Indian Banks"), form, QString(), QStringLiteral("rowValue")));
    auto* tiles = new QWidget(form);
    auto* flow = new FlowLayout(tiles, 8, 8);
    for (const Choice& bank : popularBanks()) {
        auto* tile = new QPushButton(MaterialIcons::icon(u"account_balance", kTeal, 16), bank.shortName, tiles);
        tile->setObjectName(QStringLiteral("bankTile_") + bank.code);
        tile->setProperty("bankTile", true);
        tile->setToolTip(bank.name);
        tile->setAccessibleName(bank.name);
        tile->setAutoDefault(false);
        const QString code = bank.code;
        connect(tile, &QPushButton::clicked, this, [this, code] { state_->setBankCode(code); });
        bankTiles_.insert(bank.code, tile);
        flow->addWidget(tile);
    }
    layout->addWidget(tiles);
    auto* caption = plain(QStringLiteral("All Other Banks"), form, QString(), QStringLiteral("rowLabel"));
    layout->addWidget(caption);
    otherBanks_ = new QComboBox(form);
    otherBanks_->setObjectName(QStringLiteral("otherBanksCombo"));
    otherBanks_->setAccessibleName(QStringLiteral("All Other Banks"));
    caption->setBuddy(otherBanks_);
    for (const Choice& bank : allBanks()) otherBanks_->addItem(MaterialIcons::icon(u"location_city", kMuted, 16), bank.name, bank.code);
    // activated is sent only when the customer picks an item, unlike currentIndexChanged, so an
    // index set by refresh() is not reported back as a choice.
    connect(otherBanks_, &QComboBox::activated, this, [this](int index) { state_->setBankCode(otherBanks_->itemData(index).toString()); });
    layout->addWidget(otherBanks_);
    return form;
}

QWidget* InAppCustomCheckoutDialog::walletsForm(QWidget* parent) {
    auto* form = new QWidget(parent);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* caption = plain(QStringLiteral("Select Digital Wallet"), form, QString(), QStringLiteral("rowLabel"));
    layout->addWidget(caption);
    walletChoice_ = new QComboBox(form);
    walletChoice_->setObjectName(QStringLiteral("walletCombo"));
    walletChoice_->setAccessibleName(QStringLiteral("Select Digital Wallet"));
    caption->setBuddy(walletChoice_);
    // The code travels as item data, so the handler below does not depend on the position or on
    // the displayed name.
    for (const Choice& wallet : wallets()) walletChoice_->addItem(MaterialIcons::icon(u"account_balance_wallet", kMuted, 16), wallet.name, wallet.code);
    connect(walletChoice_, &QComboBox::activated, this,
            [this](int index) { state_->setWalletCode(walletChoice_->itemData(index).toString()); });
    layout->addWidget(walletChoice_);
    return form;
}

// Only a note, with nothing to fill in. It also serves as the form for codes that
// paymentOptionCard does not know.
QWidget* InAppCustomCheckoutDialog::codForm(QWidget* parent) {
    auto* note = new QFrame(parent);
    note->setObjectName(QStringLiteral("checkoutNote"));
    auto* layout = new QHBoxLayout(note);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(plain(QStringLiteral("You can pay via Cash, Card or UPI directly during your visit or upon package delivery."), note,
                            QStringLiteral("checkoutNoteText")));
    return note;
}

// Built with the other widgets and hidden at once. refresh() shows it when the state asks for it,
// and its two buttons only call the state.
QWidget* InAppCustomCheckoutDialog::failedPaymentBanner(QWidget* parent) {
    auto* banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("checkoutBanner"));
    auto* layout = new QVBoxLayout(banner);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    top->addWidget(MaterialIcons::label(u"close", kRed, 22, banner), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(plain(QString::fromUtf8(kBannerTitle), banner, QStringLiteral("checkoutBannerTitle")));
    texts->addWidget(plain(QString::fromUtf8(kBannerText), banner, QStringLiteral("checkoutBannerText")));
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    auto* retry = new QPushButton(MaterialIcons::icon(u"refresh", Qt::white, 16), QStringLiteral("Retry Payment"), banner);
    retry->setObjectName(QStringLiteral("checkoutRetryButton"));
    retry->setProperty("variant", QStringLiteral("filled"));
    retry->setAutoDefault(false);
    connect(retry, &QPushButton::clicked, this, [this] { state_->retryPayment(); });
    auto* back = new QPushButton(MaterialIcons::icon(u"arrow_back", kRed, 16), state_->backLabel(), banner);
    back->setObjectName(QStringLiteral("checkoutBackButton"));
    back->setProperty("variant", QStringLiteral("outlined"));
    back->setAutoDefault(false);
    // goBack() is a coroutine and is started without waiting for it, while retryPayment() above is
    // a plain call.
    connect(back, &QPushButton::clicked, this, [this] { fireAndForget(state_->goBack()); });
    buttons->addWidget(retry, 1);
    buttons->addWidget(back, 1);
    layout->addLayout(buttons);
    banner->hide();
    return banner;
}

// Called from refresh() on the first pass that finds the payment made. The page has no buttons: it
// stays on show until the state reports finished.
QWidget* InAppCustomCheckoutDialog::success() {
    const PaymentSession& s = state_->session();
    auto* view = new QWidget(body_);
    view->setObjectName(QStringLiteral("checkoutSuccess"));
    auto* layout = new QVBoxLayout(view);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto* circle = new QLabel(view);
    circle->setFixedSize(112, 112);
    circle->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 112, which turns the square label into a circle; the two
    // numbers must change together.
    circle->setStyleSheet(QStringLiteral("background: #E8F5E9; border-radius: 56px;"));
    circle->setPixmap(MaterialIcons::pixmap(u"check_circle", kGreen, 64, devicePixelRatioF()));
    layout->addWidget(circle, 0, Qt::AlignHCenter);
    auto* title = plain(QStringLiteral("Payment Successful!"), view, QStringLiteral("checkoutSuccessTitle"));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto* line = plain(QStringLiteral("Your transaction of ") + amountText(s.amountPaise, s.currencyCode) +
                           QStringLiteral(" has been confirmed."),
                       view, QStringLiteral("checkoutSuccessText"), QStringLiteral("rowLabel"));
    line->setAlignment(Qt::AlignHCenter);
    layout->addWidget(line);
    auto* redirect = plain(QStringLiteral("Redirecting to your confirmation…"), view, QStringLiteral("checkoutSuccessRedirect"),
                           QStringLiteral("muted"));
    redirect->setAlignment(Qt::AlignHCenter);
    layout->addWidget(redirect);
    layout->addStretch(1);
    return view;
}

// Copies the whole state into the widgets and can be called at any time, as often as needed. It
// writes nothing to the state: signals of the radio buttons and combo boxes it sets are blocked,
// so they are not taken for choices of the customer.
void InAppCustomCheckoutDialog::refresh() {
    const InAppCustomCheckoutDialogState& s = *state_;
    // The count is 1 until the success page has been added, so later passes do not build a second
    // one.
    if (s.paid() && body_->count() == 1) {
        body_->addWidget(success());
    }
    body_->setCurrentIndex(s.paid() ? 1 : 0);
    closeButton_->setEnabled(s.choosing());
    banner_->setVisible(s.showFailedBanner());

    for (auto it = radios_.cbegin(); it != radios_.cend(); ++it) {
        const bool chosen = it.key() == s.method();
        if (it.value()->isChecked() != chosen) {
            const QSignalBlocker block(it.value());
            if (chosen) {
                it.value()->setChecked(true);
            } else {
                // An exclusive group keeps one button checked; another method may be none of these.
                methodGroup_->setExclusive(false);
                it.value()->setChecked(false);
                methodGroup_->setExclusive(true);
            }
        }
        QFrame* card = cards_.value(it.key());
        // A style sheet rule on a property is evaluated when the widget is polished, so the new
        // value needs an unpolish and polish to show. The comparison skips that work for cards
        // that have not changed.
        if (card->property("chosen").toBool() != chosen) {
            card->setProperty("chosen", chosen);
            card->style()->unpolish(card);
            card->style()->polish(card);
        }
        forms_.value(it.key())->setVisible(chosen);
    }
    for (auto it = bankTiles_.cbegin(); it != bankTiles_.cend(); ++it) {
        const bool chosen = it.key() == s.bankCode();
        if (it.value()->property("chosen").toBool() != chosen) {
            it.value()->setProperty("chosen", chosen);
            it.value()->style()->unpolish(it.value());
            it.value()->style()->polish(it.value());
        }
    }
    // An unlisted code shows the fallback bank, but only on screen; the state's own code is not
    // altered here.
    if (otherBanks_) {
        const QSignalBlocker block(otherBanks_);
        otherBanks_->setCurrentIndex(otherBanks_->findData(shownCode(allBanks(), s.bankCode(), QStringLiteral("HDFC"))));
    }
    if (walletChoice_) {
        const QSignalBlocker block(walletChoice_);
        walletChoice_->setCurrentIndex(walletChoice_->findData(shownCode(wallets(), s.walletCode(), QStringLiteral("amazonpay"))));
    }

    // Compared before the label gets the new text, or the two would always be equal. A refresh
    // with an unchanged message therefore does not scroll the page away from where the customer
    // is.
    const bool newMessage = s.statusMessage() && messageText_->text() != *s.statusMessage();
    messageBox_->setVisible(s.statusMessage().has_value());
    messageText_->setText(s.statusMessage().value_or(QString()));
    if (newMessage) {
        // A new message is brought into view once the layout has placed it.
        QPointer<QFrame> box(messageBox_);
        QTimer::singleShot(0, this, [this, box] {
            if (box && box->isVisible()) scroll_->ensureWidgetVisible(box, 0, 24);
        });
    }

    const QString amount = amountText(s.session().amountPaise, s.session().currencyCode);
    // The busy label tells the two phases apart, and either one keeps the button busy.
    payButton_->setBusyText(payButtonLabel(s.busy(), s.processing(), amount));
    payButton_->setBusy(s.busy() || s.processing());
    if (hostedLinkButton_) hostedLinkButton_->setEnabled(!s.busy() && !s.processing());
    const bool offerPageClosed = s.waitingForPage() && !s.paid();
    // Tested before setVisible below, so the scroll is asked for only when the button goes from
    // hidden to shown. The scroll itself waits for the event loop, by which time the layout has
    // placed the button.
    if (offerPageClosed && pageClosedButton_->isHidden()) {
        QPointer<QPushButton> button(pageClosedButton_);
        QTimer::singleShot(0, this, [this, button] {
            if (button && button->isVisible()) scroll_->ensureWidgetVisible(button, 0, 24);
        });
    }
    pageClosedButton_->setVisible(offerPageClosed);
    pageClosedButton_->setEnabled(!s.checkingPage());
}

void InAppCustomCheckoutDialog::updateLayoutForWidth() {
    const bool wide = width() >= kSideBySideWidth;
    // Resizing calls this again and again, so it returns when neither the flag nor the direction
    // would change. Both are compared because on the first call the flag alone does not prove that
    // the layout was set up.
    if (wide == sideBySide_ && columns_->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop)) return;
    sideBySide_ = wide;
    // The options come first in the layout: beside the summary on a wide dialog, under it on a
    // narrow one.
    columns_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop);
    // Stretch divides the width 6 to 4 when side by side. Stacked, the same factors would divide
    // the height, so they are set to 0. The alignment follows along: beside each other, the
    // shorter card stays at the top instead of being drawn out to the height of its neighbour.
    columns_->setStretch(0, wide ? 6 : 0);
    columns_->setStretch(1, wide ? 4 : 0);
    columns_->setAlignment(accordion_, wide ? Qt::AlignTop : Qt::Alignment());
    columns_->setAlignment(summary_, wide ? Qt::AlignTop : Qt::Alignment());
}

void InAppCustomCheckoutDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    updateLayoutForWidth();
}

void InAppCustomCheckoutDialog::readCardTexts() {
    // The pointers are null until cardForm has created all four fields, so a call before that is
    // ignored.
    if (!cardNumber_ || !cardName_ || !cardExpiry_ || !cardCvv_) return;
    // The state's order is name, number, expiry, CVV, which is not the order on screen. All four
    // are strings, so the compiler would not notice a swap.
    state_->setCardTexts({cardName_->text(), cardNumber_->text(), cardExpiry_->text(), cardCvv_->text()});
}

// Runs from done() and again from the destructor, which does no harm. Signals are blocked, so
// clearing a field does not pass empty texts to the state. The acceptedText property is emptied
// too, as it holds a copy of what was typed.
void InAppCustomCheckoutDialog::clearCardTexts() {
    for (QLineEdit* field : {cardNumber_, cardName_, cardExpiry_, cardCvv_}) {
        if (!field) continue;
        const QSignalBlocker block(field);
        field->clear();
        field->setProperty("acceptedText", QString());
    }
}

void InAppCustomCheckoutDialog::payNow() {
    // Stops a second payment from starting while one is under way, whichever of the button or
    // Enter asked for it.
    if (!state_->choosing()) return;
    // The focus leaves the text fields, as on paying anywhere else.
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) payButton_->setFocus(Qt::OtherFocusReason);
    readCardTexts();
    fireAndForget(state_->pay());
    // A refused card detail takes the focus, so the customer corrects it at once.
    if (state_->choosing() && state_->statusMessage() && state_->method() == QLatin1String("card")) {
        const QString problem = *state_->statusMessage();
        // The field is found by words in the state's message, so rewording a message can break
        // this. The tests respect letter case and run in order: a text with both "name" and
        // "number" goes to the name field, and one with none of the words leaves the focus alone.
        QLineEdit* field = problem.contains(QLatin1String("name"))     ? cardName_
                           : problem.contains(QLatin1String("number")) ? cardNumber_
                           : problem.contains(QLatin1String("expiry")) ? cardExpiry_
                           : problem.contains(QLatin1String("CVV"))    ? cardCvv_
                                                                       : nullptr;
        if (field) FormKeys::focusNow(field);
    }
}

// Enter and Escape are accepted even when nothing is done, so QDialog does not see them and cannot
// press a button or close the window during a payment.
void InAppCustomCheckoutDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (state_->choosing() && state_->isOpen()) payNow();
        event->accept();
        return;
    case Qt::Key_Escape:
        if (state_->choosing() && state_->isOpen()) fireAndForget(state_->closeCheckout());
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void InAppCustomCheckoutDialog::reject() {
    // The window's own close acts as the close button, and only while that is usable.
    if (finishing_) {
        QDialog::reject();
        return;
    }
    if (state_->choosing() && state_->isOpen()) fireAndForget(state_->closeCheckout());
}

void InAppCustomCheckoutDialog::finishWith(const PaymentOutcome& outcome) {
    // Stored before done(), because the waiting coroutine reads outcome() after the dialog closes.
    // The result is Accepted even for a cancelled payment; only the outcome tells them apart.
    outcome_ = outcome;
    done(QDialog::Accepted);
}

void InAppCustomCheckoutDialog::done(int result) {
    // The order matters: the flag is set first so that reject() no longer turns a close into a new
    // request, then the fields are emptied and the state is shut down, and only then does QDialog
    // hide the window and announce the end.
    finishing_ = true;
    clearCardTexts();
    state_->shutDown();
    QDialog::done(result);
}
