/*
 * Runs a help chat with quick-reply chips, a ticket list and an input bar, either in a bottom
 * sheet or embedded in a page. Typed text and pressed chips go to the conversation object, which
 * decides whether an answer follows after a delay, a ticket is filed or nothing more happens. The
 * list models and delegates turn messages and tickets into painted rows. After a change to the
 * conversation, the view or the tickets, refresh() must run, since it announces new messages to
 * the chat model and brings labels, icons and pages into line. Network work runs in coroutines
 * that check that the widget still exists before touching it again.
 */
#include "core/widgets/velmora_help_bot.h"

#include "core/api/api_client.h"
#include "core/support/support_ticket_repository.h"
#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/config/app_config.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/svg_render.h"

#include <QAbstractTextDocumentLayout>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRowPadH = 16;
constexpr int kRowPadV = 6;
constexpr int kBubblePadH = 14;
constexpr int kBubblePadV = 10;
constexpr int kChipHeight = 32;
constexpr int kChipPadH = 12;
constexpr int kChipIcon = 16;

// Looked up at each call rather than stored, so painting uses the theme that is current at that
// moment.
const AppColors& colors() {
    return AppTheme::current().colors;
}

// The surface colour with 6 % of the text colour mixed in, channel by channel. White with black
// ink gives 0.94 per channel, a light grey; on a dark surface with light ink the same sum gives a
// slightly lighter tone.
QColor assistantBubble() {
    const AppColors& c = colors();
    QColor mix = c.surface;
    const QColor ink = c.onSurface;
    const double a = 0.06;
    mix.setRgbF(mix.redF() * (1 - a) + ink.redF() * a, mix.greenF() * (1 - a) + ink.greenF() * a,
                mix.blueF() * (1 - a) + ink.blueF() * a);
    return mix;
}

// Chips are measured in layoutFor() and drawn in paint() with this one font; if the two differed,
// labels would no longer fit their frames.
QFont chipFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    return f;
}

QFont withPixelSize(QFont f, int px, QFont::Weight weight = QFont::Normal) {
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

}  // namespace

// ---- chat model ----

HelpBotChatModel::HelpBotChatModel(const HelpBotConversation& conversation, QObject* parent)
    : QAbstractListModel(parent), conversation_(conversation), shown_(static_cast<int>(conversation.messages().size())) {}

// Reports the rows announced so far, not the number of messages. The conversation grows before the
// model is told, and a view must not see a new count outside beginInsertRows() and
// endInsertRows().
int HelpBotChatModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

QVariant HelpBotChatModel::data(const QModelIndex& index, int role) const {
    // A message that sync() has not announced yet counts as absent, in step with rowCount().
    if (!index.isValid() || index.row() >= shown_) return {};
    const ChatMessage& m = conversation_.messages().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TextRole:
        return m.text;
    case IsUserRole:
        return m.isUser;
    case QuickRepliesRole:
        return m.quickReplies;
    default:
        return {};
    }
}

// Announces the messages added since the last call. With 3 rows shown and 5 messages present, rows
// 3 to 4 are inserted; with nothing new the call does nothing, so it can be repeated freely.
// Messages are expected only to be appended: a removed or edited one would not be noticed.
void HelpBotChatModel::sync() {
    const int total = static_cast<int>(conversation_.messages().size());
    if (total <= shown_) return;
    beginInsertRows({}, shown_, total - 1);
    shown_ = total;
    endInsertRows();
}

// ---- chat delegate ----

HelpBotChatDelegate::HelpBotChatDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

// Builds the rich text of one bubble from the pieces that formatPieces() yields, with bold pieces
// in extra bold. The same builder serves measuring and painting, so line breaks agree as long as
// both set the same width.
std::unique_ptr<QTextDocument> HelpBotChatDelegate::document(const QString& text, const QFont& font, const QColor& color) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(font);
    // The bubble's padding is added in layoutFor(); a document margin of its own would be counted
    // on top of it.
    doc->setDocumentMargin(0);
    QTextCursor cursor(doc.get());
    QTextCharFormat plain;
    plain.setForeground(color);
    for (const HelpBotRules::TextPiece& piece : HelpBotRules::formatPieces(text)) {
        QTextCharFormat format = plain;
        if (piece.bold) format.setFontWeight(QFont::ExtraBold);
        // insertText takes the characters as they are: nothing in them is read as markup.
        cursor.insertText(piece.text, format);
    }
    return doc;
}

void HelpBotChatDelegate::setFocusedChip(int row, int chip) {
    focusRow_ = row;
    focusChip_ = chip;
    // Repaints the whole viewport, because the chip losing the focus and the one gaining it can
    // lie in different rows.
    view_->viewport()->update();
}

