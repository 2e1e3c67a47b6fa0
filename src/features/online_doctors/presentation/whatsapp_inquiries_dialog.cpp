/*
 * Shows WhatsApp messages fetched through the repository as painted cards and sends a reply to the
 * selected one. loadMessages fetches with the current direction and search text, fills the model
 * and sets view_, from which showState picks the page. select keeps the chosen message in the
 * dialog and copies it to the model, so a reply stays possible after a reload. The delegate
 * measures and paints from the same cardGeometry, which keeps row heights and drawing in step.
 * Loads and sends are coroutines: the dialog may be gone after an await, so they check a QPointer
 * before touching it.
 */
#include "features/online_doctors/presentation/whatsapp_inquiries_dialog.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "core/widgets/progress_ring.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QColor kWhatsAppDark(7, 94, 84);
const QColor kBlueGrey(96, 125, 139);

constexpr int kPad = 12;
constexpr int kHeadHeight = 24;
constexpr int kGap = 6;
constexpr int kBotPad = 8;
constexpr int kBotTitle = 18;
constexpr int kCardSpacing = 8;

QString messageText(const Json& m) { return json::str(m, "message_text"); }
// A bot answer is shown for inbound messages alone; an outbound one yields an empty string and so
// no bot box.
QString botText(const Json& m) {
    return whatsapp::isInbound(m) ? json::str(m, "reply_text") : QString();
}

// The height of text wrapped into width, cut to maxLines (0: no cut).
int wrappedHeight(const QFont& font, const QString& text, int width, int maxLines, QString* shown = nullptr) {
    // Counts the lines the text takes at this width and returns the count times the line spacing:
    // 4 lines of 17 give 68. Through shown it also hands back the text to draw, ending in an
    // ellipsis if lines were cut; for empty text shown is left untouched.
    QFontMetrics fm(font);
    if (text.isEmpty()) return 0;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word too long for the line, such as a link, which would otherwise run past
    // the card.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    int lastStart = 0;
    bool cut = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // Getting a line beyond the limit proves that text is left over. With maxLines 4 this is
        // the fifth line: it isn't counted, and lastStart still marks the start of the fourth.
        if (maxLines > 0 && lines == maxLines) {
            cut = true;
            break;
        }
        lastStart = line.textStart();
        ++lines;
    }
    layout.endLayout();
    if (shown) {
        if (cut) {
            // Everything from the last kept line on is folded into one line, newlines to spaces,
            // and elided to the width, so that it fits where that line was.
            const QString last = fm.elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, width);
            *shown = text.left(lastStart) + last;
        } else {
            *shown = text;
        }
    }
    return lines * fm.lineSpacing();
}

// Draws text wrapped as wrappedHeight measured it.
void drawWrapped(QPainter* p, const QFont& font, const QRect& box, const QString& text) {
    // Wrap mode, width and line step have to equal those in wrappedHeight; a difference would wrap
    // the text into other lines than the height was reserved for.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    const int lineSpacing = QFontMetrics(font).lineSpacing();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += lineSpacing;
        if (y > box.height() + 1) break;
    }
    layout.endLayout();
    p->save();
    p->setClipRect(box);
    layout.draw(p, box.topLeft());
    p->restore();
}

// Positions relative to the card's own top left corner, so sizeHint can compute them without an
// item position and paint shifts the painter instead. bot stays null when there is no bot answer,
// and botShown is its text after any cut.
struct CardGeometry {
    QRect card;
    QRect head;
    QRect text;
    QRect bot;
    QString botShown;
    int height = 0;
};

