/*
 * Shows a clinic's follow-up patients as painted cards and sends a reminder for the one chosen.
 * The constructor builds a stack of four bodies (loading, empty, list, failure) and starts load(),
 * which fills the row model and picks the body to show; Refresh and the failure page's retry
 * button run it again. The cards are painted, not built from widgets, so the delegate and the
 * list's click handling share sendButtonRect() to agree on where the button is. A click or an
 * activated row ends in send(), which opens the row's WhatsApp link or copies its message instead.
 */
#include "features/followups/presentation/follow_ups_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/utils/pdf_download_io.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/message_bar.h"
#include "features/settings/presentation/admin_ui.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString orDash(const Json& row, const char* key) {
    const QString value = json::str(row, key);
    return value.isEmpty() ? QStringLiteral("—") : value;
}

// Decides only how the button looks; send() tests the link again, because a card without one can
// still be activated.
bool hasLink(const Json& row) { return !json::str(row, "whatsapp_link").isEmpty(); }

// One follow-up: avatar, name, phone and status; the dates and the prescription; the send button.
class FollowUpDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The height is fixed for each row, whatever its texts, so a long text has to be elided or
    // wrapped within it.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {320, FollowUpsScreen::kRowHeight};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cast is unchecked: the view's model must be a JsonListModel itself, and a proxy
        // model in between would break it.
        const Json& row = static_cast<const JsonListModel*>(index.model())->row(index.row());
        const AppColors& c = AppTheme::current().colors;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF box = AdminUi::paintCardRow(p, option, 5, 14);

        const QString name = json::str(row, "patient_name", QStringLiteral("Patient"));
        // Trimming comes first so that a leading space is not taken as the initial: " anna" gives
        // "A", and a name of spaces gives "?".
        const QString initial = name.trimmed().isEmpty() ? QStringLiteral("?") : name.trimmed().left(1).toUpper();
        const QRectF avatar(box.left() + 16, box.top() + 14, 40, 40);
        p->setPen(Qt::NoPen);
        p->setBrush(AppTheme::withOpacity(c.primary, 0.14));
        p->drawEllipse(avatar);
        QFont bold = option.font;
        bold.setBold(true);
        bold.setPixelSize(15);
        p->setFont(bold);
        p->setPen(c.primary);
        p->drawText(avatar, Qt::AlignCenter, initial);

        const QString status = json::str(row, "status");
        const QColor statusColor = status.toLower() == QLatin1String("overdue") ? AdminUi::kOrange : c.primary;
        QFont small = option.font;
        small.setPixelSize(12);
        const QFontMetricsF fs(small);
        QFont smallBold = small;
        smallBold.setBold(true);
        // Measured on the bold upper-case text, as it is drawn below. The name gives up this
        // width: a status 60 wide reserves 68, and an empty one reserves nothing.
        const qreal statusWidth = status.isEmpty() ? 0 : QFontMetricsF(smallBold).horizontalAdvance(status.toUpper()) + 8;
        const qreal left = avatar.right() + 12;
        const qreal right = box.right() - 16 - statusWidth;
        const QFontMetricsF fb(bold);
        p->setPen(c.onSurface);
        p->drawText(QRectF(left, avatar.top(), right - left, fb.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fb.elidedText(name, Qt::ElideRight, right - left));
        p->setFont(small);
        p->setPen(c.onSurfaceVariant);
        p->drawText(QRectF(left, avatar.top() + fb.height() + 2, right - left, fs.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    json::str(row, "phone", QStringLiteral("No phone number")));
        if (!status.isEmpty()) {
            p->setFont(smallBold);
            p->setPen(statusColor);
            p->drawText(QRectF(box.right() - 16 - statusWidth, avatar.top(), statusWidth, fb.height()),
                        Qt::AlignRight | Qt::AlignVCenter, status.toUpper());
        }

        p->setFont(small);
        p->setPen(c.onSurface);
        // The three values go into one arg() call, which fills the places in a single pass, so a
        // "%1" inside a value is not replaced.
        const QString details = QStringLiteral("Follow-up: %1     Reminder: %2     Rx: %3")
                                    .arg(orDash(row, "follow_up_date"), orDash(row, "reminder_date"), orDash(row, "prescription_code"));
        p->drawText(QRectF(box.left() + 16, avatar.bottom() + 8, box.width() - 32, fs.height() * 2 + 4),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, details);

        // Worked out from the whole cell, not from box, because the list is given the same
        // function for its clicks.
        const QRect button = FollowUpsScreen::sendButtonRect(option.rect);
        const bool enabled = hasLink(row);
        p->setPen(Qt::NoPen);
        p->setBrush(enabled ? AdminUi::kGreen : c.disabledContainer);
        p->drawRoundedRect(QRectF(button), 10, 10);
        QFont label = option.font;
        label.setBold(true);
        label.setPixelSize(14);
        p->setFont(label);
        const QColor ink = enabled ? QColor(Qt::white) : c.disabledContent;
        const QPixmap icon = MaterialIcons::pixmap(u"chat", ink, 18, p->device()->devicePixelRatioF());
        const QString text = QStringLiteral("Send reminder through WhatsApp");
        const qreal textWidth = QFontMetricsF(label).horizontalAdvance(text);
        // Centres icon and text as one group: 26 is the 18 pixel icon plus a gap of 8. With a text
        // 220 wide and the centre at 200, the icon starts at 77 and the text at 103.
        const qreal start = button.center().x() - (textWidth + 26) / 2;
        p->drawPixmap(QPointF(start, button.center().y() - 9), icon);
        p->setPen(ink);
        p->drawText(QRectF(start + 26, button.top(), button.width() - (start + 26 - button.left()), button.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, text);
        p->restore();
    }
};

}  // namespace

