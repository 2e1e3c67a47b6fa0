/*
 * Shows a doctor an appointment offer looked up by token and sends back the answer. One coroutine
 * fetches the offer and stores either the offer or an error text, then a single view switch shows
 * the loading, error or offer page from that state. The offer page is built anew from the JSON on
 * each switch to it, and its status decides between a banner, the answer form and a plain way to
 * the login. An answer goes through a confirmation, is sent, and on success triggers another
 * fetch, so the page shows the status the server reports. The coroutines hold a guarded pointer to
 * the screen, because it can be destroyed while they wait.
 */
#include "features/onboarding/doctor_offer_response_screen.h"

#include "app/root_router.h"
#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/config/app_config.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/progress_ring.h"
#include "features/onboarding/data/doctor_offer_repository.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

// Teal marks acceptance, on the confirm button and the success message; red marks declining, on
// the decline button, its confirm button and the declined banner's icon.
const QColor kTeal(13, 148, 136);
const QColor kRed(220, 38, 38);

// Plain-text format matters because many of these labels carry server values such as the doctor's
// name: markup in them is displayed literally instead of being interpreted. An empty style leaves
// the label to the inherited style sheet.
QLabel* plain(const QString& text, QWidget* parent, const QString& style = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

// The style is bound to the object name because QLabel is itself a QFrame: a bare QFrame rule
// would draw the card's border and background around the labels inside it too. The name therefore
// has to work as a style sheet ID.
QFrame* card(QWidget* parent, const QString& name, const QString& style) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1{%2}").arg(name, style));
    return frame;
}

}  // namespace

// Passes "pending" as the fallback for an offer without a status and lowercases the text first, so
// "Accepted" and "accepted" are treated alike. An empty result equals none of the statuses in
// buildOffer's comparisons, so such an offer gets neither the banner nor the answer form, just the
// login button.
std::optional<DoctorOfferStatus> doctorOfferStatus(const Json& offer) {
    return DoctorOfferStatuses::fromValue(json::str(offer, "offer_status", QStringLiteral("pending")).toLower());
}

// Adding the buttons to the layout makes the row their parent, whatever parent they were created
// with. The stretch factors split the width 3:2 while the buttons' own size limits allow it: a 512
// px row less the 12 px gap leaves 500, so 300 for accept and 200 for decline.
OfferAnswerRow::OfferAnswerRow(QWidget* accept, QWidget* decline, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("offerAnswerRow"));
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    layout_->addWidget(accept, 3);
    layout_->addWidget(decline, 2);
}

// Read from the layout itself, so there is no separate flag that could disagree with what is on
// screen.
bool OfferAnswerRow::sideBySide() const { return layout_->direction() == QBoxLayout::LeftToRight; }

// Picks the direction from the width, with kSideBySideWidth itself still counting as wide enough
// for one line.
void OfferAnswerRow::arrange(int width) {
    const auto direction = width >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Most resizes don't cross the threshold; leaving here spares them a needless new layout pass.
    if (layout_->direction() == direction) return;
    layout_->setDirection(direction);
    // The row is already being resized: place the buttons now, not on the next pass.
    layout_->activate();
    // Stacked buttons need more height than a single line, so the parent layout has to ask for the
    // size hint again.
    updateGeometry();
}

// Takes the width from the event, so the direction follows each new size the row is given,
// including the first.
void OfferAnswerRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