// Stacks the parts from top to bottom with y. At width 600 the inner width is 576, the head takes
// 12 to 36 and the text starts at 42. Two text lines of 17 end at 76, and with the bottom padding
// the card is 88 high. A one-line bot answer adds a gap of 6 and a box of 8 + 18 + 17 + 8 = 51,
// which makes 145.
CardGeometry cardGeometry(const QFont& font, const Json& m, int width, bool selected) {
    CardGeometry g;
    // The floor keeps the wrap width positive in a very narrow list: 40 still leaves 24 inside the
    // bot box.
    const int inner = std::max(40, width - 2 * kPad);
    int y = kPad;
    g.head = QRect(kPad, y, inner, kHeadHeight);
    y += kHeadHeight + kGap;
    const int textHeight = wrappedHeight(font, messageText(m), inner, 0);
    g.text = QRect(kPad, y, inner, textHeight);
    y += textHeight;
    const QString bot = botText(m);
    if (!bot.isEmpty()) {
        y += kGap;
        const int botInner = inner - 2 * kBotPad;
        // The selected card shows the whole answer, others at most four lines; this is why a
        // selection changes row heights.
        const int h = wrappedHeight(font, bot, botInner, selected ? 0 : 4, &g.botShown);
        g.bot = QRect(kPad, y, inner, kBotPad + kBotTitle + h + kBotPad);
        y += g.bot.height();
    }
    y += kPad;
    g.height = y;
    g.card = QRect(0, 0, width, y);
    return g;
}

}  // namespace

namespace whatsapp {

QString messagesPath(const QString& direction, const QString& search) {
    return OnlineDoctorsRepository::whatsAppMessagesPath(direction, search);
}

QString formatIntent(const std::optional<QString>& intent) {
    if (!intent || intent->isEmpty()) return QStringLiteral("General");
    QString text = *intent;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    // book_consultation becomes Book Consultation. Two underscores in a row leave an empty piece,
    // which has no first character to raise.
    QStringList pieces = text.split(QLatin1Char(' '));
    for (QString& piece : pieces)
        if (!piece.isEmpty()) piece[0] = piece[0].toUpper();
    return pieces.join(QLatin1Char(' '));
}

// Compares the raw value exactly, case included, not the text formatIntent makes; missing and
// unlisted intents fall back to blue grey.
QColor intentColor(const std::optional<QString>& intent) {
    const QString i = intent.value_or(QString());
    if (i == QLatin1String("escalate_to_clinic")) return QColor(211, 47, 47);
    if (i == QLatin1String("select_consultation_slot") || i == QLatin1String("book_consultation")) return QColor(2, 132, 199);
    if (i == QLatin1String("awaiting_consultation_payment")) return QColor(255, 143, 0);
    if (i == QLatin1String("medicine_tracking")) return QColor(5, 150, 105);
    if (i == QLatin1String("prescription_dosage")) return QColor(123, 31, 162);
    return kBlueGrey;
}

QString timeText(const QString& createdAt) {
    // Works on the characters alone: YYYY-MM-DDTHH:MM:SS loses its seconds and shows as YYYY-MM-DD
    // HH:MM. No time zone is converted, and a shorter text keeps its length.
    QString t = createdAt.size() > 16 ? createdAt.left(16) : createdAt;
    return t.replace(QLatin1Char('T'), QLatin1Char(' '));
}

// Any other direction, a missing one included, counts as outbound in the callers.
bool isInbound(const Json& message) { return json::str(message, "direction") == QLatin1String("inbound"); }

bool sameMessage(const Json& a, const Json& b) {
    // Compared as JSON values: an id of 7 and one of "7" are different messages.
    const Json& ia = json::at(a, "id");
    const Json& ib = json::at(b, "id");
    return ia == ib;
}

}  // namespace whatsapp

QVariant WhatsAppMessageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& m = message(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const QString who = (whatsapp::isInbound(m) ? QStringLiteral("From ") : QStringLiteral("To ")) +
                            json::str(m, "patient_name", QStringLiteral("Patient"));
        return who + QStringLiteral(": ") + messageText(m);
    }
    return {};
}

void WhatsAppMessageModel::setSelected(std::optional<Json> selected) {
    selected_ = std::move(selected);
    // Heights change with the selection (the whole bot answer): the view lays the cards out
    // again, keeping its scroll position (a reset would jump to the top).
    Q_EMIT layoutAboutToBeChanged();
    Q_EMIT layoutChanged();
}

