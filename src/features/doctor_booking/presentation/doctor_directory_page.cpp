/*
 * Shows a searchable directory of doctors as a grid of painted cards and opens a doctor's own page
 * from a card. A load fetches the list and its search texts; the filter step then turns the query,
 * the search field and the stream into row numbers, which the model resolves against the page's
 * own list. The same step decides whether the ring, the failure, the cards or the empty notice is
 * on show. The page's width sets the card size, which sets the view's height, so everything
 * scrolls as one. Painting a card requests its portrait, and the portrait's arrival repaints the
 * cards. A free function at the end wraps the page in a screen with a back button.
 */
#include "features/doctor_booking/presentation/doctor_directory_page.h"

#include "core/api/api_errors.h"
#include "core/api/reply_checks.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/images/remote_image_loader.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/utils/money.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/doctor_booking/data/doctor_booking_repository.h"
#include "features/doctor_booking/data/doctor_booking_rules.h"
#include "features/doctor_booking/data/doctor_directory_rules.h"
#include "features/doctor_booking/presentation/doctor_detail_screen.h"
#include "features/online_doctors/data/doctor_names.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <array>
#include <cmath>

namespace {

// The gap between neighbouring cards. Half of it lies on each side of a card inside its grid cell,
// so the grid size, the size hint and the card rectangle must all use this one value.
constexpr int kSpacing = 14;
// Card width divided by card height: a card 270 wide is 200 high.
constexpr double kAspect = 1.35;
// The left and right margin of the page's content. The width left for the cards is worked out from
// it too, so the layout and that sum have to agree.
constexpr int kPageMargin = 20;

// Clicks on a card: the painted button opens the doctor without a reload on return, the rest of
// the card with one.
class CardClickFilter : public QObject {
public:
    // The filter is a child of the view and goes with it. The callback gets the row and whether to
    // reload the list when the doctor's page closes.
    CardClickFilter(QListView* view, std::function<void(int, bool)> open) : QObject(view), view_(view), open_(std::move(open)) {}
    // Positions are read in the viewport's coordinates, so the filter belongs on the view's
    // viewport and not on the view itself.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const QModelIndex index = view_->indexAt(mouse->position().toPoint());
        // A click that hits no item is left to the view.
        if (!index.isValid()) return false;
        // The hit area comes from the same two functions that place the painted card and button,
        // so moving the button there moves its click area with it.
        const QRect card = DoctorCardDelegate::cardRect(view_->visualRect(index));
        const bool onButton = DoctorCardDelegate::buttonRect(card).contains(mouse->position().toPoint());
        open_(index.row(), !onButton);
        // Taking the release keeps it from the view, which under a style that activates on a
        // single click would emit activated and open the doctor a second time.
        return true;
    }

private:
    QListView* view_;
    std::function<void(int, bool)> open_;
};

// Calls back when the watched widget changes size (the card view, whose width sets the grid).
class ResizeWatch : public QObject {
public:
    // Installs itself and becomes a child of the watched widget, so the creator needs to keep no
    // pointer to it.
    ResizeWatch(QWidget* watched, std::function<void()> onResize) : QObject(watched), onResize_(std::move(onResize)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) onResize_();
        // The event goes on to the widget, which still has its own resizing to do. The widget
        // already reports its new width when the callback runs.
        return false;
    }

private:
    std::function<void()> onResize_;
};

// Hands the wheel over the cards to the page's scroll. The view never scrolls itself, and the
// toolkit stops a wheel that it hands on from one scroll area to the next, so the page is given
// it here.
class WheelToPage : public QObject {
public:
    WheelToPage(QWidget* watched, QScrollArea* page) : QObject(watched), page_(page) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* target = page_->viewport();
        // The position is local to the receiver, so it is mapped again from the global one. The
        // deltas, phase and source are carried over unchanged, which keeps touchpad scrolling
        // smooth.
        QWheelEvent copy(target->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                         wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                         wheel->source());
        QApplication::sendEvent(target, &copy);
        wheel->accept();
        // The original stops here; otherwise the view would handle the same turn of the wheel as
        // well.
        return true;
    }

private:
    QScrollArea* page_;
};

// Cuts text to a pixel width with an ellipsis at its end; text that fits comes back unchanged.
QString shortText(const QFontMetrics& metrics, const QString& text, int width) {
    return metrics.elidedText(text, Qt::ElideRight, width);
}

}  // namespace

// ---- model ----

void DoctorCardModel::setDoctors(const std::vector<Json>* doctors, std::vector<int> rows) {
    // The reset brackets both assignments, so the view drops its old indexes and the current card
    // before it reads the new rows. The list is kept by pointer and must outlive its use here; the
    // rows are positions in that list.
    beginResetModel();
    doctors_ = doctors;
    rows_ = std::move(rows);
    endResetModel();
}

// A flat list: items have no children, so a valid parent has no rows.
int DoctorCardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// Goes from the shown row to the position in the full list. With rows {4, 9}, row 1 is doctor 9.
// The row is not checked here, so callers must pass one below the row count.
const Json& DoctorCardModel::doctorAt(int row) const { return (*doctors_)[size_t(rows_[size_t(row)])]; }

