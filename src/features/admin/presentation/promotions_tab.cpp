/*
 * Shows a form for a promotional campaign and sends it to a test recipient or a chosen audience by
 * WhatsApp, email or both. The constructor connects the widgets last; updateForm then derives
 * visibility, enabled state and captions from the combo boxes, the two busy flags and the attached
 * bytes, so it must run after one of these changes. A picture passes from pickImage through attach
 * to uploadBanner, and campaign puts its bytes and URL into the request. sendCampaign checks,
 * confirms, sends and passes the counts to showResult. The coroutines test a QPointer after an
 * await, since the tab may be destroyed meanwhile.
 */
#include "features/admin/presentation/promotions_tab.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/config/app_config.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/admin/data/admin_records.h"
#include "features/admin/data/platform_admin_repositories.h"
#include "features/admin/presentation/admin_widgets.h"

#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace AdminWidgets;

namespace {

// The adjacent literals are joined with nothing between them, so the space after the ampersand is
// what keeps it apart from the next word.
const char* const kDefaultMessage =
    "Dear Valued Patient,\n\nWe are pleased to offer you special savings on verified Homeopathic doctor consultations and genuine SBL & "
    "German medicines this week.\n\nEnjoy holistic healthcare delivered straight to your door.";

// Adds a caption with a line edit under it and returns the edit, which the parent widget owns. The
// caption becomes the edit's buddy, so a single ampersand in a label would be taken as a shortcut
// mark and not be drawn.
QLineEdit* field(QVBoxLayout* into, QWidget* parent, const QString& label, const QString& name, const QString& hint) {
    auto* caption = new QLabel(label, parent);
    AppTheme::setStyleProperty(caption, "textStyle", QStringLiteral("labelLarge"));
    into->addWidget(caption);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    caption->setBuddy(edit);
    into->addWidget(edit);
    return edit;
}

// Adds a gap and a title to the column. The parent comes back unchanged; no new container is made,
// so the fields of a section are siblings of its title.
QWidget* section(QVBoxLayout* column, QWidget* parent, const QString& title) {
    column->addSpacing(10);
    column->addWidget(heading(title, parent, "titleMedium"));
    return parent;
}

void colourMessage(QWidget* w, const QString& text, const QColor& background) {
    MessageOptions options;
    options.background = background;
    MessageBar::show(w, text, std::move(options));
}

}  // namespace