// Found by id, so the same message is marked again after a reload, even in another row.
bool WhatsAppMessageModel::isSelected(int row) const {
    return selected_ && whatsapp::sameMessage(*selected_, message(row));
}

QSize WhatsAppMessageDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const WhatsAppMessageModel*>(index.model());
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    // Cards take the list's whole width, whatever width the view asks the hint for.
    const auto* view = qobject_cast<const QListView*>(parent());
    // This width has to be the one paint later gets in option.rect, since the line breaks depend
    // on it. Before the viewport has a size, the option's width counts, and 600 if that is empty
    // too.
    const int width = view && view->viewport()->width() > 0 ? view->viewport()->width() - 2 * view->spacing()
                                                            : (option.rect.width() > 0 ? option.rect.width() : 600);
    const CardGeometry g = cardGeometry(option.font, model->message(index.row()), width, model->isSelected(index.row()));
    // The extra 8 stays unpainted below the card and forms the gap to the next: a card of 88 takes
    // 96.
    return {width, g.height + kCardSpacing};
}

void WhatsAppMessageDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const WhatsAppMessageModel*>(index.model());
    if (!model) return;
    const Json& m = model->message(index.row());
    const bool selected = model->isSelected(index.row());
    const bool inbound = whatsapp::isInbound(m);
    const AppColors& colors = AppTheme::current().colors;
    CardGeometry g = cardGeometry(option.font, m, option.rect.width(), selected);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->translate(option.rect.topLeft());
    // Selection outranks direction: a selected card gets the same ground and border whether
    // inbound or outbound.
    QColor ground = selected ? QColor(220, 248, 198) : inbound ? colors.surface : QColor(248, 250, 252);
    QColor border = selected ? kWhatsAppDark : inbound ? QColor(134, 239, 172) : colors.outline;
    p->setPen(QPen(border, selected ? 2.0 : 1.0));
    p->setBrush(ground);
    // Moved in by 1 because the 2 pixel pen of a selected card is centred on the outline and would
    // otherwise be half outside.
    p->drawRoundedRect(QRectF(g.card).adjusted(1, 1, -1, -1), 10, 10);
    // Marks the current card, the one Space and Return act on. The highlight doesn't tell this,
    // since the current card need not be the selected one.
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(colors.primary, 1, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(g.card).adjusted(3, 3, -3, -3), 8, 8);
    }

    // Head row: direction, name and phone, intent chip, time.
    QFont bold = option.font;
    bold.setBold(true);
    QFontMetrics bfm(bold);
    QFontMetrics fm(option.font);
    // x moves right past the arrow and the direction word, right moves left past the time and the
    // chip; the name gets what is left between them.
    int x = g.head.left();
    const QColor dirColour = inbound ? kWhatsAppDark : kBlueGrey;
    const QString dirText = inbound ? QStringLiteral("FROM: ") : QStringLiteral("TO: ");
    const int arrow = bfm.height();
    MaterialIcons::paint(*p, QRectF(x, g.head.top() + (g.head.height() - arrow) / 2.0, arrow, arrow),
                         inbound ? u"arrow_downward" : u"arrow_upward", dirColour);
    x += arrow + 2;
    p->setFont(bold);
    p->setPen(dirColour);
    p->drawText(QRect(x, g.head.top(), bfm.horizontalAdvance(dirText), g.head.height()), Qt::AlignVCenter, dirText);
    x += bfm.horizontalAdvance(dirText);
    const QString time = whatsapp::timeText(json::str(m, "created_at"));
    const int timeWidth = fm.horizontalAdvance(time);
    int right = g.head.right() - timeWidth;
    p->setFont(option.font);
    p->setPen(colors.onSurfaceVariant);
    p->drawText(QRect(right, g.head.top(), timeWidth + 1, g.head.height()), Qt::AlignVCenter | Qt::AlignRight, time);
    right -= 8;
    if (json::has(m, "intent")) {
        const std::optional<QString> intent = json::optStr(m, "intent");
        const QString chip = whatsapp::formatIntent(intent);
        const QColor c = whatsapp::intentColor(intent);
        QFont small = option.font;
        // A font set in pixels reports a point size of -1; the minimum of 7 covers that as well as
        // small fonts.
        small.setPointSizeF(std::max(7.0, option.font.pointSizeF() - 1));
        small.setBold(true);
        const int w = QFontMetrics(small).horizontalAdvance(chip) + 14;
        const QRect chipRect(right - w, g.head.top() + 2, w, g.head.height() - 4);
        p->setPen(Qt::NoPen);
        p->setBrush(AppTheme::withOpacity(c, 0.14));
        p->drawRoundedRect(chipRect, 9, 9);
        p->setPen(c);
        p->setFont(small);
        p->drawText(chipRect, Qt::AlignCenter, chip);
        right = chipRect.left() - 8;
    }
    const QString who = json::str(m, "patient_name", QStringLiteral("Patient")) + QStringLiteral(" (") + json::str(m, "phone") +
                        QStringLiteral(")");
    p->setFont(bold);
    p->setPen(colors.onSurface);
    // On a narrow card the time and the chip may use up the row; the width then stays at 0 instead
    // of going negative.
    p->drawText(QRect(x, g.head.top(), std::max(0, right - x), g.head.height()), Qt::AlignVCenter,
                bfm.elidedText(who, Qt::ElideRight, std::max(0, right - x)));

    p->setFont(option.font);
    p->setPen(colors.onSurface);
    drawWrapped(p, option.font, g.text, messageText(m));

    if (!g.bot.isNull()) {
        p->setPen(QPen(QColor(203, 213, 225), 1));
        p->setBrush(Qt::white);
        p->drawRoundedRect(QRectF(g.bot), 8, 8);
        p->drawPixmap(g.bot.left() + kBotPad, g.bot.top() + kBotPad, MaterialIcons::pixmap(u"smart_toy", kBlueGrey, 16));
        p->setFont(bold);
        p->setPen(kBlueGrey);
        p->drawText(QRect(g.bot.left() + kBotPad + 22, g.bot.top() + kBotPad - 1, g.bot.width(), kBotTitle), Qt::AlignTop,
                    QStringLiteral("Automated Bot Reply:"));
        p->setFont(option.font);
        p->setPen(colors.onSurface);
        // The same box that was measured: a bot box 51 high less 16 of padding and 18 of title
        // leaves the 17 of one line. botShown already has its ellipsis.
        drawWrapped(p, option.font,
                    QRect(g.bot.left() + kBotPad, g.bot.top() + kBotPad + kBotTitle, g.bot.width() - 2 * kBotPad,
                          g.bot.height() - 2 * kBotPad - kBotTitle),
                    g.botShown);
    }
    p->restore();
}