QVariant DoctorCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const Json& doctor = doctorAt(index.row());
    // The same cleaned name that is painted, for whatever reads the item as plain text.
    if (role == Qt::DisplayRole) return DoctorNames::cleanDocName(DoctorDirectoryRules::field(doctor, "name"));
    if (role == Qt::AccessibleTextRole) {
        // Who, what and for how much, as the card reads.
        QStringList parts{DoctorNames::cleanDocName(DoctorDirectoryRules::field(doctor, "name"))};
        for (const char* key : {"qualification", "specializations"}) {
            const QString text = DoctorDirectoryRules::field(doctor, key);
            // Missing parts are left out, so a screen reader does not meet empty gaps between
            // commas.
            if (!text.isEmpty()) parts << text;
        }
        // Money::text gets the fee multiplied by 100, whereas the painted badge prints the fee as
        // it is: a fee of 500 is passed here as 50000.
        parts << Money::text(DoctorBookingRules::feeOf(doctor) * 100) + QStringLiteral(" per session");
        return parts.join(QStringLiteral(", "));
    }
    // The button is painted and not a widget, so assistive tools learn of the action from this
    // description.
    if (role == Qt::AccessibleDescriptionRole) return QStringLiteral("Actions: View profile & slots");
    return {};
}

// ---- delegate ----

DoctorCardDelegate::DoctorCardDelegate(PhotoLookup photos, QObject* parent)
    : QStyledItemDelegate(parent), photos_(std::move(photos)) {}

// The size of a whole grid cell, which is the card plus one gap in each direction. The card size
// is set by the page whenever its width changes.
QSize DoctorCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return cardSize_ + QSize(kSpacing, kSpacing);
}

// Undoes the gap added by the size hint: a cell 314 wide is inset by 7 on each side and leaves a
// card of 300.
QRect DoctorCardDelegate::cardRect(const QRect& cell) {
    return cell.adjusted(kSpacing / 2, kSpacing / 2, -kSpacing / 2, -kSpacing / 2);
}

// Works from the card's rectangle alone, so it serves a card at the origin of a pixmap as well as
// one at its place in the view. The button is 38 high and 14 in from the sides and the bottom
// edge.
QRect DoctorCardDelegate::buttonRect(const QRect& card) {
    return QRect(card.left() + 14, card.bottom() - 14 - 38, card.width() - 28, 38);
}