PromotionsTab::PromotionsTab(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("promotionsTab"));
    QScrollArea* scroll = tabScroll(this);
    auto* holder = new QWidget(scroll);
    auto* centre = new QHBoxLayout(holder);
    auto* form = new QWidget(holder);
    // The form stops growing at 900 pixels; on a wider window the layout leaves the rest as space
    // on both sides.
    form->setMaximumWidth(900);
    centre->addWidget(form);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);

    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(form);
    MaterialIcons::setOn(icon, u"campaign", AppTheme::current().colors.primary, 30);
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* headTexts = new QVBoxLayout();
    headTexts->addWidget(heading(QStringLiteral("Promotions & Customer Broadcasts"), form, "headlineSmall"));
    headTexts->addWidget(plain(QStringLiteral("Send marketing offers, health updates, and announcements via WhatsApp and Gmail with image "
                                              "attachments."),
                               form, {}, "bodySmall"));
    head->addLayout(headTexts, 1);
    column->addLayout(head);

    section(column, form, QStringLiteral("1. Campaign Channels & Audience"));
    auto* lists = new QHBoxLayout();
    // Each entry is a value and its display text. The value is stored as item data, which
    // updateForm compares and campaign sends, so a text can be reworded without changing the
    // request. A combo box selects its first entry by itself.
    const auto combo = [&](const QString& label, const QString& name, const QList<QPair<QString, QString>>& entries) {
        auto* box = new QVBoxLayout();
        auto* caption = new QLabel(label, form);
        AppTheme::setStyleProperty(caption, "textStyle", QStringLiteral("labelLarge"));
        box->addWidget(caption);
        auto* c = new QComboBox(form);
        c->setObjectName(name);
        for (const auto& [value, text] : entries) c->addItem(text, value);
        caption->setBuddy(c);
        box->addWidget(c);
        lists->addLayout(box, 1);
        return c;
    };
    channel_ = combo(QStringLiteral("Communication Channel"), QStringLiteral("promoChannel"),
                     {{QStringLiteral("both"), QStringLiteral("WhatsApp & Gmail (Both)")},
                      {QStringLiteral("whatsapp"), QStringLiteral("WhatsApp Only")},
                      {QStringLiteral("email"), QStringLiteral("Gmail / Email Only")}});
    // The test recipient comes first and is therefore selected when the tab opens, so a larger
    // audience has to be picked on purpose.
    audience_ = combo(QStringLiteral("Target Audience"), QStringLiteral("promoAudience"),
                      {{QStringLiteral("test_recipient"), QStringLiteral("Test Recipient (Safety Preview)")},
                       {QStringLiteral("all_patients"), QStringLiteral("All Patients & Customers")},
                       {QStringLiteral("all_doctors"), QStringLiteral("All Registered Doctors")},
                       {QStringLiteral("all_users"), QStringLiteral("All Active Platform Users")}});
    column->addLayout(lists);

    testRow_ = new QWidget(form);
    auto* testLayout = new QHBoxLayout(testRow_);
    testLayout->setContentsMargins(0, 0, 0, 0);
    // A test address in a box of its own, shown only for the channels that use it.
    const auto boxedField = [&](QWidget*& box, const QString& label, const QString& name, const QString& hint) {
        box = new QWidget(testRow_);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        return field(boxColumn, box, label, name, hint);
    };
    testPhone_ = boxedField(phoneBox_, QStringLiteral("Test WhatsApp Phone Number"), QStringLiteral("promoTestPhone"),
                            QStringLiteral("e.g. 9876543210 or 919876543210"));
    // An input method hint steers on-screen keyboards; it does not validate the text, which
    // campaign sends as typed apart from trimming.
    testPhone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    testEmail_ = boxedField(emailBox_, QStringLiteral("Test Gmail / Email Address"), QStringLiteral("promoTestEmail"),
                            QStringLiteral("e.g. campaigns@example.com"));
    testEmail_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    testLayout->addWidget(phoneBox_, 1);
    testLayout->addWidget(emailBox_, 1);
    column->addWidget(testRow_);

    section(column, form, QStringLiteral("2. Message Content & Call To Action"));
    subject_ = field(column, form, QStringLiteral("Subject / Offer Title"), QStringLiteral("promoSubject"),
                     QStringLiteral("e.g. Exclusive 20% Off on Wellness Consultations & Medicines"));
    subject_->setText(QStringLiteral("Special Wellness Offer from Velmora"));
    // The doubled ampersand is drawn as one. The label gets a buddy below, which makes a single
    // ampersand a shortcut mark.
    auto* messageCaption = new QLabel(QStringLiteral("Message Body (WhatsApp Text && Email Content)"), form);
    AppTheme::setStyleProperty(messageCaption, "textStyle", QStringLiteral("labelLarge"));
    column->addWidget(messageCaption);
    message_ = new QPlainTextEdit(form);
    message_->setObjectName(QStringLiteral("promoMessage"));
    message_->setPlaceholderText(QStringLiteral("Enter your promotional copy or announcement..."));
    // An accessible name has no shortcut marks, so here the ampersand stands once.
    message_->setAccessibleName(QStringLiteral("Message Body (WhatsApp Text & Email Content)"));
    // Tab moves on to the next field instead of putting a tab character into the message.
    message_->setTabChangesFocus(true);
    // Room for five lines plus 20 pixels for frame and margins: a line spacing of 16 gives 5 * 16
    // + 20 = 100. Longer messages scroll.
    message_->setFixedHeight(message_->fontMetrics().lineSpacing() * 5 + 20);
    message_->setPlainText(QString::fromUtf8(kDefaultMessage));
    messageCaption->setBuddy(message_);
    column->addWidget(message_);
    auto* ctaRow = new QHBoxLayout();
    auto* ctaLeft = new QVBoxLayout();
    auto* ctaRight = new QVBoxLayout();
    const QString site = AppConfig::websiteUrl();
    ctaText_ = field(ctaLeft, form, QStringLiteral("Button Text (Optional)"), QStringLiteral("promoCtaText"),
                     QStringLiteral("e.g. Consult Doctor / Buy Medicines"));
    ctaText_->setText(QStringLiteral("Book Consultation"));
    ctaUrl_ = field(ctaRight, form, QStringLiteral("Action URL (Optional)"), QStringLiteral("promoCtaUrl"), site + QStringLiteral("/store"));
    ctaUrl_->setText(site);
    ctaRow->addLayout(ctaLeft, 1);
    ctaRow->addLayout(ctaRight, 1);
    column->addLayout(ctaRow);

    section(column, form, QStringLiteral("3. Image Attachment (Banner / Poster)"));
    choose_ = button(QStringLiteral("Choose Image File"), "tonal", QStringLiteral("add_photo_alternate"), form,
                     QStringLiteral("promoChooseImage"));
    column->addWidget(choose_, 0, Qt::AlignLeft);
    // The field is editable, so a pasted address is sent as image_url even when no file is
    // attached.
    imageUrl_ = field(column, form, QStringLiteral("Public Image URL (Auto-filled on upload, or paste direct URL)"),
                      QStringLiteral("promoImageUrl"), site + QStringLiteral("/promotions/banner.jpg"));
    preview_ = new QFrame(form);
    preview_->setObjectName(QStringLiteral("promoPreview"));
    auto* previewRow = new QHBoxLayout(preview_);
    thumbnail_ = new QLabel(preview_);
    thumbnail_->setObjectName(QStringLiteral("promoThumbnail"));
    // The same 80 by 80 pixels that attach scales the picture to.
    thumbnail_->setFixedSize(80, 80);
    thumbnail_->setAlignment(Qt::AlignCenter);
    previewRow->addWidget(thumbnail_);
    auto* previewTexts = new QVBoxLayout();
    imageName_ = heading(QString(), preview_, "bodyMedium");
    imageName_->setObjectName(QStringLiteral("promoImageName"));
    imageSize_ = plain(QString(), preview_, QStringLiteral("promoImageSize"), "bodySmall");
    previewTexts->addWidget(imageName_);
    previewTexts->addWidget(imageSize_);
    previewRow->addLayout(previewTexts, 1);
    QPushButton* remove = button(QString(), "text", QStringLiteral("delete"), preview_, QStringLiteral("promoRemoveImage"),
                                 QColor(0xC6, 0x28, 0x28));
    remove->setToolTip(QStringLiteral("Remove image"));
    previewRow->addWidget(remove);
    preview_->setVisible(false);
    column->addWidget(preview_);

    column->addSpacing(12);
    auto* sendRow = new QHBoxLayout();
    sendTest_ = button(QStringLiteral("Send Test Preview"), "outlined", QStringLiteral("send"), form, QStringLiteral("promoSendTest"));
    // The caption is left empty because updateForm writes it from the chosen audience.
    broadcast_ = button(QString(), "filled", QStringLiteral("campaign"), form, QStringLiteral("promoBroadcast"));
    sendRow->addWidget(sendTest_);
    sendRow->addWidget(broadcast_);
    sendRow->addStretch(1);
    column->addLayout(sendRow);

    result_ = new QFrame(form);
    result_->setObjectName(QStringLiteral("promoResult"));
    // The id selector keeps the green background on the frame itself; a rule without it would also
    // reach the labels inside.
    result_->setStyleSheet(QStringLiteral("#promoResult { background: #F0FDF4; border-radius: 12px; }"));
    auto* resultRow = new QHBoxLayout(result_);
    // The order of these figures must match the keys in showResult, which pairs them by position.
    const struct {
        const char* label;
        QColor color;
    } figures[] = {{"Total Targets", QColor(0x1F, 0x29, 0x37)},
                   {"WhatsApp Delivered", QColor(0x2E, 0x7D, 0x32)},
                   {"Emails Delivered", QColor(0x00, 0x79, 0x6B)},
                   {"WhatsApp Failed", QColor(0xC6, 0x28, 0x28)},
                   {"Email Failed", QColor(0xC6, 0x28, 0x28)}};
    for (const auto& f : figures) {
        auto* box = new QVBoxLayout();
        QLabel* value = heading(QStringLiteral("0"), result_, "titleLarge");
        value->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(AppTheme::cssColor(f.color)));
        // The size is read before the label is appended, so the names run from promoFigure0 to
        // promoFigure4.
        value->setObjectName(QStringLiteral("promoFigure%1").arg(figures_.size()));
        box->addWidget(value);
        box->addWidget(plain(QString::fromLatin1(f.label), result_, {}, "labelSmall"));
        resultRow->addLayout(box);
        figures_ << value;
    }
    result_->setVisible(false);
    column->addWidget(result_);
    column->addStretch(1);
    scroll->setWidget(holder);

    // Connected after the boxes are filled: adding the first entry changes the current index, and
    // updateForm would then run while most of the widgets are still null.
    connect(channel_, &QComboBox::currentIndexChanged, this, [this] { updateForm(); });
    connect(audience_, &QComboBox::currentIndexChanged, this, [this] { updateForm(); });
    // The clicks cannot await a coroutine, so they start it and let it run on its own; false asks
    // for a test, true for the chosen audience.
    connect(sendTest_, &QPushButton::clicked, this, [this] { fireAndForget(sendCampaign(false)); });
    connect(broadcast_, &QPushButton::clicked, this, [this] { fireAndForget(sendCampaign(true)); });
    connect(choose_, &QPushButton::clicked, this, [this] { fireAndForget(pickImage()); });
    // Removing the picture clears the URL too. Otherwise campaign would go on sending the address
    // of the removed banner in image_url.
    connect(remove, &QPushButton::clicked, this, [this] {
        imageBytes_.reset();
        imageName.clear();
        imageType_.clear();
        imageUrl_->clear();
        updateForm();
    });
    FormKeys::tabOrder({channel_, audience_, testPhone_, testEmail_, subject_, message_, ctaText_, ctaUrl_, choose_, imageUrl_, remove,
                        sendTest_, broadcast_});
    FormKeys::focusOnShow(this, channel_);
    // Brings the form into its first state: the test row is shown, the preview is hidden and the
    // broadcast button gets its caption.
    updateForm();
}