// The one source of a chat row's geometry, in coordinates that start at the row's top left corner.
// sizeHint(), paint(), editorEvent() and quickReplyRect() all use it, so what is drawn, what is
// clickable and the row height stay together. Change positions here, not in one of the callers.
HelpBotChatDelegate::Layout HelpBotChatDelegate::layoutFor(const QModelIndex& index, int width) const {
    Layout l;
    const bool user = index.data(HelpBotChatModel::IsUserRole).toBool();
    const QString text = index.data(HelpBotChatModel::TextRole).toString();
    const QStringList chips = index.data(HelpBotChatModel::QuickRepliesRole).toStringList();
    // A bubble takes at most 78 % of the row but may always grow to 120 pixels. A row of 400 gives
    // 312, which leaves 284 for the text after 14 pixels of padding on both sides.
    const int maxBubble = std::max(120, static_cast<int>(width * 0.78));
    auto doc = document(text, view_->font(), Qt::black);
    doc->setTextWidth(maxBubble - 2 * kBubblePadH);
    // The text is first laid out at the greatest width, then narrowed to what its longest line
    // needs, so a short message gets a small bubble. Rounding up keeps a fraction of a pixel from
    // forcing another line break.
    const qreal textWidth = std::min<qreal>(std::ceil(doc->idealWidth()), maxBubble - 2 * kBubblePadH);
    doc->setTextWidth(textWidth);
    const QSizeF textSize(textWidth, std::ceil(doc->size().height()));
    const QSizeF bubbleSize(textSize.width() + 2 * kBubblePadH, textSize.height() + 2 * kBubblePadV);
    // The user's bubbles end at the right margin, the assistant's begin at the left one.
    const qreal x = user ? width - kRowPadH - bubbleSize.width() : kRowPadH;
    l.bubble = QRectF(QPointF(x, kRowPadV), bubbleSize);
    l.textOrigin = l.bubble.topLeft() + QPointF(kBubblePadH, kBubblePadV);
    qreal bottom = l.bubble.bottom();
    if (!chips.isEmpty()) {
        const QFontMetrics fm(chipFont(view_->font()));
        qreal cx = kRowPadH;
        qreal cy = bottom + 8;
        for (const QString& chip : chips) {
            // The chip that opens the ticket list carries an icon, so it needs the icon's 16
            // pixels and a gap of 6 more. paint() shifts the label by the same amount.
            const bool icon = chip == HelpBotRules::kViewTicketsChip;
            const qreal w = fm.horizontalAdvance(chip) + 2 * kChipPadH + (icon ? kChipIcon + 6 : 0);
            // A chip that would cross the right margin starts a new line, unless it is the first
            // on its line, where wrapping would gain nothing. In a row of 400, chips 150 wide
            // start at 16 and 172; a third would run from 328 to 478, past the limit of 384, and
            // moves down.
            if (cx > kRowPadH && cx + w > width - kRowPadH) {
                cx = kRowPadH;
                cy += kChipHeight + 6;
            }
            l.chips.append(QRectF(cx, cy, w, kChipHeight));
            cx += w + 6;
        }
        bottom = cy + kChipHeight;
    }
    // Adds the lower padding to the lowest element. Text 17 pixels high without chips ends its
    // bubble at 6 + 10 + 17 + 10 = 43, so the row is 49 high.
    l.height = static_cast<int>(std::ceil(bottom)) + kRowPadV;
    return l;
}

QSize HelpBotChatDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // Text wraps by width, so the height holds only for the viewport width at the time of the
    // call; after a resize the rows have to be laid out again.
    const int width = view_->viewport()->width();
    return QSize(width, layoutFor(index, width).height);
}

void HelpBotChatDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AppColors& c = colors();
    const Layout l = layoutFor(index, option.rect.width());
    const bool user = index.data(HelpBotChatModel::IsUserRole).toBool();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // From here on the painter works in row coordinates, the ones layoutFor() returns.
    p->translate(option.rect.topLeft());

    QPainterPath bubble;
    bubble.addRoundedRect(l.bubble, 16, 16);
    p->fillPath(bubble, user ? c.primary : assistantBubble());
    // Built again with the bubble's text colour, since layoutFor() needs only sizes and measures
    // in black. The width set next is the measured text width, which keeps the line breaks the
    // bubble was sized for.
    auto doc = document(index.data(HelpBotChatModel::TextRole).toString(), view_->font(), user ? c.onPrimary : c.onSurface);
    doc->setTextWidth(l.bubble.width() - 2 * kBubblePadH);
    p->save();
    p->translate(l.textOrigin);
    doc->drawContents(p);
    p->restore();

    const QStringList chips = index.data(HelpBotChatModel::QuickRepliesRole).toStringList();
    p->setFont(chipFont(view_->font()));
    for (int i = 0; i < chips.size() && i < l.chips.size(); ++i) {
        const QRectF r = l.chips[i];
        // The stored chip is highlighted only while the list has the keyboard focus; it is
        // remembered when the focus goes elsewhere.
        const bool focused = view_->hasFocus() && index.row() == focusRow_ && i == focusChip_;
        p->setPen(QPen(focused ? c.primary : AppTheme::withOpacity(c.primary, 0.45), focused ? 2 : 1));
        p->setBrush(AppTheme::withOpacity(c.primary, focused ? 0.16 : 0.07));
        // The half-pixel inset keeps a 1-pixel outline on whole pixels and inside the chip's
        // rectangle.
        p->drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        QRectF textRect = r.adjusted(kChipPadH, 0, -kChipPadH, 0);
        if (chips[i] == HelpBotRules::kViewTicketsChip) {
            const QPixmap icon =
                MaterialIcons::pixmap(u"receipt_long", c.primary, kChipIcon, p->device()->devicePixelRatioF());
            p->drawPixmap(QPointF(textRect.left(), r.center().y() - kChipIcon / 2.0), icon);
            textRect.setLeft(textRect.left() + kChipIcon + 6);
        }
        p->setPen(c.primary);
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, chips[i]);
    }
    p->restore();
}