// Paints back to front: cached frame and button, portrait, text from the top down, then badges and
// conditions measured up from the button. The cast requires the view to use DoctorCardModel
// directly, with no proxy model between them.
void DoctorCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const DoctorCardModel*>(index.model());
    const Json& doctor = model->doctorAt(index.row());
    const AppThemeData& theme = AppTheme::current();
    const QRect card = cardRect(option.rect);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool focused = option.state & QStyle::State_HasFocus;
    // The card's frame and its button are the same on every card of a size: drawn once, then
    // copied, since filling their rounded outlines is most of a frame's time.
    p->drawPixmap(card.topLeft(), chrome(card.size(), focused, option.font, p->device()->devicePixelRatioF()));

    // Portrait.
    const QRect photo(card.left() + 14, card.top() + 14, 64, 64);
    const QString address = DoctorDirectoryRules::field(doctor, "photo_url");
    // The prefix matches https as well. An address of another form gets the drawn figure without a
    // lookup. The lookup returns null while a portrait is not there yet, and the page repaints
    // once it is.
    const QImage* image = address.startsWith(QLatin1String("http")) ? photos_(address) : nullptr;
    QPainterPath circle;
    circle.addEllipse(QRectF(photo));
    if (image && !image->isNull()) {
        p->save();
        p->setClipPath(circle);
        // Scaled until it covers the square and then cropped about its middle, so faces are not
        // stretched. A picture of 128 by 96 becomes 85 by 64, and the crop starts 10 pixels in.
        const QImage scaled = image->scaled(photo.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p->drawImage(photo, scaled, QRect((scaled.width() - 64) / 2, (scaled.height() - 64) / 2, 64, 64));
        p->restore();
    } else {
        // Without a portrait, a tinted circle with a simple head and shoulders takes the same
        // space, so the text beside it does not move when the picture arrives.
        QColor tint = theme.colors.primaryContainer;
        p->fillPath(circle, tint);
        p->setPen(QPen(theme.colors.primary, 2.5));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(QPointF(photo.center()) + QPointF(0, -8), 9, 9);
        // Arc angles are given in sixteenths of a degree, so this draws the upper half of the
        // ellipse as shoulders.
        p->drawArc(QRectF(photo.center().x() - 17, photo.center().y() + 4, 34, 30), 0, 180 * 16);
    }

    // Name, degree, specialisations.
    const int textLeft = photo.right() + 14;
    // The room to the right of the portrait, less the card's inner margin. Each text line is cut
    // to this width and does not wrap.
    const int textWidth = card.right() - 14 - textLeft;
    QFont base = option.font;
    QFont bold = base;
    bold.setBold(true);
    bold.setPixelSize(16);
    QFont small = base;
    small.setPixelSize(12);
    QFont regular = base;
    regular.setPixelSize(14);
    // The top of the next text line. Each line that is drawn moves it down by its own height and a
    // small gap.
    int y = card.top() + 18;
    p->setFont(bold);
    p->setPen(theme.colors.onSurface);
    QFontMetrics bm(bold);
    p->drawText(QRect(textLeft, y, textWidth, bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                shortText(bm, DoctorNames::cleanDocName(DoctorDirectoryRules::field(doctor, "name")), textWidth));
    y += bm.height() + 2;
    const QString qualification = DoctorDirectoryRules::field(doctor, "qualification");
    QFontMetrics rm(regular);
    // A doctor without a degree leaves no blank line; the specialisations move up into its place.
    if (!qualification.isEmpty()) {
        p->setFont(regular);
        p->setPen(theme.colors.primary);
        p->drawText(QRect(textLeft, y, textWidth, rm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    shortText(rm, qualification, textWidth));
        y += rm.height() + 2;
    }
    QFontMetrics sm(small);
    p->setFont(small);
    p->setPen(theme.colors.onSurfaceVariant);
    p->drawText(QRect(textLeft, y, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                shortText(sm, DoctorDirectoryRules::field(doctor, "specializations"), textWidth));

    // Badges, wrapping onto further lines.
    QString stream = json::has(doctor, "stream") ? DoctorDirectoryRules::field(doctor, "stream")
                     : json::has(doctor, "medical_system") ? DoctorDirectoryRules::field(doctor, "medical_system")
                                                            : QStringLiteral("Doctor");
    const QString years = json::has(doctor, "experience_years") ? DoctorDirectoryRules::field(doctor, "experience_years")
                                                                : QStringLiteral("0");
    // The order must match the symbols below, since both lists are read with the same index.
    const QStringList badges{stream.toUpper(), years + QStringLiteral(" yrs"),
                             QStringLiteral("₹%1").arg(DoctorBookingRules::feeOf(doctor))};
    // Each badge's symbol, drawn before its text.
    const std::array<QStringView, 3> badgeIcons{u"medical_services", u"work", u"currency_rupee"};
    constexpr int kBadgeIcon = 14;
    const QString conditions = DoctorDirectoryRules::field(doctor, "conditions").trimmed();
    const QRect button = buttonRect(card);
    // Room for two lines of small text, or none at all. With no conditions the badges sit directly
    // above the button.
    const int conditionsHeight = conditions.isEmpty() ? 0 : sm.height() * 2 + 4;
    int bx = card.left() + 14;
    // The top of a single row of badges, 24 high, ending just above the conditions. Further rows
    // are first laid out downwards from here and moved up together afterwards.
    int by = button.top() - 10 - conditionsHeight - 24;
    std::vector<QRect> placed;
    for (int i = 0; i < badges.size(); ++i) {
        // The text, 8 pixels of padding on each side, and 18 for the symbol with its gap.
        const int w = sm.horizontalAdvance(badges[i]) + 16 + (badgeIcons[size_t(i)].isEmpty() ? 0 : kBadgeIcon + 4);
        // A badge that would cross the right margin starts a new row. The second test keeps a
        // badge that is already first in its row where it is, so one wider than the card does not
        // leave an empty row above it.
        if (bx + w > card.right() - 14 && bx > card.left() + 14) {
            bx = card.left() + 14;
            by += 28;
        }
        placed.emplace_back(bx, by, w, 24);
        bx += w + 6;
    }
    // How far the last row reaches below its limit. One row ends a pixel above the limit and moves
    // by 0; a second row, 28 lower, ends 27 past it, so both rows move up by 27 and the lowest one
    // rests on the limit.
    const int shift = placed.empty() ? 0 : std::max(0, placed.back().bottom() - (button.top() - 10 - conditionsHeight));
    QColor pill = theme.colors.primaryContainer;
    pill.setAlphaF(0.5);
    for (size_t i = 0; i < placed.size(); ++i) {
        const QRect r = placed[i].translated(0, -shift);
        p->setPen(Qt::NoPen);
        p->setBrush(pill);
        p->drawRoundedRect(r, 12, 12);
        QRect text = r;
        // The text is centred in what remains to the right of the symbol, not in the whole pill.
        if (!badgeIcons[i].isEmpty()) {
            MaterialIcons::paint(*p, QRectF(r.left() + 8, r.center().y() - kBadgeIcon / 2.0 + 0.5, kBadgeIcon, kBadgeIcon),
                                 badgeIcons[i], theme.colors.primary);
            text.setLeft(r.left() + 8 + kBadgeIcon + 4);
            text.setRight(r.right() - 8);
        }
        p->setPen(theme.colors.onSurface);
        p->drawText(text, Qt::AlignCenter, badges[int(i)]);
    }
    if (!conditions.isEmpty()) {
        p->setPen(theme.colors.onSurfaceVariant);
        const QRect area(card.left() + 14, button.top() - 6 - conditionsHeight, card.width() - 28, conditionsHeight);
        QString line = QStringLiteral("Conditions: ") + conditions;
        // Two lines at most: the second is cut with an ellipsis.
        const QString first = sm.elidedText(line, Qt::ElideNone, area.width());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The full text is measured with wrapping first. If it needs more than two lines it is cut
        // to about two line widths, less four average characters for the space lost where a word
        // moves to the next line.
        const QString shown = sm.boundingRect(area, Qt::TextWordWrap, line).height() > conditionsHeight
                                  ? sm.elidedText(line, Qt::ElideRight, area.width() * 2 - sm.averageCharWidth() * 4)
                                  : line;
        Q_UNUSED(first)
        p->drawText(QRectF(area), shown, wrap);
    }

    p->restore();
}

// Returns the frame and button for a size, focus state and pixel ratio, drawing them on the first
// request. The reference points into the cache and holds until a later call adds or drops an
// entry, so use it at once and do not store it.
const QPixmap& DoctorCardDelegate::chrome(QSize size, bool focused, const QFont& font, qreal dpr) const {
    const ChromeKey key{size, focused, dpr};
    for (const auto& [k, pixmap] : chrome_)
        if (k == key) return pixmap;
    // A resize asks for one new size at a time; the old ones are not needed again.
    if (chrome_.size() >= 4) chrome_.erase(chrome_.begin());
    const AppThemeData& theme = AppTheme::current();
    // The pixmap has real device pixels while the painter works in logical ones: a card 300 wide
    // at a ratio of 1.5 is stored 450 wide, which keeps its edges sharp when copied.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card(QPoint(), size);
    p.setPen(QPen(focused ? theme.colors.primary : theme.colors.outlineVariant, focused ? 2 : 1));
    p.setBrush(Qt::white);
    // The half-pixel inset puts the middle of a one-pixel line on the middle of a pixel, so the
    // outline is crisp and stays inside the pixmap.
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    const QRect button = buttonRect(card);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.primary);
    p.drawRoundedRect(button, 10, 10);
    p.setPen(Qt::white);
    QFont buttonFont = font;
    buttonFont.setPixelSize(14);
    buttonFont.setBold(true);
    p.setFont(buttonFont);
    p.drawText(button, Qt::AlignCenter, QStringLiteral("View profile & slots"));
    // The painter has to let go of the pixmap before it is moved into the cache.
    p.end();
    chrome_.emplace_back(key, std::move(pixmap));
    return chrome_.back().second;
}

// ---- page ----

DoctorDirectoryPage::DoctorDirectoryPage(ServiceRegistry& services, const QString& initialQuery, const QString& stream,
                                         const QString& searchBy, QWidget* parent)
    : QWidget(parent), services_(services), stream_(stream), searchBy_(searchBy) {
    setObjectName(QStringLiteral("doctorDirectory"));
    // Gives the chosen stream chip a filled look. The rule is set on the page, so it applies to
    // every checkable outlined button inside it.
    setStyleSheet(QStringLiteral("QPushButton[variant=\"outlined\"]:checked { background: %1; color: white; border-color: %1; }")
                      .arg(AppTheme::current().colors.primary.name()));
    // The widgets must exist before the load starts, because the load shows the progress ring
    // before it first waits.
    build(initialQuery);
    // Asked for as soon as the page exists (the portal makes it when it opens), so the list is
    // usually there by the time the patient turns to it.
    started_ = true;
    fireAndForget(load());
}

void DoctorDirectoryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    fireAndForget(load());
}

// The limits themselves belong to the smaller count: 1080 gives two columns and 1081 three, 720
// gives one and 721 two.
int DoctorDirectoryPage::columnsForWidth(int width) { return width > 1080 ? 3 : width > 720 ? 2 : 1; }

void DoctorDirectoryPage::build(const QString& initialQuery) {
    const AppThemeData& theme = AppTheme::current();
    // One vertical scroll for the whole page: the search panel, the heading and the cards move
    // together, as the page of a browser would.
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageScroll_ = new QScrollArea(this);
    pageScroll_->setObjectName(QStringLiteral("doctorDirectoryScroll"));
    // The content follows the width of the viewport, so the page scrolls in one direction.
    pageScroll_->setWidgetResizable(true);
    pageScroll_->setFrameShape(QFrame::NoFrame);
    pageScroll_->setFocusPolicy(Qt::NoFocus);
    pageScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageScroll_->viewport()->setAutoFillBackground(false);
    pageLayout->addWidget(pageScroll_);
    auto* content = new QWidget(pageScroll_);
    content->setObjectName(QStringLiteral("doctorDirectoryContent"));
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(kPageMargin, 16, kPageMargin, 16);
    outer->setSpacing(10);

    auto* panel = new QFrame(content);
    panel->setProperty("card", true);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 14, 16, 14);
    searchGrid_ = new QGridLayout;
    searchGrid_->setHorizontalSpacing(8);
    searchGrid_->setVerticalSpacing(8);
    search_ = new QLineEdit(panel);
    search_->setObjectName(QStringLiteral("doctorSearch"));
    search_->setPlaceholderText(QStringLiteral("Search doctors by name, degree, specialty or symptom"));
    search_->setAccessibleName(QStringLiteral("Search doctors"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(40);
    searchByBox_ = new QComboBox(panel);
    searchByBox_->setObjectName(QStringLiteral("searchBy"));
    searchByBox_->addItems(DoctorDirectoryRules::searchByChoices());
    searchByBox_->setAccessibleName(QStringLiteral("Search by"));
    searchByBox_->setMinimumWidth(165);
    const int choice = DoctorDirectoryRules::searchByChoices().indexOf(searchBy_);
    // A choice that is not in the list shows the first entry.
    searchByBox_->setCurrentIndex(choice < 0 ? 0 : choice);
    refresh_ = new QToolButton(panel);
    refresh_->setObjectName(QStringLiteral("refreshDoctors"));
    refresh_->setIcon(MaterialIcons::icon(u"refresh", AppTheme::current().colors.primary, 20));
    refresh_->setToolTip(QStringLiteral("Refresh doctors"));
    refresh_->setAccessibleName(QStringLiteral("Refresh doctors"));
    refresh_->setMinimumSize(40, 40);
    // Starts with the wide arrangement; the resize handler changes it once the real width is
    // known.
    placeSearchRow(false);
    panelLayout->addLayout(searchGrid_);

    // The stream chips stay one row, scrolled sideways where the page is too narrow for them.
    auto* chipScroll = new QScrollArea(panel);
    chipScroll->setObjectName(QStringLiteral("streamChips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setFocusPolicy(Qt::NoFocus);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps its own width (each chip its whole label) and scrolls instead of squeezing.
    chipScroll->setWidgetResizable(false);
    auto* chipHolder = new QWidget(chipScroll);
    chipHolder_ = chipHolder;
    chipScroll->viewport()->setAutoFillBackground(false);
    auto* chipRow = new QHBoxLayout(chipHolder);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    chips_ = new QButtonGroup(this);
    chips_->setExclusive(true);
    int id = 0;
    for (const auto& choice2 : DoctorDirectoryRules::streamChoices()) {
        auto* chip = new QPushButton(choice2.label, chipHolder);
        chip->setObjectName(QStringLiteral("stream_") + choice2.key);
        chip->setCheckable(true);
        chip->setChecked(choice2.key == stream_);
        chip->setProperty("variant", "outlined");
        // The id is the chip's position in the list of streams. The click handler uses it to find
        // the stream's key, so ids and list must keep the same order.
        chips_->addButton(chip, id++);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    chipScroll->setWidget(chipHolder);
    // After setWidget, which turns the fill on: a filled row would paint the page's colour across
    // the panel, and a chip cut at the row's edge would seem to run on past the panel.
    chipHolder->setAutoFillBackground(false);
    // Room for the scroll bar is reserved from the start, so the chips are neither covered nor
    // moved when it appears.
    chipScroll->setFixedHeight(chipHolder->sizeHint().height() + chipScroll->horizontalScrollBar()->sizeHint().height());
    panelLayout->addWidget(chipScroll);
    auto* countRow = new QHBoxLayout();
    countRow->setSpacing(6);
    countRow->addWidget(MaterialIcons::label(u"verified", theme.colors.primary, 18, panel));
    count_ = new QLabel(panel);
    count_->setObjectName(QStringLiteral("doctorCount"));
    countRow->addWidget(count_, 1);
    panelLayout->addLayout(countRow);
    // Inside the scroll the page is only ever as tall as its parts' minimums; the panel and the
    // heading keep their natural heights and the cards take the rest.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(panel);

    auto* heading = new QLabel(QStringLiteral("Verified Doctors & Specialists"), content);
    AppTheme::applyTextStyle(heading, theme.text.titleMedium);
    heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(heading);

    body_ = new QStackedWidget(content);
    view_ = new QListView(body_);
    view_->setObjectName(QStringLiteral("doctorCards"));
    view_->setViewMode(QListView::IconMode);
    view_->setFlow(QListView::LeftToRight);
    view_->setWrapping(true);
    view_->setResizeMode(QListView::Adjust);
    view_->setMovement(QListView::Static);
    // Lets the view measure one card for all of them. This holds because the delegate gives each
    // item the same size.
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setFrameShape(QFrame::NoFrame);
    // The view is as tall as its cards and never scrolls itself: the wheel over it passes on to
    // the page. It stays a view, so only the cards in sight are painted.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setAccessibleName(QStringLiteral("Doctors"));
    view_->viewport()->setAutoFillBackground(false);
    model_ = new DoctorCardModel(view_);
    delegate_ = new DoctorCardDelegate(
        [this](const QString& address) -> const QImage* {
            // Called while a card is painted, so it must not wait: a miss starts a download and
            // returns null for now. The pointer refers to an entry of the photo store and is meant
            // for immediate use, as a later insertion may move it.
            auto it = photos_.constFind(address);
            if (it != photos_.constEnd()) return &it.value();
            fetchPhoto(address);
            return nullptr;
        },
        view_);
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    view_->viewport()->installEventFilter(new CardClickFilter(view_, [this](int r, bool reload) { openDoctor(r, reload); }));
    new WheelToPage(view_->viewport(), pageScroll_);
    // Opening a card from the keyboard arrives here and reloads on return, as a click outside the
    // button does.
    connect(view_, &QListView::activated, this, [this](const QModelIndex& index) { openDoctor(index.row(), true); });
    // The arrow keys move through the cards; the page follows the current one.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!current.isValid()) return;
        const QRect card = view_->visualRect(current);
        // The view does not scroll, so the card's place has to be given in the coordinates of the
        // page's content, which does.
        const QPoint centre = view_->viewport()->mapTo(pageScroll_->widget(), card.center());
        // Margins of half a card around its centre bring the whole card into sight, and the extra
        // gap keeps it off the edge.
        pageScroll_->ensureVisible(centre.x(), centre.y(), card.width() / 2, card.height() / 2 + kSpacing);
    });
    body_->addWidget(view_);
    // The cards are measured against the scroll area, so its own size changes have to rebuild the
    // grid too.
    new ResizeWatch(pageScroll_, [this] { updateGrid(); });

    empty_ = new QFrame(body_);
    empty_->setObjectName(QStringLiteral("doctorsEmpty"));
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* emptyTitle = new QLabel(QStringLiteral("No Doctors Found"), empty_);
    AppTheme::applyTextStyle(emptyTitle, theme.text.titleMedium);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyLine_ = new QLabel(empty_);
    emptyLine_->setObjectName(QStringLiteral("doctorsEmptyLine"));
    emptyLine_->setTextFormat(Qt::PlainText);
    emptyLine_->setWordWrap(true);
    emptyLine_->setAlignment(Qt::AlignCenter);
    showAll_ = new QPushButton(QStringLiteral("Show All Doctors"), empty_);
    showAll_->setObjectName(QStringLiteral("showAllDoctors"));
    showAll_->setProperty("variant", "filled");
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(emptyLine_);
    emptyLayout->addWidget(showAll_, 0, Qt::AlignHCenter);
    body_->addWidget(empty_);

    progress_ = new QWidget(body_);
    auto* progressLayout = new QVBoxLayout(progress_);
    progressLayout->setAlignment(Qt::AlignCenter);
    auto* ring = new ProgressRing(40, progress_);
    ring->setObjectName(QStringLiteral("doctorsProgress"));
    progressLayout->addWidget(ring, 0, Qt::AlignCenter);
    body_->addWidget(progress_);

    const FailurePage failed = failurePage(body_, QStringLiteral("doctorsFailure"),
                                           {QStringLiteral("Doctors could not be loaded."), {}, {}, {}});
    failure_ = failed.page;
    failureText_ = failed.text;
    // Trying again runs the same load as the refresh button.
    connect(failed.retry, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    body_->addWidget(failure_);
    outer->addWidget(body_, 1);
    pageScroll_->setWidget(content);

    query_ = initialQuery.trimmed();
    // The text is set before the handlers are connected, so filling the field does not filter yet;
    // the call at the end of this method does that once.
    search_->setText(query_);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text;
        refilter();
    });
    connect(searchByBox_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // An empty choice is treated as no restriction on the field searched.
        searchBy_ = text.isEmpty() ? QStringLiteral("All") : text;
        refilter();
    });
    connect(chips_, &QButtonGroup::idClicked, this, [this](int chip) {
        stream_ = DoctorDirectoryRules::streamChoices()[size_t(chip)].key;
        refilter();
    });
    connect(refresh_, &QToolButton::clicked, this, [this] { fireAndForget(load()); });
    connect(showAll_, &QPushButton::clicked, this, &DoctorDirectoryPage::showAll);

    FormKeys::focusOnShow(this, search_);
    // Follows the reading order of the page. It names chips 0 to 3, so the list of streams must
    // have at least four entries.
    FormKeys::tabOrder({search_, searchByBox_, refresh_, chips_->button(0), chips_->button(1), chips_->button(2),
                        chips_->button(3), view_, showAll_});
    refilter();
}

// Returns each filter to its widest setting. It relies on the first chip being the stream with the
// key "all" and the first search choice being "All".
void DoctorDirectoryPage::showAll() {
    stream_ = QStringLiteral("all");
    searchBy_ = QStringLiteral("All");
    // Checking a chip from code does not emit idClicked, which is why the stream is set by hand
    // above.
    chips_->button(0)->setChecked(true);
    {
        // Blocked so that changing the drop-down does not filter with the old query still in
        // place.
        const QSignalBlocker block(searchByBox_);
        searchByBox_->setCurrentIndex(0);
    }
    search_->clear();   // refilters
    query_.clear();
    // Clearing a field that is already empty emits no change, so this call covers the case where
    // only the stream or the search choice was different.
    refilter();
    search_->setFocus();
}

// The one place that turns the page's state into what is shown. Call it after changing the query,
// the search choice, the stream, the doctors or the loading state. The order of the tests matters:
// loading comes before failure, and failure before the empty notice.
void DoctorDirectoryPage::refilter() {
    // The rows are positions in the search texts, which the model then uses on the doctors. The
    // two lists must therefore have the same length and order.
    std::vector<int> rows = DoctorDirectoryRules::filtered(searchTexts_, stream_, searchBy_, query_);
    const int count = int(rows.size());
    model_->setDoctors(&doctors_, std::move(rows));
    count_->setText(DoctorDirectoryRules::countText(count));
    // During a reload the ring replaces the cards, even when earlier doctors are still held.
    if (loading_) {
        showBody(progress_);
        return;
    }
    // A failure is never shown as an empty directory.
    if (!loadError_.isEmpty() && doctors_.empty()) {
        failureText_->setText(loadError_);
        showBody(failure_);
        return;
    }
    if (count > 0) {
        showBody(view_);
        return;
    }
    emptyLine_->setText(query_.isEmpty()
                            ? QStringLiteral("Our panel of Allopathy, Ayurveda, and Homeopathy specialists will be available shortly.")
                            : QStringLiteral("No verified doctors matching \"%1\" under the selected criteria.").arg(query_));
    // With no filter set, showing all would change nothing, so the button is hidden.
    showAll_->setVisible(!query_.isEmpty() || stream_ != QLatin1String("all") || searchBy_ != QLatin1String("All"));
    showBody(empty_);
}

void DoctorDirectoryPage::showBody(QWidget* page) {
    body_->setCurrentWidget(page);
    // Must follow the switch, since the height depends on which page is current. It also runs when
    // the cards stay on show, because their number may have changed.
    fitViewToCards();
}

// Fetches the list and shows the outcome. Calls may overlap, for instance when refresh is pressed
// twice; each takes a number, and the reply of an older one is dropped.
QCoro::Task<void> DoctorDirectoryPage::load() {
    QPointer<DoctorDirectoryPage> self(this);
    const quint64 seq = ++loadSeq_;
    loading_ = true;
    refilter();
    Outcome<QByteArray> bytes = co_await attempt(DoctorBookingRepository(services_).doctorsBytes());
    // The page may be gone after the wait. If call 1 returns once call 2 has started, it leaves
    // without touching the loading flag, so the ring stays until call 2 is done.
    if (!self || seq != loadSeq_) co_return;
    try {
        // A failed request is thrown again here so that it shares the handler below with a reply
        // of the wrong shape.
        if (bytes.error) std::rethrow_exception(bytes.error);
        // The check throws before the assignment, so a bad reply leaves the earlier doctors as
        // they were.
        doctors_ = ReplyChecks::requireListOfMaps(*bytes.value, "the doctor list");
        // Rebuilt together with the doctors, before any filtering, because the filter's positions
        // refer to both lists.
        searchTexts_ = DoctorDirectoryRules::searchTexts(doctors_);
        loadError_.clear();
    } catch (const std::exception& error) {
        // A failed reload keeps the doctors on show; a first load shows its failure in place.
        loadError_ = errorText(error);
        if (!doctors_.empty()) MessageBar::showError(this, QStringLiteral("Could not load doctors: ") + loadError_);
    }
    loading_ = false;
    // Reached after success and failure alike. It also gives the model new rows, since the old
    // ones point into the list that was replaced.
    refilter();
}

// Arranges the search field, drop-down and refresh button in one row or two. Resizing calls it
// often, so it returns early unless the arrangement really changes; the placed flag lets the first
// call through.
void DoctorDirectoryPage::placeSearchRow(bool narrow) {
    if (searchGridPlaced_ && narrow == narrow_) return;
    searchGridPlaced_ = true;
    narrow_ = narrow;
    for (QWidget* w : {static_cast<QWidget*>(search_), static_cast<QWidget*>(searchByBox_), static_cast<QWidget*>(refresh_)})
        searchGrid_->removeWidget(w);
    if (narrow) {
        // The field on its own line; the drop-down fills the next beside the refresh button.
        searchGrid_->addWidget(search_, 0, 0, 1, 2);
        searchGrid_->addWidget(searchByBox_, 1, 0);
        searchGrid_->addWidget(refresh_, 1, 1);
        searchGrid_->setColumnStretch(0, 1);
        searchGrid_->setColumnStretch(2, 0);
        // The drop-down may shrink here so that the second row fits a narrow page; the wide
        // arrangement gives it back its minimum of 165.
        searchByBox_->setMinimumWidth(0);
    } else {
        searchGrid_->addWidget(search_, 0, 0);
        searchGrid_->addWidget(searchByBox_, 0, 1);
        searchGrid_->addWidget(refresh_, 0, 2);
        searchGrid_->setColumnStretch(0, 1);
        searchByBox_->setMinimumWidth(165);
    }
}

void DoctorDirectoryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSearchRow(width() < kNarrowBelow);
    // The chip row does not follow its scroll area's size, so it has to be told to take the width
    // its labels need.
    chipHolder_->adjustSize();
    updateGrid();
    search_->setPlaceholderText(width() >= kNarrowBelow ? QStringLiteral("Search doctors by name, degree, specialty or symptom")
                                               : QStringLiteral("Search by doctor, degree, symptom..."));
}