// Builds the bar and the two fixed pages, then starts the first load. The offer page has no widget
// yet; showView creates it once an offer has arrived.
DoctorOfferResponseScreen::DoctorOfferResponseScreen(ServiceRegistry& services, QString token, QWidget* parent)
    : QWidget(parent), services_(services), token_(std::move(token)) {
    setObjectName(QStringLiteral("doctorOfferResponseScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new AppBar(QString(), this);
    // Shown only when the page was opened over another (the dashboard's banner), not for a link.
    bar_->addBackButton();
    bar_->setLeading(MaterialIcons::label(u"medical_services", AppTheme::current().colors.primary, 24, bar_));
    layout->addWidget(bar_);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_, 1);

    // The loading and error pages are made once and stay in the stack for the screen's whole life,
    // unlike the offer page, which is replaced.
    loadingView_ = new QWidget(stack_);
    auto* loading = new QVBoxLayout(loadingView_);
    loading->addStretch(1);
    auto* ring = new ProgressRing(40, loadingView_);
    loading->addWidget(ring, 0, Qt::AlignHCenter);
    auto* loadingText = plain(QStringLiteral("Loading Appointment Letter & Terms of Engagement..."), loadingView_);
    loadingText->setAlignment(Qt::AlignHCenter);
    loading->addWidget(loadingText);
    loading->addStretch(1);
    stack_->addWidget(loadingView_);

    auto* errorColumn = new CenteredColumn(500, 24, 24, 24, stack_);
    errorView_ = errorColumn;
    errorColumn->column()->addStretch(1);
    errorColumn->column()->addWidget(MaterialIcons::label(u"error", QColor(245, 158, 11), 72, errorView_), 0, Qt::AlignHCenter);
    // Starts empty; showView fills it each time the error page is shown.
    errorLabel_ = plain(QString(), errorView_, QStringLiteral("font-size:16px;"));
    errorLabel_->setObjectName(QStringLiteral("offerError"));
    errorLabel_->setAlignment(Qt::AlignHCenter);
    errorColumn->column()->addWidget(errorLabel_);
    auto* toLogin = new QPushButton(QStringLiteral("Go to Velmora Login"), errorView_);
    toLogin->setObjectName(QStringLiteral("offerGoToLogin"));
    toLogin->setProperty("variant", QStringLiteral("filled"));
    connect(toLogin, &QPushButton::clicked, this, &DoctorOfferResponseScreen::leaveToRoot);
    errorColumn->column()->addWidget(toLogin, 0, Qt::AlignHCenter);
    errorColumn->column()->addStretch(1);
    stack_->addWidget(errorView_);

    showView();
    // Has to come last: a QCoro task starts running at the call, up to its first suspension, so
    // loadOffer already uses the bar and the stack before the constructor returns.
    fireAndForget(loadOffer());
}

// The bar holds the one copy of the title, so this follows the view: empty while loading, then the
// error heading or the doctor's name.
QString DoctorOfferResponseScreen::title() const { return bar_->title(); }

// Looks for the router in two steps: first up the chain of parents, then among all descendants of
// the window, which also finds a router that is not an ancestor. Without one, it unwinds the
// enclosing navigator to its root; if that is missing too, nothing happens.
void DoctorOfferResponseScreen::leaveToRoot() {
    RootRouter* router = nullptr;
    for (QObject* p = parent(); p && !router; p = p->parent()) router = qobject_cast<RootRouter*>(p);
    if (!router && window()) router = window()->findChild<RootRouter*>();
    if (router) {
        router->openRootRoute();
    } else if (Navigator* navigator = Navigator::of(this)) {
        navigator->popToRoot();
    }
}

// Fetches the offer and turns the result into view_, offer_ and errorText_, then lets showView
// draw them. Runs at construction and again after each recorded answer.
QCoro::Task<void> DoctorOfferResponseScreen::loadOffer() {
    QPointer<DoctorOfferResponseScreen> self(this);
    // Each load takes the next number, so when two overlap, the reply to the older one no longer
    // matches loadSeq_ and is dropped, even if it arrives last.
    const quint64 seq = ++loadSeq_;
    view_ = View::loading;
    // Also needed for a reply that is no object: that branch sets no text, and showView turns the
    // empty text into "Offer not found". A message left from an earlier failure would show
    // instead.
    errorText_.clear();
    showView();
    Outcome<Json> reply;
    try {
        reply = co_await attempt(DoctorOfferRepository(services_).offer(token_));
    } catch (...) {
        // Anything thrown past attempt is kept as the outcome's error, so both kinds of failure
        // take the same path below.
        reply.error = std::current_exception();
    }
    // The pointer is tested first because loadSeq_ is a member: reading it after the screen is
    // gone would touch freed memory.
    if (!self || seq != loadSeq_) co_return;
    if (!reply.ok()) {
        // The server's reason may quote the link; the page says only what a doctor can act on.
        errorText_ = QString::fromLatin1(kLoadFailedText);
        offer_.reset();
        view_ = View::error;
    } else if (reply.value->is_object()) {
        // offer_ is set before view_ becomes offer; showView dereferences it in that state without
        // a check.
        offer_ = *reply.value;
        view_ = View::offer;
    } else {
        offer_.reset();
        view_ = View::error;
    }
    showView();
}

// Brings the bar's title and the stack in line with view_. It changes no state besides the offer
// page and its note, so callers set view_, errorText_ and offer_ first.
void DoctorOfferResponseScreen::showView() {
    switch (view_) {
    case View::loading:
        // The bar stays while the offer loads: over another page it holds the way back.
        bar_->show();
        bar_->setTitle(QString());
        stack_->setCurrentWidget(loadingView_);
        break;
    case View::error:
        bar_->show();
        bar_->setTitle(QStringLiteral("Velmora Engagement Offer"));
        errorLabel_->setText(errorText_.isEmpty() ? QStringLiteral("Offer not found") : errorText_);
        stack_->setCurrentWidget(errorView_);
        break;
    case View::offer: {
        bar_->show();
        bar_->setTitle(QStringLiteral("Appointment Offer — Dr. ") + json::str(*offer_, "doctor_name", QStringLiteral("Doctor")));
        // Saves what was typed before buildOffer clears note_; a new answer form is then filled
        // from noteText_.
        if (note_) noteText_ = note_->toPlainText();
        QWidget* next = buildOffer(*offer_);
        // The old page leaves the stack only after its successor is built, and by then note_,
        // accept_ and decline_ no longer point into it. removeWidget does not delete the page, and
        // deleteLater waits for the event loop, so a handler of one of its widgets can still
        // finish.
        if (offerView_) {
            stack_->removeWidget(offerView_);
            offerView_->deleteLater();
        }
        offerView_ = next;
        stack_->addWidget(next);
        stack_->setCurrentWidget(next);
        // note_ is null unless the form was built, so the focus moves to the note just for a
        // pending offer.
        if (note_) note_->setFocus();
        break;
    }
    }
}

// Builds the whole offer page and returns it without adding it to the stack, which is showView's
// part. From top to bottom: a banner for an answered offer, the card with credentials and terms,
// then either the answer form or the login button.
QWidget* DoctorOfferResponseScreen::buildOffer(const Json& offer) {
    // Cleared first because the form is built just for a pending offer. Otherwise these would keep
    // pointing at widgets of the page about to be deleted, and setSubmitting and submitDecision
    // would use them.
    note_ = nullptr;
    accept_ = nullptr;
    decline_ = nullptr;
    auto* scroll = new QScrollArea(stack_);
    scroll->setObjectName(QStringLiteral("offerView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new CenteredColumn(760, 16, 16, 24, scroll);
    QVBoxLayout* column = content->column();
    column->setSpacing(16);

    const QString name = json::str(offer, "doctor_name", QStringLiteral("Doctor"));
    const QString stream = json::str(offer, "stream", QStringLiteral("Homeopathy"));
    const std::optional<DoctorOfferStatus> status = doctorOfferStatus(offer);

    if (status == DoctorOfferStatus::accepted || status == DoctorOfferStatus::rejected) {
        const bool accepted = status == DoctorOfferStatus::accepted;
        auto* banner = card(content, QStringLiteral("offerBanner"),
                            accepted ? QStringLiteral("background:#ecfdf5;border:1px solid #10b981;border-radius:12px;")
                                     : QStringLiteral("background:#fef2f2;border:1px solid #ef4444;border-radius:12px;"));
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(16, 12, 16, 12);
        row->addWidget(MaterialIcons::label(accepted ? u"check_circle" : u"cancel",
                                        accepted ? QColor(5, 150, 105) : kRed, 28, banner),
                       0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        auto* head = plain(accepted ? QStringLiteral("Offer Accepted & Engagement Active") : QStringLiteral("Offer Declined"), banner,
                           QStringLiteral("font-weight:700;font-size:15px;"));
        head->setObjectName(QStringLiteral("offerBannerTitle"));
        texts->addWidget(head);
        if (accepted) {
            if (json::has(offer, "offer_responded_at")) {
                auto* when = plain(QStringLiteral("Accepted on: ") + json::text(json::at(offer, "offer_responded_at")), banner);
                when->setObjectName(QStringLiteral("offerAcceptedOn"));
                texts->addWidget(when);
            }
        } else {
            texts->addWidget(plain(QStringLiteral("You declined this appointment offer. Your account is not active."), banner));
        }
        row->addLayout(texts, 1);
        column->addWidget(banner);
    }

    auto* offerCard = card(content, QStringLiteral("offerCard"),
                           QStringLiteral("background:white;border:1px solid #e2e8f0;border-radius:12px;"));
    auto* cardColumn = new QVBoxLayout(offerCard);
    cardColumn->setContentsMargins(20, 16, 20, 16);
    cardColumn->setSpacing(8);
    auto* who = new QHBoxLayout();
    who->addWidget(MaterialIcons::label(u"shield", AppTheme::current().colors.primary, 36, offerCard), 0, Qt::AlignTop);
    auto* whoText = new QVBoxLayout();
    whoText->addWidget(plain(QStringLiteral("Dr. ") + name, offerCard, QStringLiteral("font-weight:700;font-size:18px;")));
    whoText->addWidget(plain(stream + QStringLiteral(" Practitioner • Verified Credentials"), offerCard, QStringLiteral("color:#475569;")));
    who->addLayout(whoText, 1);
    cardColumn->addLayout(who);
    const auto divider = [&] {
        auto* line = new QFrame(offerCard);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color:#e2e8f0;"));
        cardColumn->addWidget(line);
    };
    const auto heading = [&](const QString& text) {
        cardColumn->addWidget(plain(text, offerCard, QStringLiteral("font-weight:700;font-size:15px;")));
    };
    divider();
    heading(QStringLiteral("Verified Professional Credentials"));
    const auto infoRow = [&](const QString& label, const QString& value) {
        auto* row = new QHBoxLayout();
        auto* l = plain(label, offerCard, QStringLiteral("color:#64748b;"));
        // A fixed label width lines up the values of all rows in one column.
        l->setFixedWidth(140);
        l->setObjectName(QStringLiteral("offerInfoLabel"));
        row->addWidget(l, 0, Qt::AlignTop);
        row->addWidget(plain(value, offerCard), 1);
        cardColumn->addLayout(row);
    };
    // Shown in every case, since stream has a default; the rows below are left out when their
    // value is empty.
    infoRow(QStringLiteral("Medical Stream"), stream);
    const std::pair<const char*, const char*> rows[] = {{"Medical Degree", "qualification"},
                                                        {"Registration No.", "registration_number"},
                                                        {"Medical Council", "registration_council"},
                                                        {"Jurisdiction State", "registration_state"}};
    for (const auto& [label, key] : rows) {
        const QString value = json::str(offer, key);
        if (!value.isEmpty()) infoRow(QString::fromLatin1(label), value);
    }
    divider();
    heading(QStringLiteral("Rules & Conditions of Engagement"));
    // An offer without this field reads "10% platform service fee".
    const QString percent = json::has(offer, "platform_fee_percent") ? json::text(json::at(offer, "platform_fee_percent"))
                                                                     : QStringLiteral("10");
    // The icon names are views of string literals, which live as long as the program, so they
    // can't dangle.
    const std::tuple<QStringView, QString, QString> terms[] = {
        {u"person", QStringLiteral("Clinical Autonomy"),
         QStringLiteral("You maintain complete independence in clinical evaluations, remedy selection, dosage, and case management.")},
        {u"card_giftcard", QStringLiteral("Consultation Fees & Platform Charge"),
         QStringLiteral("You set your own 30-minute teleconsultation fee. Velmora applies a ") + percent +
             QStringLiteral("% platform service fee on completed appointments.")},
        {u"shield", QStringLiteral("Cancellation Guarantee"),
         QStringLiteral("If an appointment is cancelled by a patient within the policy window, 50% of the consultation fee is "
                        "credited to you.")},
        {u"lock_clock", QStringLiteral("Punctuality & Reliability"),
         QStringLiteral("Punctual attendance in the telemedicine portal is required. Consistent unexcused absence exceeding 2 "
                        "times/month may trigger engagement review.")},
        {u"checklist", QStringLiteral("Electronic Health Records"),
         QStringLiteral("All case taking notes, repertorizations, and prescriptions must be recorded securely in Velmora "
                        "compliance standards.")},
    };
    int termIndex = 0;
    for (const auto& [icon, termTitle, text] : terms) {
        auto* row = new QHBoxLayout();
        row->addWidget(MaterialIcons::label(icon, AppTheme::current().colors.primary, 20, offerCard), 0, Qt::AlignTop);
        // Rich text only for the bold title; both parts are our own texts but the percentage
        // comes from the server, so everything is escaped.
        auto* label = new QLabel(QStringLiteral("<b>%1: </b>%2").arg(termTitle.toHtmlEscaped(), text.toHtmlEscaped()), offerCard);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        // Numbered from zero in the order of the table: offerTerm0 to offerTerm4.
        label->setObjectName(QStringLiteral("offerTerm%1").arg(termIndex++));
        // Gives assistive tools the unescaped text without the bold tags.
        label->setAccessibleName(termTitle + QStringLiteral(": ") + text);
        row->addWidget(label, 1);
        cardColumn->addLayout(row);
    }
    const QString support = json::str(offer, "support_email");
    // The address sent with the offer takes precedence over the configured one.
    auto* supportLine = plain(QStringLiteral("For queries or support, contact ") + (support.isEmpty() ? AppConfig::supportEmail() : support),
                              offerCard, QStringLiteral("color:#64748b;font-style:italic;font-size:12px;"));
    supportLine->setObjectName(QStringLiteral("offerSupport"));
    cardColumn->addWidget(supportLine);
    column->addWidget(offerCard);

    // The answer form appears for pending alone; accepted, rejected and unrecognised statuses all
    // get the login button.
    if (status == DoctorOfferStatus::pending) {
        auto* response = card(content, QStringLiteral("offerResponse"),
                              QStringLiteral("background:white;border:1px solid #e2e8f0;border-radius:12px;"));
        auto* r = new QVBoxLayout(response);
        r->setContentsMargins(20, 16, 20, 16);
        r->setSpacing(8);
        r->addWidget(plain(QStringLiteral("Your Response to Appointment Offer"), response, QStringLiteral("font-weight:700;font-size:15px;")));
        r->addWidget(plain(QStringLiteral("Please submit your decision below. Your response will be permanently recorded in the Velmora "
                                          "medical registry."),
                           response));
        note_ = new QPlainTextEdit(response);
        note_->setObjectName(QStringLiteral("offerNote"));
        note_->setPlaceholderText(QStringLiteral("Enter comments or onboarding notes"));
        // Tab would otherwise insert a tab character, and keyboard users could not move on to the
        // buttons.
        note_->setTabChangesFocus(true);
        // Room for two lines plus 36 px for the frame and margins: with a line spacing of 16 px
        // the box is 68 px high.
        note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 2 + 36);
        note_->setPlainText(noteText_);
        auto* noteLabel = new QLabel(QStringLiteral("Optional note or comments"), response);
        noteLabel->setBuddy(note_);
        note_->setAccessibleName(noteLabel->text());
        r->addWidget(noteLabel);
        r->addWidget(note_);
        accept_ = new ProgressButton(QStringLiteral("ACCEPT APPOINTMENT OFFER"), response);
        accept_->setObjectName(QStringLiteral("offerAccept"));
        accept_->setProperty("variant", QStringLiteral("filled"));
        accept_->setIdleIcon(MaterialIcons::icon(u"check", Qt::white, 18));
        // Same text as when idle, so the label doesn't change while the answer is being sent.
        accept_->setBusyText(QStringLiteral("ACCEPT APPOINTMENT OFFER"));
        decline_ = new QPushButton(MaterialIcons::icon(u"close", kRed, 18), QStringLiteral("DECLINE / REJECT"), response);
        decline_->setObjectName(QStringLiteral("offerDecline"));
        decline_->setProperty("variant", QStringLiteral("outlined"));
        decline_->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %1;}").arg(kRed.name()));
        auto* answers = new OfferAnswerRow(accept_, decline_, response);
        r->addWidget(answers);
        // The two words are the values passed on to the server; submitDecision also compares
        // against "accept" to choose its texts and colours.
        connect(accept_, &QPushButton::clicked, this, [this] { fireAndForget(submitDecision(QStringLiteral("accept"))); });
        connect(decline_, &QPushButton::clicked, this, [this] { fireAndForget(submitDecision(QStringLiteral("reject"))); });
        setTabOrder(note_, accept_);
        setTabOrder(accept_, decline_);
        column->addWidget(response);
        // Carries the current state over to the new buttons, so a form built while an answer is
        // under way starts out busy.
        setSubmitting(submitting_);
    } else {
        auto* proceed = new QPushButton(MaterialIcons::icon(u"login", Qt::white, 18), QStringLiteral("Proceed to Velmora Login"), content);
        proceed->setObjectName(QStringLiteral("offerProceed"));
        proceed->setProperty("variant", QStringLiteral("filled"));
        connect(proceed, &QPushButton::clicked, this, &DoctorOfferResponseScreen::leaveToRoot);
        column->addWidget(proceed, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// The flag is set even when there are no buttons, and a form built later picks it up from there.
void DoctorOfferResponseScreen::setSubmitting(bool on) {
    submitting_ = on;
    if (accept_) accept_->setBusy(on);
    if (decline_) decline_->setEnabled(!on);
}

// Asks for confirmation, sends the answer with the note and reports the result. The action is
// taken by value because the coroutine outlives the caller's temporary string.
QCoro::Task<void> DoctorOfferResponseScreen::submitDecision(QString action) {
    if (submitting_) co_return;
    QPointer<DoctorOfferResponseScreen> self(this);
    const bool accepting = action == QLatin1String("accept");
    QDialog* alert = nullptr;
    // The order counts: index 1 is the confirming button, which both the styling and the check of
    // the choice rely on.
    QList<AlertButton> buttons{{QStringLiteral("Cancel"), false},
                               {accepting ? QStringLiteral("Confirm Acceptance") : QStringLiteral("Confirm Decline"), true}};
    // The alert is opened here but awaited further down, which leaves a moment to name it and
    // colour its confirm button through the pointer it hands back.
    QCoro::Task<int> asking = showAlert(
        this, accepting ? QStringLiteral("Accept Appointment Offer") : QStringLiteral("Decline Appointment Offer"),
        accepting ? QStringLiteral("Are you sure you want to accept this appointment offer and agree to the terms of engagement?")
                  : QStringLiteral("Are you sure you want to decline this appointment offer? Your account will remain inactive."),
        buttons, true, &alert);
    if (alert) {
        alert->setObjectName(QStringLiteral("offerConfirm"));
        for (QPushButton* b : alert->findChildren<QPushButton*>())
            if (b->text() == buttons[1].label)
                b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;}").arg((accepting ? kTeal : kRed).name()));
    }
    const int choice = co_await std::move(asking);
    // Any result other than the confirming button ends here with nothing sent, and the page and
    // its note stay as they were.
    if (!self || choice != 1) co_return;
    // Read after the confirmation and trimmed, so a note of nothing but spaces is sent as an empty
    // one. note_ may be null if the page was rebuilt without a form meanwhile.
    const QString note = note_ ? note_->toPlainText().trimmed() : QString();
    setSubmitting(true);
    Outcome<std::monostate> sent;
    try {
        sent = co_await attempt(DoctorOfferRepository(services_).respond(token_, action, note));
    } catch (...) {
        sent.error = std::current_exception();
    }
    if (!self) co_return;
    // Done before the result is looked at: after a failure the doctor can press the buttons again,
    // and after a success a form rebuilt by the reload doesn't start out busy.
    setSubmitting(false);
    if (!sent.ok()) {
        MessageOptions options;
        options.kind = MessageKind::error;
        // The leading colons select the free function, not a member of the same name. The offer
        // page stays open with the note still in its box.
        MessageBar::show(this, QStringLiteral("Error recording decision: ") + ::errorText(sent.error), options);
        co_return;
    }
    MessageOptions options;
    options.background = accepting ? kTeal : QColor(55, 65, 81);
    MessageBar::show(this,
                     accepting ? QStringLiteral("Congratulations! Your acceptance has been recorded. You may now sign in.")
                               : QStringLiteral("Your decision to decline the offer has been recorded."),
                     options);
    noteText_.clear();
    // The page is not switched to accepted or declined locally; the new fetch brings the recorded
    // status, and with it the banner and the login button.
    fireAndForget(loadOffer());
}