// Turns a left-button release on a chip into chipPressed(). Other events, and releases beside the
// chips, return false and are left to the view.
bool HelpBotChatDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const Layout l = layoutFor(index, option.rect.width());
    // The mouse position is relative to the viewport and the chip rectangles to the row, so the
    // row's origin is taken off first.
    const QPointF at = mouse->position() - option.rect.topLeft();
    const QStringList chips = index.data(HelpBotChatModel::QuickRepliesRole).toStringList();
    for (int i = 0; i < chips.size() && i < l.chips.size(); ++i) {
        if (l.chips[i].contains(at)) {
            // A copy, because the signal is sent after this function has returned.
            const QString text = chips[i];
            // Sending adds rows to the model; let this event finish first.
            QTimer::singleShot(0, this, [this, text] { Q_EMIT chipPressed(text); });
            return true;
        }
    }
    return false;
}

// ---- tickets ----

int HelpBotTicketModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tickets_.size());
}

QVariant HelpBotTicketModel::data(const QModelIndex& index, int role) const {
    // rowCount() is the upper bound, so a stale index from before a reload gives an empty value
    // instead of reading past the vector.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& t = tickets_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case SubjectRole:
        return HelpBotRules::ticketSubject(t);
    case IdRole:
        return QStringLiteral("#INC-") + HelpBotRules::ticketShortId(t);
    case StatusRole:
        return HelpBotRules::ticketStatusLabel(t);
    case ResolvedRole:
        return HelpBotRules::ticketIsResolved(t);
    case DescriptionRole:
        return json::str(t, "description");
    case CreatedRole:
        return HelpBotRules::ticketCreatedText(t);
    default:
        return {};
    }
}

// Replaces the whole list with a model reset, so rows, scroll position and indexes from before are
// not carried over. The ticket count and the empty page are not updated here; the caller runs
// refresh() afterwards.
void HelpBotTicketModel::setTickets(std::vector<Json> tickets) {
    beginResetModel();
    tickets_ = std::move(tickets);
    endResetModel();
}

namespace {

// At most two lines of text in the width, the second cut with an ellipsis when more is left.
QStringList twoLines(const QString& text, const QFont& font, int width) {
    // Line breaks become blanks, so the description flows as one paragraph and a short first
    // paragraph does not use up a line.
    QTextLayout layout(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), font);
    layout.beginLayout();
    QStringList out;
    int from = 0;
    for (int i = 0; i < 2; ++i) {
        // On the second pass the line only tells whether text is left. A text that fits on one
        // line gives no valid second line and the loop ends with one entry.
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (i == 0) {
            out << layout.text().mid(line.textStart(), line.textLength()).trimmed();
            from = line.textStart() + line.textLength();
        } else {
            // Takes all the remaining text, not just what the second line would hold; otherwise
            // nothing would be too long and the ellipsis would never appear.
            out << QFontMetrics(font).elidedText(layout.text().mid(from).trimmed(), Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    return out;
}

constexpr int kCardMarginH = 16;
constexpr int kCardPad = 14;

}  // namespace

// Adds up the same steps that paint() walks down: padding, the 22-pixel badge row, subject,
// optional description, creation text and padding. With a subject 18 high, a creation text 15 high
// and no description that is 14 + 22 + 6 + 18 + 6 + 15 + 14 = 95. A changed gap in one of the two
// functions must be changed in the other.
QSize HelpBotTicketDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFont base = option.font;
    int h = kCardPad + 22 + 6 + QFontMetrics(withPixelSize(base, 15, QFont::Bold)).height();
    const QString description = index.data(HelpBotTicketModel::DescriptionRole).toString();
    if (!description.isEmpty()) {
        // The text width inside the card: a row of 400 leaves 400 - 32 - 28 = 340. The floor of
        // 100 keeps the width usable when the row is very narrow or has no width yet.
        const int width = std::max(100, option.rect.width() - 2 * kCardMarginH - 2 * kCardPad);
        const QFont f = withPixelSize(base, 13);
        h += 4 + static_cast<int>(twoLines(description, f, width).size()) * QFontMetrics(f).lineSpacing();
    }
    h += 6 + QFontMetrics(withPixelSize(base, 12)).height() + kCardPad;
    // The extra 10 pixels are the 5 above and 5 below the card that paint() leaves free, which
    // makes a gap of 10 between neighbouring cards.
    return QSize(option.rect.width(), h + 10);
}

void HelpBotTicketDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AppColors& c = colors();
    const QFont base = option.font;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Painted in the view's coordinates, unlike the chat rows: the card rectangle already contains
    // the row's offset.
    const QRectF card = QRectF(option.rect).adjusted(kCardMarginH, 5, -kCardMarginH, -5);
    p->setPen(QPen(c.outlineVariant, 1));
    p->setBrush(c.surface);
    p->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QRectF inner = card.adjusted(kCardPad, kCardPad, -kCardPad, -kCardPad);