int DoctorDirectoryPage::cardsWidth() const {
    // The widest the view can be: the page less its margins, with or without the page's scroll
    // bar. Measured from the page, not the view, so the bar coming and going never changes the
    // cards and, through their height, the bar again.
    return std::max(1, pageScroll_->width() - 2 * kPageMargin);
}

// Turns the page's width into card and grid sizes. For a page 1200 wide and a scroll bar of 14,
// 1160 less 30 leaves 1130; three columns give cells of 376, cards of 362 by 268 and a grid of 376
// by 282.
void DoctorDirectoryPage::updateGrid() {
    columns_ = columnsForWidth(width());
    // Leaves out the scroll bar's width and a little slack, so that rounding does not push the
    // last card of a row onto the next line.
    const int available = cardsWidth() - view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 16;
    // Cells stay at least 240 wide, below which the text beside the portrait would have little
    // room.
    const int cell = std::max(240, available / columns_);
    const int cardWidth = cell - kSpacing;
    const QSize card(cardWidth, int(std::lround(cardWidth / kAspect)));
    delegate_->setCardSize(card);
    // The grid cell is the same size as the delegate's hint; a different value would shift the
    // cards against their cells.
    view_->setGridSize(card + QSize(kSpacing, kSpacing));
    fitViewToCards();
}