// Derives the form's changeable state from the members afresh each time and keeps nothing of its
// own, so it can be called at any moment after construction.
void PromotionsTab::updateForm() {
    const QString channel = channel_->currentData().toString();
    const QString audience = audience_->currentData().toString();
    const bool test = audience == QLatin1String("test_recipient");
    testRow_->setVisible(test);
    // Each box is hidden for the one channel that does not use it, so "both" shows the two. They
    // sit inside testRow_ and stay out of sight while another audience is chosen.
    phoneBox_->setVisible(channel != QLatin1String("email"));
    emailBox_->setVisible(channel != QLatin1String("whatsapp"));
    choose_->setEnabled(!uploading_);
    choose_->setText(uploading_ ? QStringLiteral("Uploading...") : QStringLiteral("Choose Image File"));
    // Sending locks both send buttons but leaves the fields editable; the request body has been
    // built by then.
    sendTest_->setEnabled(!sending_);
    broadcast_->setEnabled(!sending_);
    broadcast_->setText(sending_ ? QStringLiteral("Dispatching Campaign...")
                                 : QStringLiteral("Broadcast to ") + AdminRecords::audienceLabel(audience));
    preview_->setVisible(imageBytes_.has_value());
    if (imageBytes_) {
        imageName_->setText(imageName.isEmpty() ? QStringLiteral("Promotional Image") : imageName);
        // Dividing by 1024.0 keeps the fraction, which is shown to one decimal: 1536 bytes read as
        // "1.5 KB".
        imageSize_->setText(QStringLiteral("%1 KB • Attached for Email & WhatsApp").arg(QString::number(imageBytes_->size() / 1024.0, 'f', 1)));
    }
}