    // Status badge at the right of the first row.
    const bool resolved = index.data(HelpBotTicketModel::ResolvedRole).toBool();
    const QString status = index.data(HelpBotTicketModel::StatusRole).toString();
    const QFont badgeFont = withPixelSize(base, 11, QFont::Bold);
    const QColor badgeColor = resolved ? QColor(0xFF2E7D32) : QColor(0xFFEF6C00);
    // The badge is measured before the ticket number is drawn, because the number gets the width
    // that is left beside it, less a gap of 8.
    const qreal badgeW = QFontMetrics(badgeFont).horizontalAdvance(status) + 16;
    const QRectF badge(inner.right() - badgeW, inner.top(), badgeW, 22);
    p->setPen(Qt::NoPen);
    p->setBrush(AppTheme::withOpacity(badgeColor, 0.14));
    // A radius of half the 22-pixel height makes the ends round.
    p->drawRoundedRect(badge, 11, 11);
    p->setPen(badgeColor);
    p->setFont(badgeFont);
    p->drawText(badge, Qt::AlignCenter, status);

    p->setPen(c.onSurface);
    p->setFont(withPixelSize(base, 14, QFont::Black));
    p->drawText(QRectF(inner.left(), inner.top(), inner.width() - badgeW - 8, 22), Qt::AlignVCenter | Qt::AlignLeft,
                index.data(HelpBotTicketModel::IdRole).toString());
    // y is the top of the next text. Each block moves it on by its own height and gap, so a
    // missing description simply closes up.
    qreal y = inner.top() + 22 + 6;