void DoctorDirectoryPage::fitViewToCards() {
    // Only the page that shows sets the stack's height: the failure or the ring stand in the
    // middle of the space left, the cards take all the height they need.
    if (body_->currentWidget() != view_) {
        // A fixed height sets both the minimum and the maximum, so both must be released or the
        // hidden view would still hold the stack to its old height.
        view_->setMinimumHeight(0);
        view_->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const QSize grid = view_->gridSize();
    // No grid size is set until the first resize, and the filtering done while building the page
    // comes before that.
    if (grid.isEmpty()) return;
    const int perRow = std::max(1, cardsWidth() / grid.width());
    // Division rounded up: 10 doctors at 3 per row give (10 + 2) / 3, which is 4 rows.
    const int rows = (model_->rowCount() + perRow - 1) / perRow;
    // With cells 282 high and no frame, 4 rows come to 1128, plus 7 of slack.
    view_->setFixedHeight(rows * grid.height() + 2 * view_->frameWidth() + kSpacing / 2);
}

void DoctorDirectoryPage::openDoctor(int row, bool reloadOnReturn) {
    // A row outside the current list is ignored.
    if (row < 0 || row >= model_->rowCount()) return;
    // The doctor is passed by value, so the coroutine keeps its own copy even if a reload replaces
    // the list while the doctor's page is open.
    fireAndForget(runOpen(model_->doctorAt(row), reloadOnReturn));
}

// Shows the doctor's page and waits until it closes. Its result decides what follows: on to the
// consultations, a reload, or nothing.
QCoro::Task<void> DoctorDirectoryPage::runOpen(Json doctor, bool reloadOnReturn) {
    QPointer<DoctorDirectoryPage> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) co_return;
    const QVariant result = co_await navigator->push(new DoctorDetailScreen(services_, doctor, nullptr), QStringLiteral("doctor"));
    // The directory may have been closed during the wait, so no member is used before this test.
    if (!self) co_return;
    // Leaving for the consultations skips the reload. Without a callback set, a true result is
    // handled like a plain return.
    if (result.toBool() && viewConsultations_) {
        viewConsultations_();
        co_return;
    }
    if (!reloadOnReturn) co_return;
    co_await load();
}