// The checks run before anything is stored, so a refused file leaves an earlier attachment and its
// preview untouched. The type is taken from the bytes, not from the file name, which serves just
// for messages and display.
bool PromotionsTab::attach(const QByteArray& bytes, const QString& name) {
    const QString shown = name.isEmpty() ? QStringLiteral("The image") : name;
    // A file of exactly the limit is still accepted.
    if (bytes.size() > AdminRecords::kBannerMaxBytes) {
        snack(this, shown + QStringLiteral(" is larger than 5 MB."), true);
        return false;
    }
    const QString type = AdminRecords::bannerType(bytes);
    if (type.isEmpty()) {
        snack(this, shown + QStringLiteral(" is not a JPEG, PNG or WebP image."), true);
        return false;
    }
    // These three members belong together: campaign and uploadBanner read the type without a check
    // of their own, so it must be set whenever the bytes are.
    imageBytes_ = bytes;
    imageName = name;
    imageType_ = type;
    // Decoded under Qt's allocation limit, so a crafted picture cannot ask for gigabytes.
    QBuffer buffer;
    // The buffer need not be opened here, as QImageReader opens a closed device for reading
    // itself.
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Set before read(), so the decoder can deliver the small size directly. The size is exact, so
    // a picture that is not square is stretched to fit.
    reader.setScaledSize(QSize(80, 80));
    const QImage image = reader.read();
    // A picture that cannot be decoded stays attached; it gets a grey placeholder icon instead of
    // a thumbnail.
    thumbnail_->setPixmap(image.isNull() ? MaterialIcons::pixmap(u"image", QColor(0x90, 0x90, 0x90), 40) : QPixmap::fromImage(image));
    updateForm();
    return true;
}