// Measured up from the cell's bottom edge. QRect::bottom() is top + height - 1, so a cell at 0,0
// of 400 by 200 gives x 16, y 140, width 368 and height 40, which leaves 20 pixels below the
// button.
QRect FollowUpsScreen::sendButtonRect(const QRect& row) {
    return QRect(row.left() + 16, row.bottom() - 5 - 14 - 40, row.width() - 32, 40);
}

FollowUpsScreen::FollowUpsScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent),
      repository_(services),
      urls_(services.get<UrlLauncher>()),
      clipboard_(services.get<Clipboard>()),
      clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("followUpsScreen"));
    const AppColors& c = AppTheme::current().colors;
    AdminUi::Page page = AdminUi::page(this, QStringLiteral("Follow-up Patients"), 760, false);
    QToolButton* refresh = AdminUi::barButton(page.bar, u"refresh", QStringLiteral("Refresh"), QStringLiteral("refreshButton"));

    // load() picks the bodies by number, so the order of the addWidget() calls matters: 0 loading,
    // 1 empty, 2 list, 3 failure.
    body_ = new QStackedWidget(this);
    body_->addWidget(AdminUi::loadingBody(body_, QStringLiteral("followUpsLoading")));
    auto* empty = new QLabel(QStringLiteral("No follow-up patients recorded"), body_);
    empty->setObjectName(QStringLiteral("noFollowUps"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.onSurfaceVariant)));
    body_->addWidget(empty);
    body_->addWidget(page.scroll);
    const FailurePage failure =
        failurePage(body_, QStringLiteral("followUpsFailure"), {.heading = QStringLiteral("Follow-up patients could not be loaded.")});
    failureText_ = failure.text;
    body_->addWidget(failure.page);
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    layout()->addWidget(body_);
    // Needs the page's layout to be a QVBoxLayout, as the cast does not check it.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(body_, 1);

    rows_ = new JsonListModel(this);
    list_ = new FitListView(page.content);
    list_->setObjectName(QStringLiteral("followUpList"));
    list_->setItemDelegate(new FollowUpDelegate(list_));
    list_->setModel(rows_);
    page.column->addWidget(list_);
    page.column->addStretch(1);
    list_->setButtonRect(&FollowUpsScreen::sendButtonRect);
    connect(list_, &FitListView::buttonClicked, this, &FollowUpsScreen::send);
    // Return on a focused card sends its reminder.
    connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { send(index.row()); });
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(load()); });
    FormKeys::focusOnShow(this, list_);
    // Stays last, since load() uses the stack, the model and the list made above.
    fireAndForget(load());
}

// Runs may overlap, for instance when Refresh is pressed twice. Each takes a ticket, and a reply
// whose ticket is no longer the latest is dropped, so an older answer cannot overwrite a newer
// one.
QCoro::Task<void> FollowUpsScreen::load() {
    QPointer<FollowUpsScreen> self(this);
    const quint64 ticket = listState_.begin();
    body_->setCurrentIndex(0);
    const Outcome<Json> outcome = co_await attempt(repository_.allFollowUps(clinicId_));
    // The screen may have been destroyed during the wait, so self is tested before any member is
    // touched.
    if (!self || !listState_.isLatest(ticket)) co_return;
    // A reply that arrives but is not a JSON object counts as a failure too, with a reason of its
    // own.
    if (!outcome.ok() || !outcome.value->is_object()) {
        const QString reason = outcome.ok() ? QStringLiteral("The server's reply was not understood.") : errorText(outcome.error);
        // listState_ decides whether the earlier rows go. If they stay, the list can come back
        // after a failed refresh.
        if (listState_.failed(ticket, reason) == ListLoadState::Failure::DropRows) rows_->setRows({});
        // A failure is not an empty list: the reason and "Try Again" instead of "No follow-up
        // patients" when nothing is left to show.
        if (listState_.view(rows_->rowCount() > 0) == ListLoadState::View::Failure) {
            failureText_->setText(reason);
            body_->setCurrentIndex(3);
            FormKeys::focusNow(body_->widget(3)->findChild<QPushButton*>());
        } else {
            body_->setCurrentIndex(2);
        }
        co_return;
    }
    rows_->setRows(json::listOfMapsAt(*outcome.value, "followups"));
    listState_.succeeded(ticket);
    body_->setCurrentIndex(rows_->rowCount() == 0 ? 1 : 2);
    // Gives the keyboard a card to act on, but leaves a current row alone if there is one.
    if (rows_->rowCount() > 0 && !list_->currentIndex().isValid()) list_->setCurrentIndex(rows_->index(0));
}

// Serves both the painted button and row activation. A row without a link does nothing and shows
// no message.
void FollowUpsScreen::send(int row) {
    const Json& entry = rows_->row(row);
    const QString link = json::str(entry, "whatsapp_link");
    if (link.isEmpty()) return;
    // Success is claimed only when the browser really took the link; otherwise the staff member
    // gets the reminder to paste.
    if (openUrlInNewTab(urls_, link)) {
        MessageBar::show(this, QStringLiteral("WhatsApp opened. Review the message and tap Send."));
    } else {
        clipboard_.setText(json::str(entry, "message"));
        MessageBar::show(this, QStringLiteral("Reminder copied to the clipboard."));
    }
}