void DoctorDirectoryPage::fetchPhoto(const QString& address) {
    // Repaints ask for the same address again and again until the picture is there. It is noted
    // before the download starts, so there is one request per address, and one that brought no
    // picture is not repeated.
    if (requested_.contains(address)) return;
    requested_.insert(address);
    fireAndForget(runFetchPhoto(address));
}

// Takes the address by value, because the caller's string may be gone by the time the download
// ends.
QCoro::Task<void> DoctorDirectoryPage::runFetchPhoto(QString address) {
    QPointer<DoctorDirectoryPage> self(this);
    std::optional<QImage> image = co_await services_.get<RemoteImageLoader>().load(address, QSize(128, 128));
    // Without a picture nothing is stored, and the card keeps its drawn figure.
    if (!self || !image) co_return;
    photos_.insert(address, *image);
    // The next paint looks the address up again and now finds the portrait.
    view_->viewport()->update();
}

// ---- a screen of its own ----

QCoro::Task<void> openDoctorDirectory(QWidget* from, ServiceRegistry& services, QString query, QString stream,
                                      QString searchBy, std::function<void()> viewConsultations) {
    Navigator* navigator = Navigator::of(from);
    // Outside a navigator there is nowhere to show the screen, so the call ends without doing
    // anything.
    if (!navigator) co_return;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Find Doctors"), page);
    bar->addBackButton();
    layout->addWidget(bar);
    auto* directory = new DoctorDirectoryPage(services, query, stream, searchBy, page);
    // The screen closes first and the caller's callback runs after it. An empty callback leaves
    // just the closing.
    directory->setOnViewConsultations([page, viewConsultations = std::move(viewConsultations)] {
        if (Navigator* navigator = Navigator::of(page)) navigator->popPage(page);
        if (viewConsultations) viewConsultations();
    });
    layout->addWidget(directory, 1);
    // The coroutine ends when the screen is closed, so a caller can wait for the patient's return.
    co_await navigator->push(page, QStringLiteral("find-doctors"));
}