// Reads the widgets at the moment of the call and changes nothing. Texts are trimmed, and the test
// phone and email are included for a broadcast as well.
Json PromotionsTab::campaign(bool broadcast) const {
    Json body = Json::object();
    body["channel"] = json::toStd(channel_->currentData().toString());
    // A test goes to "test_recipient" whatever the audience box says, so with all patients
    // selected the test button still addresses the test recipient.
    body["target_audience"] = json::toStd(broadcast ? audience_->currentData().toString() : QStringLiteral("test_recipient"));
    body["test_phone"] = json::toStd(testPhone_->text().trimmed());
    body["test_email"] = json::toStd(testEmail_->text().trimmed());
    body["subject"] = json::toStd(subject_->text().trimmed());
    body["message"] = json::toStd(message_->toPlainText().trimmed());
    body["cta_text"] = json::toStd(ctaText_->text().trimmed());
    body["cta_url"] = json::toStd(ctaUrl_->text().trimmed());
    body["image_url"] = json::toStd(imageUrl_->text().trimmed());
    // The bytes go along as a data URL next to image_url, so the picture is in the request even
    // when the upload gave no address. Base64 adds about a third: 3,000 bytes become 4,000
    // characters.
    if (imageBytes_) {
        body["image_base64"] = json::toStd(QStringLiteral("data:") + imageType_ + QStringLiteral(";base64,") +
                                           QString::fromLatin1(imageBytes_->toBase64()));
    }
    return body;
}

// Runs the checks and the confirmation before sending_ is set, so each early return leaves the
// buttons as they were. From there the flag is held until the reply arrives, and it is released on
// failure as well as on success.
QCoro::Task<void> PromotionsTab::sendCampaign(bool broadcast) {
    if (sending_) co_return;
    // A guarded pointer, since "this" may be gone when the coroutine resumes. It has to be tested
    // before a member is touched after an await.
    QPointer<PromotionsTab> self(this);
    if (subject_->text().trimmed().isEmpty() || message_->toPlainText().trimmed().isEmpty()) {
        snack(this, QStringLiteral("Subject and message cannot be empty."), true);
        // Focus goes to the first empty field; the cast is needed because the two branches have
        // different widget types.
        FormKeys::focusNow(subject_->text().trimmed().isEmpty() ? static_cast<QWidget*>(subject_) : message_);
        co_return;
    }
    const QString audience = audience_->currentData().toString();
    const bool testAudience = audience == QLatin1String("test_recipient");
    // One contact is enough. The check applies while the test audience is selected, which is also
    // when the test row is on show to be filled in.
    if (!broadcast && testAudience && testPhone_->text().trimmed().isEmpty() && testEmail_->text().trimmed().isEmpty()) {
        snack(this, QStringLiteral("Please enter a test phone number or email."), true);
        FormKeys::focusNow(phoneBox_->isVisible() ? testPhone_ : testEmail_);
        co_return;
    }
    // A broadcast to the test recipient skips the question; the other audiences have to be
    // confirmed.
    if (broadcast && !testAudience) {
        const QString text = QStringLiteral("You are about to send this promotional message to \"") + AdminRecords::audienceLabel(audience) +
                             QStringLiteral("\".\n\nChannel: ") + channel_->currentData().toString().toUpper() +
                             QStringLiteral("\n\nDo you want to proceed?");
        const int answer = co_await showAlert(this, QStringLiteral("Confirm Promotional Blast"), text,
                                              {{QStringLiteral("Cancel"), false}, {QStringLiteral("Confirm & Send"), true}});
        // Nothing is sent unless the answer is 1, and nothing has to be undone here because
        // sending_ is still false.
        if (!self || answer != 1) co_return;
    }
    // Set before the await, so another click meanwhile ends at the first line of this method.
    sending_ = true;
    updateForm();
    PromotionsRepository repository(services_);
    // campaign(broadcast) is evaluated before the coroutine suspends, so edits made during the
    // request do not reach it. The repository is a local of the coroutine and lives on across the
    // await.
    const Outcome<Json> reply = co_await attempt(repository.send(campaign(broadcast)));
    if (!self) co_return;
    // Released before the error is looked at, so a failed request leaves the buttons ready for
    // another try.
    sending_ = false;
    updateForm();
    if (reply.error) {
        snack(this, QStringLiteral("Failed to send promotion: ") + errorText(reply.error), true);
        co_return;
    }
    const Json stats = json::mapAt(*reply.value, "stats");
    showResult(stats);
    // A count missing from the reply is shown as 0.
    const auto n = [&](const char* key) { return json::has(stats, key) ? json::text(json::at(stats, key)) : QStringLiteral("0"); };
    QString text = json::has(*reply.value, "message") ? json::str(*reply.value, "message") : QStringLiteral("Campaign processed successfully.");
    text += QStringLiteral("\n\nTotal Targets: ") + n("total_targets") + QStringLiteral("\nWhatsApp Sent: ") + n("whatsapp_sent") +
            QStringLiteral(" (Failed: ") + n("whatsapp_failed") + QStringLiteral(")\nEmails Sent: ") + n("email_sent") +
            QStringLiteral(" (Failed: ") + n("email_failed") + QStringLiteral(")");
    const QStringList errors = json::textList(json::at(stats, "errors"));
    if (!errors.isEmpty()) text += QStringLiteral("\n\nErrors encountered:\n") + errors.join(QLatin1Char('\n'));
    // The result dialog runs in a coroutine of its own, so this one ends without waiting for it to
    // close. The lambda captures nothing on purpose: it is a temporary that is gone once the call
    // suspends, while its parameters are copied into the coroutine's frame.
    fireAndForget([](QPointer<PromotionsTab> tab, QString message) -> QCoro::Task<void> {
        if (!tab) co_return;
        co_await showAlert(tab, QStringLiteral("Campaign Result"), message, {{QStringLiteral("OK"), true}});
    }(self, text));
}