    const QFont subjectFont = withPixelSize(base, 15, QFont::Bold);
    const QFontMetrics sfm(subjectFont);
    p->setFont(subjectFont);
    // The subject stays on one line, cut with an ellipsis, since sizeHint() allows for a single
    // line of it.
    p->drawText(QRectF(inner.left(), y, inner.width(), sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                sfm.elidedText(index.data(HelpBotTicketModel::SubjectRole).toString(), Qt::ElideRight,
                               static_cast<int>(inner.width())));
    y += sfm.height();

    const QString description = index.data(HelpBotTicketModel::DescriptionRole).toString();
    if (!description.isEmpty()) {
        const QFont f = withPixelSize(base, 13);
        const QFontMetrics fm(f);
        p->setFont(f);
        p->setPen(c.onSurfaceVariant);
        y += 4;
        // Wrapped again at the card's inner width, with the font that sizeHint() measured with.
        for (const QString& line : twoLines(description, f, static_cast<int>(inner.width()))) {
            p->drawText(QRectF(inner.left(), y, inner.width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += fm.lineSpacing();
        }
    }
    y += 6;
    const QFont small = withPixelSize(base, 12);
    p->setFont(small);
    p->setPen(c.onSurfaceVariant);
    p->drawText(QRectF(inner.left(), y, inner.width(), QFontMetrics(small).height()), Qt::AlignLeft | Qt::AlignVCenter,
                index.data(HelpBotTicketModel::CreatedRole).toString());
    p->restore();
}

// ---- the assistant ----

VelmoraHelpBotModal::VelmoraHelpBotModal(ServiceRegistry& services, BotRole role, std::optional<Json> userProfile,
                                         bool embedded, QWidget* parent)
    : QWidget(parent),
      services_(services),
      embedded_(embedded),
      conversation_(role, userProfile && json::has(*userProfile, "phone")
                              ? std::optional<QString>(json::text(json::at(*userProfile, "phone")))
                              : std::nullopt) {
    // The widgets below are built once; texts, icons and visibility that depend on the state are
    // left to refresh(). The conversation already exists here and has the profile's phone number,
    // or none when there is no profile or it lacks that entry.
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    setObjectName(QStringLiteral("velmoraHelpBot"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, embedded ? 8 : 0, 0, 8);
    root->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 4, 8, 10);
    header->setSpacing(12);
    auto* avatar = new QLabel(this);
    const QPixmap agent = MaterialIcons::pixmap(u"support_agent", c.onPrimary, 22, devicePixelRatioF());
    avatar->setPixmap(SvgRender::painted(42, devicePixelRatioF(), [&](QPainter& p, int px) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawEllipse(0, 0, px, px);
        // Scales the margin of 10 out of 42 with the device pixels. At a ratio of 1 the icon fills
        // 22 of 42 pixels, at 2 it fills 44 of 84, so it matches the pixel size of the icon
        // rendered above.
        const int inset = px * 10 / 42;
        p.drawPixmap(QRect(inset, inset, px - 2 * inset, px - 2 * inset), agent);
    }));
    header->addWidget(avatar);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    auto* title = new QLabel(tr("Velmora Help Bot"), this);
    title->setObjectName(QStringLiteral("helpBotTitle"));
    title->setTextFormat(Qt::PlainText);
    AppTheme::applyTextStyle(title, theme.text.titleMedium);
    title->setStyleSheet(QStringLiteral("font-weight: 800;"));
    titleRow->addWidget(title);
    auto* badge = new QFrame(this);
    badge->setObjectName(QStringLiteral("liveBadge"));
    // Style sheet colours put the alpha first: 1F is 31 of 255, about 12 % of the green used for
    // the dot and the text.
    badge->setStyleSheet(QStringLiteral("QFrame#liveBadge { background: #1F2E7D32; border-radius: 9px; }"));
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(7, 2, 8, 2);
    badgeRow->setSpacing(5);
    auto* dot = new QFrame(badge);
    dot->setFixedSize(7, 7);
    dot->setStyleSheet(QStringLiteral("background: #2E7D32; border-radius: 3px;"));
    badgeRow->addWidget(dot);
    auto* live = new QLabel(tr("24/7 Live"), badge);
    live->setTextFormat(Qt::PlainText);
    live->setStyleSheet(QStringLiteral("color: #2E7D32; font-size: 11px; font-weight: 700; background: transparent;"));
    badgeRow->addWidget(live);
    titleRow->addWidget(badge);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("helpBotSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    AppTheme::applyTextStyle(subtitle_, theme.text.bodySmall);
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    viewToggle_ = new QToolButton(this);
    viewToggle_->setObjectName(QStringLiteral("viewToggle"));
    viewToggle_->setAutoRaise(true);
    viewToggle_->setIconSize(QSize(22, 22));
    connect(viewToggle_, &QToolButton::clicked, this, [this] { setTicketsView(!isTicketsView()); });
    header->addWidget(viewToggle_);
    // Stays null when embedded, where there is no sheet to close.
    QToolButton* closeButton = nullptr;
    if (!embedded_) {
        closeButton = new QToolButton(this);
        closeButton->setObjectName(QStringLiteral("closeButton"));
        closeButton->setAutoRaise(true);
        closeButton->setIcon(MaterialIcons::icon(u"close", c.onSurfaceVariant, 22));
        closeButton->setIconSize(QSize(22, 22));
        closeButton->setToolTip(tr("Close"));
        connect(closeButton, &QToolButton::clicked, this, [this] { BottomSheet::close(this); });
        header->addWidget(closeButton);
    }
    root->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(c.outlineVariant.name()));
    root->addWidget(divider);

    // The order of the pages matters: the chat is added first as index 0 and the tickets second as
    // index 1, which isTicketsView() and setTicketsView() rely on.
    views_ = new QStackedWidget(this);
    root->addWidget(views_, 1);

    // Chat view.
    auto* chatPage = new QWidget(views_);
    auto* chatLayout = new QVBoxLayout(chatPage);
    chatLayout->setContentsMargins(0, 8, 0, 0);
    chatLayout->setSpacing(0);
    // The model is built on conversation_ itself and learns of new messages through sync(), called
    // from refresh().
    chatModel_ = new HelpBotChatModel(conversation_, this);
    chatList_ = new QListView(chatPage);
    chatList_->setObjectName(QStringLiteral("chatList"));
    chatList_->setModel(chatModel_);
    auto* chatDelegate = new HelpBotChatDelegate(chatList_);
    chatList_->setItemDelegate(chatDelegate);
    chatList_->setFrameShape(QFrame::NoFrame);
    chatList_->setSelectionMode(QAbstractItemView::NoSelection);
    // The Tab key can reach the list but a click does not focus it, so pressing a chip with the
    // mouse leaves the cursor in the input field.
    chatList_->setFocusPolicy(Qt::TabFocus);
    // The list's key and focus events go through eventFilter(), which moves between the chips.
    chatList_->installEventFilter(this);
    chatList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    chatList_->setResizeMode(QListView::Adjust);
    // Row heights differ with the text and the chips, so one height must not be assumed for all.
    chatList_->setUniformItemSizes(false);
    chatList_->setMouseTracking(true);
    chatList_->viewport()->setAutoFillBackground(false);
    chatList_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    connect(chatDelegate, &HelpBotChatDelegate::chipPressed, this, &VelmoraHelpBotModal::onChip);
    chatLayout->addWidget(chatList_, 1);
    // A widget below the list rather than a row in it, so the typing notice can come and go
    // without touching the model.
    typingRow_ = new QWidget(chatPage);
    typingRow_->setObjectName(QStringLiteral("typingRow"));
    auto* typingLayout = new QHBoxLayout(typingRow_);
    typingLayout->setContentsMargins(18, 4, 16, 6);
    typingLayout->setSpacing(8);
    auto* ring = new ProgressRing(14, typingRow_);
    ring->setColor(c.onSurfaceVariant);
    typingLayout->addWidget(ring);
    auto* typing = new QLabel(tr("Assistant is typing..."), typingRow_);
    typing->setTextFormat(Qt::PlainText);
    typing->setStyleSheet(QStringLiteral("font-style: italic; font-size: 12px; color: %1;").arg(c.onSurfaceVariant.name()));
    typingLayout->addWidget(typing);
    typingLayout->addStretch(1);
    chatLayout->addWidget(typingRow_);
    views_->addWidget(chatPage);

    // Tickets view.
    ticketPages_ = new QStackedWidget(views_);
    auto* empty = new QWidget(ticketPages_);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    auto* inbox = new QLabel(empty);
    inbox->setPixmap(MaterialIcons::pixmap(u"inbox", c.onSurfaceVariant, 56, devicePixelRatioF()));
    emptyLayout->addWidget(inbox, 0, Qt::AlignHCenter);
    auto* none = new QLabel(tr("No active tickets found."), empty);
    none->setObjectName(QStringLiteral("noTicketsLabel"));
    none->setTextFormat(Qt::PlainText);
    none->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(c.onSurfaceVariant.name()));
    emptyLayout->addWidget(none, 0, Qt::AlignHCenter);
    emptyLayout->addSpacing(8);
    auto* raise = new QPushButton(tr("Raise an Incident Ticket"), empty);
    raise->setObjectName(QStringLiteral("raiseTicketButton"));
    raise->setProperty("variant", "filled");
    raise->setIcon(MaterialIcons::icon(u"add", c.onPrimary, 18));
    // The chat page comes first, then the ticket flow. refresh() has to run again after
    // startTicketFlow(), because the one inside setTicketsView() saw the conversation before the
    // flow began.
    connect(raise, &QPushButton::clicked, this, [this] {
        setTicketsView(false);
        conversation_.startTicketFlow(HelpBotRules::kSupportRequestArea);
        refresh();
        scrollToBottom();
        input_->setFocus();
    });
    emptyLayout->addWidget(raise, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(2);
    ticketPages_->addWidget(empty);
    ticketModel_ = new HelpBotTicketModel(this);
    ticketList_ = new QListView(ticketPages_);
    ticketList_->setObjectName(QStringLiteral("ticketList"));
    ticketList_->setModel(ticketModel_);
    ticketList_->setItemDelegate(new HelpBotTicketDelegate(ticketList_));
    ticketList_->setFrameShape(QFrame::NoFrame);
    ticketList_->setSelectionMode(QAbstractItemView::NoSelection);
    ticketList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ticketList_->setResizeMode(QListView::Adjust);
    ticketList_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    ticketPages_->addWidget(ticketList_);
    views_->addWidget(ticketPages_);

    // Input bar.
    inputBar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(inputBar_);
    bar->setContentsMargins(16, 8, 12, 4);
    bar->setSpacing(8);
    input_ = new QLineEdit(inputBar_);
    input_->setObjectName(QStringLiteral("helpBotInput"));
    input_->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 22px; padding: 10px 18px; }"));
    bar->addWidget(input_, 1);
    sendButton_ = new QToolButton(inputBar_);
    sendButton_->setObjectName(QStringLiteral("sendButton"));
    sendButton_->setIcon(MaterialIcons::icon(u"send", c.onPrimary, 20));
    sendButton_->setIconSize(QSize(20, 20));
    sendButton_->setFixedSize(44, 44);
    sendButton_->setToolTip(tr("Send"));
    sendButton_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 22px; }"
                                              "QToolButton:pressed { background: %2; }")
                                   .arg(c.primary.name(), c.primary.darker(115).name()));
    connect(sendButton_, &QToolButton::clicked, this, [this] { handleSend(input_->text()); });
    bar->addWidget(sendButton_);
    root->addWidget(inputBar_);

    FormKeys::returnRuns(this, sendButton_, {input_});
    FormKeys::tabOrder({viewToggle_, closeButton, chatList_, input_, sendButton_});
    FormKeys::focusOnShow(this, input_);
    // Giving the focus to the modal as a whole puts the cursor in the input field.
    setFocusProxy(input_);

    answerTimer_ = new QTimer(this);
    answerTimer_->setSingleShot(true);
    // The delay passes through the registered TimerIntervals, so the real waiting time can differ
    // from the constant.
    answerTimer_->setInterval(services_.get<TimerIntervals>().scaledMs(kAnswerDelayMs));
    // The answer is worked out when the delay ends, not when the question is sent. The refresh
    // afterwards shows the new message and updates the typing row.
    connect(answerTimer_, &QTimer::timeout, this, [this] {
        conversation_.answer(pendingQuestion_);
        refresh();
        scrollToBottom();
    });

    // Sets the subtitle, placeholder, toggle icon and page choice, which have no values until now.
    refresh();
    // Loads the tickets at once, so the count in the toggle's tooltip is there before the ticket
    // view is opened. An exception is dropped: the chat works without the list.
    fireAndForget(fetchMyTickets(), [](std::exception_ptr) {});
}