WhatsAppInquiriesDialog::WhatsAppInquiriesDialog(OnlineDoctorsRepository repository, QWidget* parent)
    : QDialog(parent), repository_(repository) {
    setObjectName(QStringLiteral("whatsAppInquiriesDialog"));
    setWindowTitle(QStringLiteral("WhatsApp Inquiries & Patient Replies"));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("whatsAppHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#whatsAppHeader{background:%1;} QFrame#whatsAppHeader QLabel{color:white;}")
                              .arg(kWhatsAppDark.name()));
    auto* headRow = new QHBoxLayout(header);
    headRow->setContentsMargins(16, 12, 12, 12);
    headRow->addWidget(MaterialIcons::label(u"chat", Qt::white, 28, header));
    auto* headText = new QVBoxLayout();
    auto* title = new QLabel(QStringLiteral("WhatsApp Inquiries & Patient Replies"), header);
    title->setStyleSheet(QStringLiteral("font-weight:700;font-size:16px;"));
    headText->addWidget(title);
    headText->addWidget(new QLabel(QStringLiteral("View patient responses to follow-ups, online/offline bookings & questions"), header));
    headRow->addLayout(headText, 1);
    auto* refresh = new QPushButton(MaterialIcons::icon(u"refresh", Qt::white, 18), QStringLiteral("Refresh"), header);
    refresh->setObjectName(QStringLiteral("whatsAppRefresh"));
    refresh->setStyleSheet(QStringLiteral("QPushButton{color:white;background:transparent;border:1px solid white;border-radius:6px;padding:4px 10px;}"));
    headRow->addWidget(refresh);
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("whatsAppClose"));
    close->setIcon(MaterialIcons::icon(u"close", Qt::white, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    headRow->addWidget(close);
    outer->addWidget(header);
    connect(refresh, &QPushButton::clicked, this, [this] { fireAndForget(loadMessages()); });
    connect(close, &QToolButton::clicked, this, &QDialog::reject);

    auto* searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(16, 12, 16, 8);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("whatsAppSearch"));
    search_->setPlaceholderText(QStringLiteral("Search by patient name, phone, or message text..."));
    search_->setAccessibleName(QStringLiteral("Search messages"));
    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("whatsAppClear"));
    clear_->setIcon(MaterialIcons::icon(u"close", kBlueGrey, 16));
    clear_->setToolTip(QStringLiteral("Clear search"));
    clear_->setAccessibleName(clear_->toolTip());
    clear_->setAutoRaise(true);
    clear_->hide();
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clear_);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { fireAndForget(loadMessages()); });
    connect(clear_, &QToolButton::clicked, this, [this] {
        // clear() fires textChanged, which updates the clear button but loads nothing, so the
        // unfiltered messages have to be requested here.
        search_->clear();
        search_->setFocus();
        fireAndForget(loadMessages());
    });
    segments_ = new QButtonGroup(this);
    segments_->setExclusive(true);
    const std::pair<const char*, const char*> segments[] = {{"All", "all"}, {"Replies", "inbound"}, {"Sent", "outbound"}};
    for (const auto& [label, value] : segments) {
        auto* b = new QPushButton(QString::fromLatin1(label), this);
        b->setObjectName(QStringLiteral("whatsAppSegment_") + QString::fromLatin1(value));
        b->setProperty("variant", QStringLiteral("chip"));
        b->setCheckable(true);
        b->setChecked(QLatin1String(value) == direction_);
        b->setProperty("direction", QString::fromLatin1(value));
        segments_->addButton(b);
        searchRow->addWidget(b);
    }
    // buttonClicked comes from user clicks and not from setChecked, so setDirection can check
    // buttons without calling itself again.
    connect(segments_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { setDirection(b->property("direction").toString()); });
    outer->addLayout(searchRow);

    body_ = new QStackedWidget(this);
    const auto centred = [this](QWidget* page, QList<QWidget*> widgets) {
        auto* l = new QVBoxLayout(page);
        l->addStretch(1);
        for (QWidget* w : widgets) l->addWidget(w, 0, Qt::AlignHCenter);
        l->addStretch(1);
        body_->addWidget(page);
    };
    // showState finds the three state pages by their object names; renaming one here needs the
    // same change there.
    auto* loading = new QWidget(body_);
    loading->setObjectName(QStringLiteral("whatsAppLoading"));
    centred(loading, {new ProgressRing(36, loading), new QLabel(QStringLiteral("Loading WhatsApp inquiries..."), loading)});
    auto* error = new QWidget(body_);
    error->setObjectName(QStringLiteral("whatsAppError"));
    errorLabel_ = new QLabel(error);
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setObjectName(QStringLiteral("whatsAppErrorText"));
    auto* retry = new QPushButton(QStringLiteral("Try Again"), error);
    retry->setObjectName(QStringLiteral("whatsAppRetry"));
    retry->setProperty("variant", QStringLiteral("filled"));
    connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(loadMessages()); });
    centred(error, {MaterialIcons::label(u"error", QColor(211, 47, 47), 40, error), errorLabel_, retry});
    auto* empty = new QWidget(body_);
    empty->setObjectName(QStringLiteral("whatsAppEmpty"));
    centred(empty, {MaterialIcons::label(u"chat", kBlueGrey, 40, empty),
                    new QLabel(QStringLiteral("No WhatsApp messages found matching your filter."), empty),
                    new QLabel(QStringLiteral("Patient replies and booking inquiries will appear here automatically."), empty)});
    model_ = new WhatsAppMessageModel(this);
    list_ = new QListView(body_);
    list_->setObjectName(QStringLiteral("whatsAppList"));
    list_->setModel(model_);
    list_->setItemDelegate(new WhatsAppMessageDelegate(list_));
    // Lays the cards out again on a resize, since a new width can wrap the texts into other
    // heights.
    list_->setResizeMode(QListView::Adjust);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setUniformItemSizes(false);
    // The highlight comes from the model's isSelected, so the view's own selection is switched
    // off.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAccessibleName(QStringLiteral("WhatsApp messages"));
    list_->setStyleSheet(QStringLiteral("QListView{background:transparent;padding:0 12px;}"));
    list_->installEventFilter(this);
    body_->addWidget(list_);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        const Json& m = model_->message(index.row());
        // A click on the selected card takes the selection back. The message is copied, because
        // the row it refers to goes away with the next load.
        select(model_->isSelected(index.row()) ? std::nullopt : std::optional<Json>(m));
    });
    outer->addWidget(body_, 1);

    auto* replyBar = new QFrame(this);
    replyBar->setObjectName(QStringLiteral("whatsAppReplyBar"));
    replyBar->setStyleSheet(QStringLiteral("QFrame#whatsAppReplyBar{border-top:1px solid #e2e8f0;}"));
    auto* replyColumn = new QVBoxLayout(replyBar);
    replyColumn->setContentsMargins(16, 8, 16, 12);
    auto* to = new QHBoxLayout();
    replyIcon_ = MaterialIcons::label(u"reply", AppTheme::current().colors.onSurfaceVariant, 18, replyBar);
    replyIcon_->setObjectName(QStringLiteral("whatsAppReplyIcon"));
    replyIcon_->setAccessibleName(QStringLiteral("Reply"));
    replyingTo_ = new QLabel(replyBar);
    replyingTo_->setObjectName(QStringLiteral("whatsAppReplyingTo"));
    replyingTo_->setTextFormat(Qt::PlainText);
    replyingTo_->setWordWrap(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), replyBar);
    cancel_->setObjectName(QStringLiteral("whatsAppCancel"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    connect(cancel_, &QPushButton::clicked, this, [this] { select(std::nullopt); });
    to->addWidget(replyIcon_, 0, Qt::AlignVCenter);
    to->addWidget(replyingTo_, 1);
    to->addWidget(cancel_);
    replyColumn->addLayout(to);
    auto* send = new QHBoxLayout();
    reply_ = new QPlainTextEdit(replyBar);
    reply_->setObjectName(QStringLiteral("whatsAppReply"));
    reply_->setTabChangesFocus(true);
    reply_->setFixedHeight(reply_->fontMetrics().lineSpacing() * 3 + 16);
    reply_->setAccessibleName(QStringLiteral("WhatsApp reply"));
    send_ = new ProgressButton(QStringLiteral("Send WhatsApp"), replyBar);
    send_->setObjectName(QStringLiteral("whatsAppSend"));
    send_->setProperty("variant", QStringLiteral("filled"));
    send_->setIdleIcon(MaterialIcons::icon(u"send", Qt::white, 18));
    send_->setToolTip(QStringLiteral("Send WhatsApp (Ctrl+Return)"));
    send->addWidget(reply_, 1);
    send->addWidget(send_, 0, Qt::AlignBottom);
    replyColumn->addLayout(send);
    outer->addWidget(replyBar);
    connect(send_, &QPushButton::clicked, this, [this] { fireAndForget(sendReply()); });
    // Return and the keypad's Enter are different keys to Qt. The widget context limits both
    // shortcuts to the time the reply field has the focus.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, reply_);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { fireAndForget(sendReply()); });
    }

    // Chain in reading order: search, clear, the three filter buttons, list, Cancel, reply, Send.
    // A call links one pair, so previous has to carry the last button over to the list.
    setTabOrder(search_, clear_);
    QWidget* previous = clear_;
    for (QAbstractButton* b : segments_->buttons()) {
        setTabOrder(previous, b);
        previous = b;
    }
    setTabOrder(previous, list_);
    setTabOrder(list_, cancel_);
    setTabOrder(cancel_, reply_);
    setTabOrder(reply_, send_);

    const QWidget* over = parent ? parent->window() : nullptr;
    const QRect area = over ? over->geometry()
                            : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1280, 720));
    // A parent window of 1280 by 800 gives 820 by 704. One 300 high gives 264, raised to 320 and
    // then cut to 252, so fitting the window wins over the minimum.
    const int width = std::min(820, area.width() - 40);
    const int height = std::max(320, int(area.height() * 0.88));
    resize(width, std::min(height, area.height() - 48));

    // Return belongs to the search field (and Ctrl+Return to the reply): no button answers it for
    // the dialog.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    refreshReplyBar();
    showState();
    search_->setFocus();
    fireAndForget(loadMessages());
}