void PromotionsTab::showResult(const Json& stats) {
    // In the order of the figures built in the constructor. There must be at least as many keys as
    // labels, since the loop runs over figures_ and indexes this array.
    const char* keys[] = {"total_targets", "whatsapp_sent", "email_sent", "whatsapp_failed", "email_failed"};
    for (int i = 0; i < figures_.size(); ++i) {
        // A missing count is written as 0, so a number from an earlier campaign does not stay on
        // show.
        figures_[i]->setText(json::has(stats, keys[i]) ? json::text(json::at(stats, keys[i])) : QStringLiteral("0"));
    }
    result_->setVisible(true);
}

// Picks a file, attaches it and then uploads it. A refused file ends the chain after attach has
// shown its message, so it is not uploaded.
QCoro::Task<void> PromotionsTab::pickImage() {
    QPointer<PromotionsTab> self(this);
    const Outcome<QList<PickedFile>> picked = co_await attempt(services_.get<FileDialogs>().pickFiles(
        this, QStringLiteral("Choose Image File"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")},
        false));
    if (!self) co_return;
    if (picked.error) {
        snack(this, QStringLiteral("Error picking image: ") + errorTextWithoutPrefix(picked.error), true);
        co_return;
    }
    // An empty list means that no file was chosen, which is no error and needs no message.
    if (picked.value->isEmpty()) co_return;
    const PickedFile& file = picked.value->front();
    if (!attach(file.bytes, file.name)) co_return;
    co_await uploadBanner();
}

// Uploads the attached bytes and writes the returned address into the URL field. It does nothing
// without an attachment or while another upload runs. A failed upload keeps the attachment, so
// campaign still sends the picture as image_base64.
QCoro::Task<void> PromotionsTab::uploadBanner() {
    if (!imageBytes_ || uploading_) co_return;
    QPointer<PromotionsTab> self(this);
    // updateForm turns this flag into a disabled "Uploading..." button, which keeps a second file
    // from being picked until the reply is in.
    uploading_ = true;
    updateForm();
    PromotionsRepository repository(services_);
    const Outcome<QString> url = co_await attempt(repository.uploadBanner(*imageBytes_, imageName, imageType_));
    if (!self) co_return;
    uploading_ = false;
    updateForm();
    if (url.error) {
        // Shown as an orange note and not as an error, because the campaign can still be sent with
        // the attached bytes.
        colourMessage(this, QStringLiteral("Note: ") + errorText(url.error), QColor(0xEF, 0x6C, 0x00));
        co_return;
    }
    // An empty address leaves the URL field as it is instead of wiping a pasted one.
    if (url.value->isEmpty()) co_return;
    imageUrl_->setText(*url.value);
    MessageBar::show(this, QStringLiteral("Banner uploaded and ready for broadcast!"));
}