VelmoraHelpBotModal::~VelmoraHelpBotModal() = default;

// Opens the assistant in its sheet form, with a close button and Escape handling, and finishes
// when the awaited open() does.
QCoro::Task<void> VelmoraHelpBotModal::show(QWidget* context, ServiceRegistry& services, BotRole role,
                                            std::optional<Json> userProfile) {
    auto* modal = new VelmoraHelpBotModal(services, role, std::move(userProfile), false);
    co_await BottomSheet::open(context, modal, 0.85, true);
}

bool VelmoraHelpBotModal::isTicketsView() const {
    return views_->currentIndex() == 1;
}

void VelmoraHelpBotModal::setTicketsView(bool tickets) {
    views_->setCurrentIndex(tickets ? 1 : 0);
    // Must follow the page change, because refresh() reads the current page to choose the labels
    // and to show or hide the input bar.
    refresh();
    if (!tickets) input_->setFocus();
}

// The common path for typed text and chips. The conversation takes the text first and its result
// names the next step; this function only carries that step out and updates the view.
void VelmoraHelpBotModal::handleSend(const QString& text) {
    const auto result = conversation_.send(text);
    // Blank text ends here, so the field is not cleared, no timer starts and the list does not
    // scroll.
    if (text.trimmed().isEmpty()) return;
    input_->clear();
    switch (result.next) {
    case HelpBotConversation::Next::answerLater:
        // Kept in a member because the timer's handler reads it later. There is one slot and one
        // single-shot timer, so starting again replaces the text and restarts the delay.
        pendingQuestion_ = result.answerText;
        answerTimer_->start();
        break;
    case HelpBotConversation::Next::fileTicket:
        // Not awaited, so the interface stays responsive. A failed request is reported in the chat
        // by submitTicket() itself.
        fireAndForget(submitTicket(), [](std::exception_ptr) {});
        break;
    case HelpBotConversation::Next::nothing:
        break;
    }
    refresh();
    scrollToBottom();
}