WhatsAppInquiriesDialog::~WhatsAppInquiriesDialog() = default;

QCoro::Task<void> WhatsAppInquiriesDialog::show(QWidget* context, OnlineDoctorsRepository repository) {
    // Nothing is shown without a living context. The dialog is a child of the context's window and
    // may be destroyed with it while open, so it is deleted through the guard; deleteLater leaves
    // events still being delivered to it time to end.
    QPointer<QWidget> over(context);
    if (!over) co_return;
    auto* dialog = new WhatsAppInquiriesDialog(repository, over->window());
    QPointer<WhatsAppInquiriesDialog> guard(dialog);
    co_await openDialog(dialog);
    if (guard) guard->deleteLater();
}

void WhatsAppInquiriesDialog::setDirection(const QString& direction) {
    direction_ = direction;
    // Keeps the buttons right when the direction is set from code. An exclusive group holds its
    // checked button until another is checked, so it is the matching button's setChecked(true)
    // that moves the mark.
    for (QAbstractButton* b : segments_->buttons()) b->setChecked(b->property("direction").toString() == direction);
    fireAndForget(loadMessages());
}

// No value ends the selection. refreshReplyBar has to come before setFocus, because it enables the
// field and a disabled widget takes no focus.
void WhatsAppInquiriesDialog::select(std::optional<Json> message) {
    selected_ = std::move(message);
    model_->setSelected(selected_);
    refreshReplyBar();
    if (selected_) reply_->setFocus();
}