void VelmoraHelpBotModal::onChip(const QString& text) {
    // This chip is a command, not a message: it switches the view and adds nothing to the
    // conversation. Other chips are sent as if they had been typed.
    if (text == HelpBotRules::kViewTicketsChip) {
        setTicketsView(true);
        return;
    }
    handleSend(text);
}

// Brings the widgets into line with the conversation, the current page and the ticket model. It
// changes none of these, so calling it more often than needed does no harm, while leaving it out
// after a change leaves old rows or labels on screen.
void VelmoraHelpBotModal::refresh() {
    chatModel_->sync();
    typingRow_->setVisible(conversation_.isTyping());
    // A step above 0 means the ticket flow is collecting details, so the hint asks for these
    // instead of a question.
    input_->setPlaceholderText(conversation_.ticketStep() > 0 ? tr("Enter details...")
                                                              : tr("Ask a question or describe an issue..."));
    const bool tickets = isTicketsView();
    inputBar_->setVisible(!tickets);
    subtitle_->setText(tickets ? tr("My Reported Incidents") : tr("Instant automated solutions & ticket escalation"));
    const AppColors& c = colors();
    if (tickets) {
        viewToggle_->setToolTip(tr("Back to Chat"));
        viewToggle_->setIcon(MaterialIcons::icon(u"chat", c.primary, 22));
    } else {
        // The count comes from the model, such as "View My Tickets (3)", so this has to run again
        // after setTickets().
        viewToggle_->setToolTip(QStringLiteral("View My Tickets (%1)").arg(ticketModel_->rowCount()));
        viewToggle_->setIcon(MaterialIcons::icon(u"receipt_long", c.primary, 22));
    }
    ticketPages_->setCurrentIndex(ticketModel_->rowCount() == 0 ? 0 : 1);
}