QCoro::Task<void> WhatsAppInquiriesDialog::loadMessages() {
    QPointer<WhatsAppInquiriesDialog> self(this);
    // Loads may overlap (a filter changed during one); only the latest request's reply is shown.
    const quint64 seq = ++loadSeq_;
    // Shows the loading page at once and drops the previous error. Selection and typed reply stay
    // as they are, even when the new rows don't contain the selected message.
    view_ = View::loading;
    error_.clear();
    showState();
    const Outcome<Json> reply = co_await attempt(repository_.whatsAppMessages(direction_, search_->text()));
    // self is tested first, since loadSeq_ belongs to the dialog. If load 4 is still waiting when
    // load 5 starts, its reply finds 5 and leaves the page to the later one.
    if (!self || seq != loadSeq_) co_return;
    if (!reply.ok()) {
        error_ = errorText(reply.error);
        view_ = View::error;
    } else {
        std::vector<Json> rows;
        // A reply that isn't an array counts as no messages. An entry that isn't an object becomes
        // an empty one, so the row keeps its place and the painting code can read fields from it.
        if (reply.value->is_array())
            for (const Json& m : *reply.value) rows.push_back(m.is_object() ? m : Json::object());
        model_->setRows(std::move(rows));
        view_ = model_->rowCount() ? View::list : View::empty;
    }
    showState();
}