void VelmoraHelpBotModal::scrollToBottom() {
    // Put off until control returns to the event loop, so changes made in the same call are in
    // place before the end of the list is looked up.
    QTimer::singleShot(0, this, [this] {
        if (!chatList_->isVisible()) return;
        // Forces the layout now; otherwise the scroll bar's maximum could still be the one from
        // before the new rows, and the animation would stop short.
        chatList_->doItemsLayout();
        QScrollBar* bar = chatList_->verticalScrollBar();
        // Owned by the scroll bar and deleted when it stops, so it cannot outlive the bar and
        // finished animations do not pile up.
        auto* animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(300);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(bar->value());
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Where a chip is on screen, in the list viewport's coordinates: the row's rectangle plus the
// chip's place within it. An unknown chip number gives an empty rectangle.
QRect VelmoraHelpBotModal::quickReplyRect(int row, int chip) const {
    const QModelIndex index = chatModel_->index(row);
    const QRect rowRect = chatList_->visualRect(index);
    const auto* delegate = static_cast<HelpBotChatDelegate*>(chatList_->itemDelegate());
    const auto layout = delegate->layoutFor(index, rowRect.width());
    if (chip < 0 || chip >= layout.chips.size()) return {};
    return layout.chips[chip].translated(rowRect.topLeft()).toRect();
}

QCoro::Task<void> VelmoraHelpBotModal::fetchMyTickets() {
    // The widget can be destroyed while the request is under way. The guarded pointer turns null
    // then, and the coroutine ends without using any member.
    QPointer<VelmoraHelpBotModal> self(this);
    SupportTicketRepository tickets(services_.get<ApiClient>());
    const Outcome<std::vector<Json>> outcome = co_await attempt(tickets.userTickets());
    // A failed request leaves the tickets loaded earlier in place and shows no message.
    if (!self || !outcome.ok()) co_return;
    ticketModel_->setTickets(*outcome.value);
    refresh();
}

// Files the collected draft and reports the result in the chat. beginFiling() and the refresh come
// before the request, so the changed state is visible while it runs.
QCoro::Task<void> VelmoraHelpBotModal::submitTicket() {
    QPointer<VelmoraHelpBotModal> self(this);
    conversation_.beginFiling();
    refresh();
    scrollToBottom();
    // A copy taken before the wait, so later changes to the conversation do not alter what is
    // sent.
    const TicketDraft draft = conversation_.draft();
    const MultipartFields fields = {{QStringLiteral("subject"), draft.subject},
                                    {QStringLiteral("description"), draft.description},
                                    {QStringLiteral("contact_number"), draft.contactNumber},
                                    {QStringLiteral("issue_area"), draft.issueArea},
                                    {QStringLiteral("issue_type"), botRoleName(conversation_.role()).toUpper()}};
    SupportTicketRepository tickets(services_.get<ApiClient>());
    const Outcome<Json> outcome = co_await attempt(tickets.fileUserTicket(fields));
    if (!self) co_return;
    if (outcome.ok()) {
        conversation_.filed(HelpBotRules::ticketNumber(*outcome.value));
        // Loads the list again after filing, so the ticket list and its count come from the
        // server's current state.
        fireAndForget(fetchMyTickets(), [](std::exception_ptr) {});
    } else {
        conversation_.filingFailed(errorText(outcome.error), AppConfig::supportEmail());
    }
    refresh();
    scrollToBottom();
}

// Moves the keyboard focus through the chips of all messages as one sequence. With three chips in
// row 0 and two in row 2, a step of 1 from the last chip of row 0 goes to the first of row 2. A
// step of 0 selects the first chip of the newest row that has any.
void VelmoraHelpBotModal::moveChipFocus(int step) {
    auto* delegate = static_cast<HelpBotChatDelegate*>(chatList_->itemDelegate());
    QList<QPair<int, int>> chips;
    for (int row = 0; row < chatModel_->rowCount(); ++row) {
        const int n = static_cast<int>(
            chatModel_->index(row).data(HelpBotChatModel::QuickRepliesRole).toStringList().size());
        for (int i = 0; i < n; ++i) chips.append({row, i});
    }
    if (chips.isEmpty()) return;
    int at = static_cast<int>(chips.indexOf(QPair<int, int>(delegate->focusedRow(), delegate->focusedChip())));
    // Also taken when the remembered chip is not in the sequence, for instance before one has been
    // chosen.
    if (step == 0 || at < 0) {
        const int newest = chips.last().first;
        at = static_cast<int>(chips.indexOf(QPair<int, int>(newest, 0)));
    } else {
        // Stops at the first and last chip instead of wrapping round.
        at = std::clamp(at + step, 0, static_cast<int>(chips.size()) - 1);
    }
    delegate->setFocusedChip(chips[at].first, chips[at].second);
    // The chosen chip may be in a row that is scrolled out of view.
    chatList_->scrollTo(chatModel_->index(chips[at].first));
}

bool VelmoraHelpBotModal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chatList_ && event->type() == QEvent::FocusIn) {
        // Entering the list starts at the newest replies. The event still goes on to the base
        // class and then to the list.
        moveChipFocus(0);
    } else if (watched == chatList_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* delegate = static_cast<HelpBotChatDelegate*>(chatList_->itemDelegate());
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            moveChipFocus(-1);
            // Returning true keeps the arrow key from the list, which would otherwise handle it as
            // well.
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            moveChipFocus(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: {
            const QStringList chips =
                chatModel_->index(delegate->focusedRow()).data(HelpBotChatModel::QuickRepliesRole).toStringList();
            if (delegate->focusedChip() >= 0 && delegate->focusedChip() < chips.size()) {
                const QString text = chips[delegate->focusedChip()];
                // Delayed for the same reason as a mouse press: onChip() can add rows or switch
                // the page, and the key event should be finished by then.
                QTimer::singleShot(0, this, [this, text] { onChip(text); });
            }
            // The key is used up even when no chip is chosen, so it does not reach the list.
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VelmoraHelpBotModal::keyPressEvent(QKeyEvent* event) {
    // Embedded, there is no sheet to close, so Escape takes the normal way and can reach the
    // surrounding page.
    if (event->key() == Qt::Key_Escape && !embedded_) {
        BottomSheet::close(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void VelmoraHelpBotModal::paintEvent(QPaintEvent*) {
    // In a sheet the sheet draws the rounded surface; embedded, the page is square.
    if (!embedded_) return;
    QPainter p(this);
    p.fillRect(rect(), colors().surface);
}