QCoro::Task<void> WhatsAppInquiriesDialog::sendReply() {
    const QString text = reply_->toPlainText().trimmed();
    // Ctrl+Return arrives here without passing the button, so text, selection and a running send
    // are checked at this point.
    if (text.isEmpty() || !selected_ || sending_) co_return;
    QPointer<WhatsAppInquiriesDialog> self(this);
    const Json& m = *selected_;
    // Copied out before the await: the doctor may select another card or cancel while the message
    // is on its way, and m would then no longer be the message replied to.
    const QString phone = json::str(m, "phone");
    const QString name = json::str(m, "patient_name", QStringLiteral("Patient"));
    const std::optional<QString> patientId = json::has(m, "patient_id") ? std::optional(json::text(json::at(m, "patient_id"))) : std::nullopt;
    sending_ = true;
    refreshReplyBar();
    const auto sent = co_await attempt(repository_.sendWhatsAppReply(phone, text, name, patientId));
    if (!self) co_return;
    if (sent.ok()) {
        // Emptied on success alone; after a failure the typed text stays for another try.
        reply_->clear();
        MessageOptions options;
        options.background = kWhatsAppDark;
        MessageBar::show(this, QStringLiteral("WhatsApp message delivered to ") + name + QStringLiteral(" (") + phone + QStringLiteral(")"),
                         options);
        // sending_ stays set until the reload ends, so the reply field remains locked meanwhile.
        // The wait is one more point where the dialog can go away, hence the second test of self.
        co_await loadMessages();
        if (!self) co_return;
    } else {
        MessageBar::showError(this, QStringLiteral("Failed to deliver WhatsApp message: ") + errorText(sent.error));
    }
    sending_ = false;
    refreshReplyBar();
}

bool WhatsAppInquiriesDialog::eventFilter(QObject* watched, QEvent* event) {
    // Space or Return on the current card does what a click does.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = list_->currentIndex();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
            // Runs the handler connected to clicked, so the key toggles the selection the same
            // way. Returning true keeps the list from handling the key itself.
            Q_EMIT list_->clicked(current);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void WhatsAppInquiriesDialog::showState() {
    switch (view_) {
    case View::loading: body_->setCurrentWidget(body_->findChild<QWidget*>(QStringLiteral("whatsAppLoading"))); break;
    case View::error:
        errorLabel_->setText(QStringLiteral("Error loading messages: ") + error_);
        body_->setCurrentWidget(body_->findChild<QWidget*>(QStringLiteral("whatsAppError")));
        break;
    case View::empty: body_->setCurrentWidget(body_->findChild<QWidget*>(QStringLiteral("whatsAppEmpty"))); break;
    case View::list: body_->setCurrentWidget(list_); break;
    }
}

// Derives the whole reply bar from selected_ and sending_, so it has to run after a change of
// either.
void WhatsAppInquiriesDialog::refreshReplyBar() {
    if (selected_) {
        const QString name = json::str(*selected_, "patient_name", QStringLiteral("Patient"));
        replyingTo_->setText(QStringLiteral("Replying to ") + name + QStringLiteral(" (") + json::str(*selected_, "phone") +
                             QStringLiteral(")"));
        reply_->setPlaceholderText(QStringLiteral("Type message to send to ") + name + QStringLiteral(" on WhatsApp..."));
    } else {
        replyingTo_->setText(QStringLiteral("Select any message above to send a doctor direct WhatsApp reply to the patient."));
        reply_->setPlaceholderText(QStringLiteral("Tap a message above to reply..."));
    }
    replyIcon_->setVisible(selected_.has_value());
    cancel_->setVisible(selected_.has_value());
    // Locked during a send, so nothing can be typed that the clear after a successful send would
    // then wipe out.
    reply_->setEnabled(selected_ && !sending_);
    send_->setBusy(sending_);
    send_->setActionEnabled(selected_.has_value());
}
