/*
 * Shows a clinic's online doctor profiles as painted cards, with refresh, photo upload and a form
 * for new or existing profiles. load() fetches profiles and staff, fills the model and then starts
 * the photo fetches; each image reaches the model by its address and repaints the cards that use
 * it. One layout function supplies the rectangles for drawing, row height and hit tests, so the
 * three agree. Mouse and keyboard actions end in one handler, which passes a copy of the profile
 * to a coroutine. The coroutines hold a QPointer and test it before they touch the screen again
 * after a wait.
 */
#include "features/online_doctors/doctor_profiles_screen.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/images/remote_image_loader.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/theme/paint_helpers.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/image_cropper_dialog.h"
#include "core/widgets/list_pages.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/online_doctors/data/doctor_names.h"
#include "features/online_doctors/data/doctor_profile_editing.h"
#include "features/online_doctors/presentation/doctor_profile_form_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

using namespace doctor_profiles;

namespace {

const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kOrange(0xef, 0x6c, 0x00);
constexpr int kPad = 14;
constexpr int kAvatar = 60;
constexpr int kPillHeight = 24;

void showGreen(QWidget* w, const QString& text) {
    MessageOptions o;
    o.background = kGreen;
    MessageBar::show(w, text, o);
}

// The address serves as the key of the model's photo cache, so lookup, storing and fetching all go
// through this one function.
QString photoOf(const Json& profile) { return json::text(json::at(profile, "photo_url")); }

// Sizes `base` by `delta` points, or by about four thirds of that in pixels, with a floor of 9
// pixels or 7 points. The pixel step is an integer division that drops the fraction: a 13 pixel
// font gives 12 for -1, 15 for 2 and 23 for 8.
QFont smallFont(const QFont& base, int delta = -1, bool bold = false) {
    QFont f = base;
    // The theme may size the font in pixels or in points.
    if (base.pixelSize() > 0) f.setPixelSize(std::max(9, base.pixelSize() + (delta * 4) / 3));
    else f.setPointSizeF(std::max(7.0, base.pointSizeF() + delta));
    f.setBold(bold);
    return f;
}

// The window labels laid out as wrapping pills from `top` within `left..right`.
QList<QRect> pillRects(const QStringList& labels, const QFontMetrics& fm, int left, int right, int top) {
    QList<QRect> rects;
    int x = left;
    int y = top;
    for (const QString& label : labels) {
        // The 34 extra pixels hold the clock icon and the side margins drawn in paint(). The width
        // is capped at the whole line, so a very long label still gets a pill that fits, and its
        // text is elided when painted.
        const int w = std::min(right - left, fm.horizontalAdvance(label) + 34);
        if (x > left && x + w > right) {
            x = left;
            y += kPillHeight + 6;
        }
        rects << QRect(x, y, w, kPillHeight);
        x += w + 6;
    }
    return rects;
}

// Rectangles of one card in the coordinates of the item rectangle they were computed from. `pills`
// has one entry for each window label, in label order, and `height` is the row height including
// the gaps above and below the card.
struct CardLayout {
    QRect card, avatar, badge, edit, name, degree, chips;
    QList<QRect> pills;
    QRect status;
    int height = 0;
};

// Stacks the card from the top: avatar row, chips, pills if there are labels, then the status.
// Only the left, top and right of `item` count, which lets sizeHint() pass a rectangle of height
// 0. For an item 600 wide at top 0 without labels, the avatar ends at 79, the chips start at 91,
// the status at 120, and the height is 120 + 24 + 14 + 6 = 164.
CardLayout cardLayout(const QRect& item, const Json& profile, const QFont& font) {
    CardLayout l;
    const QRect card = item.adjusted(12, 6, -12, -6);
    l.card = card;
    l.avatar = QRect(card.left() + kPad, card.top() + kPad, kAvatar, kAvatar);
    // The badge overlaps the avatar's lower right corner and reaches 3 pixels beyond it on both
    // sides.
    l.badge = QRect(l.avatar.right() - 20, l.avatar.bottom() - 20, 24, 24);
    l.edit = QRect(card.right() - kPad - 34, card.top() + kPad, 34, 34);
    const int textLeft = l.avatar.right() + 14;
    l.name = QRect(textLeft, card.top() + kPad + 6, l.edit.left() - 8 - textLeft, 24);
    l.degree = QRect(textLeft, l.name.bottom() + 2, l.name.width(), 20);
    int y = l.avatar.bottom() + 12;
    l.chips = QRect(card.left() + kPad, y, card.width() - 2 * kPad, 20);
    y = l.chips.bottom() + 10;
    const QStringList labels = windowLabels(json::at(profile, "available_timings"));
    if (!labels.isEmpty()) {
        l.pills = pillRects(labels, QFontMetrics(smallFont(font)), card.left() + kPad, card.right() - kPad, y);
        y = l.pills.last().bottom() + 10;
    }
    // The width stays 0 here because it depends on the status text and its bold font; paint()
    // measures it.
    l.status = QRect(card.left() + kPad, y, 0, 24);
    l.height = (y + 24 + kPad) - item.top() + 6;
    return l;
}

// Draws the icon with strokes alone: a rounded body, a lens and a hump 2 pixels above the body. In
// the 24 pixel badge the body is 14 by 10. The painter's pen and brush are left changed, so the
// caller sets its own before drawing on.
void paintCamera(QPainter& p, const QRect& r, const QColor& fg) {
    p.setPen(QPen(fg, 1.4));
    p.setBrush(Qt::NoBrush);
    const QRectF body = QRectF(r).adjusted(5, 8, -5, -6);
    p.drawRoundedRect(body, 2, 2);
    p.drawEllipse(body.center(), 2.6, 2.6);
    p.drawLine(QPointF(body.center().x() - 2.5, body.top()), QPointF(body.center().x() - 1.5, body.top() - 2));
    p.drawLine(QPointF(body.center().x() - 1.5, body.top() - 2), QPointF(body.center().x() + 1.5, body.top() - 2));
    p.drawLine(QPointF(body.center().x() + 1.5, body.top() - 2), QPointF(body.center().x() + 2.5, body.top()));
}

}  // namespace

// ---- Model ----

QVariant DoctorProfileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& p = record(index.row());
    // The delegate paints the card itself, so this text is what a screen reader gets for a row. It
    // carries the painted content in words: name, degree, fee, windows and whether online
    // consultation is on.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        QString text = DoctorNames::cleanDocName(json::at(p, "name")) + QStringLiteral(", ") + degreeLine(p) +
                       QStringLiteral(", ") + feeText(p);
        const QStringList labels = windowLabels(json::at(p, "available_timings"));
        if (!labels.isEmpty()) text += QStringLiteral(", ") + labels.join(QStringLiteral(", "));
        text += json::isTrue(p, "online_enabled") ? QStringLiteral(", online consultation enabled") : QStringLiteral(", offline only");
        return text;
    }
    return {};
}

// Stores the image and asks for a repaint of the rows that show it. The loop runs to the end since
// two profiles may have the same address, and an address that no row uses any more is stored
// without a signal.
void DoctorProfileModel::setPhoto(const QString& address, const QImage& image) {
    photos_.insert(address, image);
    for (size_t i = 0; i < rows().size(); ++i) {
        if (photoOf(rows()[i]) == address) Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

// ---- Delegate ----

QSize DoctorProfileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const DoctorProfileModel*>(index.model());
    // Before the view has a width the row is measured at 600 pixels. The width matters for the
    // height because it decides how many lines the pills take.
    const int width = option.rect.width() > 0 ? option.rect.width() : 600;
    const CardLayout l = cardLayout(QRect(0, 0, width, 0), model->rows().at(size_t(index.row())), option.font);
    return {width, l.height};
}

// Works without the row's profile or font because the edit button and the badge depend on the item
// rectangle alone. If cardLayout() ever made either of them depend on content, clicks would miss
// what paint() drew, and this function would need the real profile.
QRect DoctorProfileDelegate::targetRect(const QRect& itemRect, Target target) const {
    const CardLayout l = cardLayout(itemRect, Json::object(), QFont());
    return target == Target::Edit ? l.edit : target == Target::Photo ? l.badge : QRect();
}

// Draws the card from the same cardLayout() call that sizeHint() measures with. The outer save and
// restore keep pen, brush and font changes from reaching the next row.
void DoctorProfileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const DoctorProfileModel*>(index.model());
    const Json& profile = model->rows().at(size_t(index.row()));
    const AppColors& c = AppTheme::current().colors;
    const CardLayout l = cardLayout(option.rect, profile, option.font);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(PaintHelpers::cardBorder(option, c.primary, c.outlineVariant));
    p->setBrush(c.surface);
    p->drawPath(PaintHelpers::cardPath(l.card, 14));

    // Avatar: the photo, else the initial.
    QPainterPath circle;
    circle.addEllipse(QRectF(l.avatar));
    p->fillPath(circle, c.primaryContainer);
    const QImage photo = model->photo(photoOf(profile));
    if (!photoOf(profile).isEmpty() && !photo.isNull()) {
        p->save();
        p->setClipPath(circle);
        // The photo is scaled to cover a square twice the avatar's size, and the middle of it is
        // drawn into the avatar. A 240 by 480 image becomes 120 by 240; the source square then
        // starts at (0, 60), so 60 pixels fall away at the top and at the bottom.
        const QImage scaled = photo.scaled(l.avatar.size() * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p->drawImage(l.avatar, scaled, QRect((scaled.width() - l.avatar.width() * 2) / 2, (scaled.height() - l.avatar.height() * 2) / 2,
                                             l.avatar.width() * 2, l.avatar.height() * 2));
        // Ends the circular clip before the badge is drawn, since the badge reaches outside the
        // circle.
        p->restore();
    } else if (photoOf(profile).isEmpty() || photo.isNull()) {
        p->setPen(c.primary);
        p->setFont(smallFont(option.font, 8, true));
        p->drawText(l.avatar, Qt::AlignCenter, initialOf(profile));
    }
    p->setPen(QPen(c.surface, 2));
    p->setBrush(c.primary);
    p->drawEllipse(l.badge);
    paintCamera(*p, l.badge, c.onPrimary);

    // Edit button.
    p->setPen(QPen(c.outlineVariant, 1));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(l.edit.adjusted(1, 1, -1, -1));
    p->drawPixmap(l.edit.center() - QPoint(9, 9), MaterialIcons::pixmap(u"edit", c.primary, 18));

    // Name and degree.
    p->setPen(c.onSurface);
    p->setFont(smallFont(option.font, 2, true));
    p->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(DoctorNames::cleanDocName(json::at(profile, "name")), Qt::ElideRight, l.name.width()));
    p->setFont(option.font);
    p->setPen(c.onSurfaceVariant);
    p->drawText(l.degree, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(option.font).elidedText(degreeLine(profile), Qt::ElideRight, l.degree.width()));

    // Chips: fee, languages, specializations.
    const QFont small = smallFont(option.font);
    p->setFont(small);
    QFontMetrics sfm(small);
    struct Chip {
        QStringView icon;
        QString text;
    };
    std::vector<Chip> chips{{u"currency_rupee", feeText(profile)}, {u"translate", json::text(json::at(profile, "languages"))}};
    const QString spec = json::text(json::at(profile, "specializations"));
    if (!spec.isEmpty()) chips.push_back({u"medical_services", spec});
    const int iconSize = sfm.height();
    int x = l.chips.left();
    p->setPen(c.outline);
    for (const Chip& chip : chips) {
        // `room` is what is left for text after the icon and its 3 pixel gap. Below 30 pixels the
        // loop stops, so on a narrow card the later chips drop out and the fee, being first, is
        // the last to go.
        const int room = l.chips.right() - x - iconSize - 3;
        if (room < 30) break;
        MaterialIcons::paint(*p, QRectF(x, l.chips.center().y() - iconSize / 2.0, iconSize, iconSize), chip.icon, c.outline);
        x += iconSize + 3;
        // One chip's text takes 220 pixels at most, so a long language list leaves space for the
        // specializations. The next chip starts 18 pixels after the text as shown, not after its
        // full length.
        const QString shown = sfm.elidedText(chip.text, Qt::ElideRight, std::min(room, 220));
        p->drawText(QRect(x, l.chips.top(), room, l.chips.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += sfm.horizontalAdvance(shown) + 18;
    }

    // Window labels.
    const QStringList labels = windowLabels(json::at(profile, "available_timings"));
    QColor tint = c.primaryContainer;
    tint.setAlpha(120);
    // The pills came from the same labels in the same order, so index i means the same window in
    // both lists; the second bound keeps the access in range whatever the lengths.
    for (int i = 0; i < labels.size() && i < l.pills.size(); ++i) {
        const QRect r = l.pills.at(i);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawRoundedRect(r, 8, 8);
        p->setPen(QPen(c.primary, 1.2));
        p->setBrush(Qt::NoBrush);
        MaterialIcons::paint(*p, QRectF(r.left() + 6, r.center().y() - 6.5, 13, 13), u"schedule", c.primary);
        // The text loses 24 pixels at the left to the icon and 6 at the right, 30 in all.
        // pillRects() added 34 to the label's width, so a label is elided only when its pill was
        // cut to the width of the line.
        p->drawText(r.adjusted(24, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, sfm.elidedText(labels.at(i), Qt::ElideRight, r.width() - 30));
    }

    // Status badge.
    const bool online = json::at(profile, "online_enabled").is_boolean() && json::at(profile, "online_enabled").get<bool>();
    const QString status = online ? QStringLiteral("● ONLINE CONSULTATION ENABLED") : QStringLiteral("○ OFFLINE ONLY");
    const QColor colour = online ? kGreen : QColor(0x75, 0x75, 0x75);
    const QFont bold = smallFont(option.font, -1, true);
    p->setFont(bold);
    QRect badge = l.status;
    badge.setWidth(QFontMetrics(bold).horizontalAdvance(status) + 20);
    QColor faint = colour;
    faint.setAlpha(28);
    p->setPen(QPen(colour, 1));
    p->setBrush(faint);
    p->drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p->setPen(colour);
    p->drawText(badge, Qt::AlignCenter, status);
    p->restore();
}

// Handles a left click on the edit button or the photo badge and consumes it; other events go on
// to the base class, whose result is returned.
bool DoctorProfileDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    if (const std::optional<QPoint> pos = PaintHelpers::leftClickAt(event)) {
        if (targetRect(option.rect, Target::Edit).contains(*pos)) {
            Q_EMIT triggered(index.row(), Target::Edit);
            return true;
        }
        // The badge is small, so its click area is 4 pixels larger on each side than the drawn
        // circle: 32 pixels instead of 24.
        if (targetRect(option.rect, Target::Photo).adjusted(-4, -4, 4, 4).contains(*pos)) {
            Q_EMIT triggered(index.row(), Target::Photo);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- Screen ----

namespace {

// Return or Enter on a card offers its two actions; F2 edits at once.
class ProfileListView : public QListView {
public:
    using QListView::QListView;
    // Set by the screen. While it is empty, the special keys fall through to QListView.
    std::function<void(int, DoctorProfileDelegate::Target)> run;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex current = currentIndex();
        if (current.isValid() && run) {
            if (event->key() == Qt::Key_F2) {
                run(current.row(), DoctorProfileDelegate::Target::Edit);
                return;
            }
            if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Menu) {
                // popup() returns at once, so the menu can't be a local object; it deletes itself
                // when closed. The row is captured as a number, and the screen's handler checks it
                // against the rows present when an action is chosen.
                auto* menu = new QMenu(this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                const int row = current.row();
                menu->addAction(QStringLiteral("Edit profile"), this, [this, row] { run(row, DoctorProfileDelegate::Target::Edit); });
                menu->addAction(QStringLiteral("Upload photo"), this, [this, row] { run(row, DoctorProfileDelegate::Target::Photo); });
                menu->popup(viewport()->mapToGlobal(visualRect(current).center()));
                return;
            }
        }
        QListView::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QListView::resizeEvent(event);
        // A new width can wrap the pills differently and so change row heights. The items are laid
        // out again to have sizeHint() asked at the new width.
        scheduleDelayedItemsLayout();
    }
};

}  // namespace

DoctorProfilesScreen::DoctorProfilesScreen(ServiceRegistry& services, QString clinicId, QWidget* parent)
    : QWidget(parent), services_(services), repository_(services), images_(services.get<RemoteImageLoader>()),
      clinicId_(std::move(clinicId)) {
    setObjectName(QStringLiteral("DoctorProfilesScreen"));
    const AppColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Doctor Profiles"), this);
    bar->addBackButton();
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setIcon(MaterialIcons::icon(u"refresh", c.primary, 20));
    refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    refresh->setAccessibleName(QStringLiteral("Refresh"));
    refresh->setAutoRaise(true);
    bar->addAction(refresh);
    layout->addWidget(bar);
    connect(refresh, &QToolButton::clicked, this, [this] { fireAndForget(load()); });
    FormKeys::reloadOn(this, [this] { fireAndForget(load()); });

    // One page of this stack shows at a time: progress, failure, empty or list. sync() picks it,
    // so nothing else here switches pages.
    body_ = new QStackedWidget(this);
    progressPage_ = ProgressRing::centredPage(body_, c.primary);
    body_->addWidget(progressPage_);

    FailurePage failure = failurePage(body_, QStringLiteral("profilesFailure"),
                                      {QStringLiteral("Could not load doctor profiles."), {}, {}, QStringLiteral("Retry")});
    failurePage_ = failure.page;
    failureText_ = failure.text;
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    body_->addWidget(failurePage_);

    emptyPage_ = new QWidget(body_);
    emptyPage_->setObjectName(QStringLiteral("profilesEmpty"));
    auto* el = new QVBoxLayout(emptyPage_);
    el->addStretch();
    auto* icon = new QLabel(emptyPage_);
    icon->setPixmap(MaterialIcons::pixmap(u"person_add", c.outline, 56));
    el->addWidget(icon, 0, Qt::AlignCenter);
    auto* none = new QLabel(QStringLiteral("No doctor profiles yet"), emptyPage_);
    none->setObjectName(QStringLiteral("profilesEmptyText"));
    AppTheme::applyTextStyle(none, AppTheme::current().text.titleMedium);
    el->addWidget(none, 0, Qt::AlignCenter);
    auto* hint = new QLabel(QStringLiteral("First add a doctor in Staff, then create their online profile here."), emptyPage_);
    hint->setStyleSheet(QStringLiteral("color: gray;"));
    el->addWidget(hint, 0, Qt::AlignCenter);
    el->addStretch();
    body_->addWidget(emptyPage_);

    model_ = new DoctorProfileModel(this);
    auto* view = new ProfileListView(body_);
    list_ = view;
    list_->setObjectName(QStringLiteral("profileList"));
    list_->setAccessibleName(QStringLiteral("Doctor profiles"));
    list_->setModel(model_);
    delegate_ = new DoctorProfileDelegate(list_);
    list_->setItemDelegate(delegate_);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Cards differ in height with their lines of pills. With uniform sizes the view would measure
    // one row and use that height for the rest.
    list_->setUniformItemSizes(false);
    list_->setResizeMode(QListView::Adjust);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; } QListView::item:selected { background: transparent; }"));
    // Shared by the keyboard and the delegate. The row is checked first because a reload can
    // shorten the list, and the profile is copied because the coroutine outlives this call while
    // the model's rows may be replaced.
    auto run = [this](int row, DoctorProfileDelegate::Target target) {
        if (row < 0 || row >= int(model_->rows().size())) return;
        const Json profile = model_->rows().at(size_t(row));
        if (target == DoctorProfileDelegate::Target::Edit) fireAndForget(showForm(profile));
        else fireAndForget(uploadPhoto(profile));
    };
    view->run = run;
    connect(delegate_, &DoctorProfileDelegate::triggered, this, run);
    body_->addWidget(list_);
    layout->addWidget(body_, 1);

    // "Add Doctor" stands at the lower right, over the list.
    add_ = new QPushButton(QStringLiteral("+  Add Doctor"), this);
    add_->setObjectName(QStringLiteral("addDoctor"));
    add_->setAccessibleName(QStringLiteral("Add Doctor"));
    add_->setMinimumHeight(44);
    add_->hide();
    // The button has a layout row of its own below the stack, with a stretch pushing it to the
    // right. It is therefore not tied to one page; sync() alone decides whether it shows.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    footer->addStretch();
    footer->addWidget(add_);
    layout->addLayout(footer);
    connect(add_, &QPushButton::clicked, this, [this] { fireAndForget(showForm()); });

    // Needs the model, the pages and the button, so it comes after they are all built. load()
    // follows to fetch the first list.
    sync();
    fireAndForget(load());
    FormKeys::focusOnShow(this, list_);
}

DoctorProfilesScreen::~DoctorProfilesScreen() = default;

// Brings the page, the failure text and the add button in line with state_ and the model's rows.
// It must run after each change to either, as load() does at its start and at both of its ends.
void DoctorProfilesScreen::sync() {
    ListPages{progressPage_, list_, emptyPage_, failurePage_, failureText_}.show(body_, state_.view(!model_->rows().empty()),
                                                                             state_.error());
    // A new profile is offered only against a list known to be complete.
    add_->setVisible(state_.holds(QString()));
}

// Loads may overlap. Each takes a ticket, and only the latest one may change the staff, the rows
// or the state, so a slow older reply cannot overwrite a newer list. The profiles are awaited
// before the staff request is made.
QCoro::Task<void> DoctorProfilesScreen::load() {
    QPointer<DoctorProfilesScreen> self(this);
    const quint64 ticket = state_.begin();
    sync();
    auto profiles = co_await attempt(repository_.doctorProfiles(clinicId_));
    if (!self) co_return;
    auto staff = co_await attempt(repository_.clinicStaff(clinicId_));
    if (!self || !state_.isLatest(ticket)) co_return;
    // A failed staff request keeps the earlier staff list and raises no message. Staff is stored
    // before the profiles are examined, so it is refreshed even when the profiles fail.
    if (staff.ok()) staff_ = doctor_profiles::staffDoctors(*staff.value);
    // A reply that arrives but isn't an array is handled like a failed request, with the text for
    // an unreadable reply as the reason.
    if (!profiles.ok() || !profiles.value->is_array()) {
        const QString reason = profiles.ok() ? QString::fromLatin1(FormatError::kUnreadableReplyText) : errorText(profiles.error);
        // state_ decides what a failure does to the screen. On DropRows the model is emptied;
        // otherwise the rows stay and the reason appears in the message bar.
        if (state_.failed(ticket, reason) == ListLoadState::Failure::DropRows) model_->setRows({});
        else MessageBar::showError(this, QStringLiteral("Could not load doctor profiles: ") + reason);
        sync();
        co_return;
    }
    std::vector<Json> rows;
    for (const Json& row : *profiles.value) {
        // Entries that aren't objects are left out, since the cards read named fields from each
        // row.
        if (row.is_object()) rows.push_back(row);
    }
    state_.succeeded(ticket);
    // The rows go in before sync(), which chooses between the list and the empty page by looking
    // at them. fetchPhotos() comes last because it walks the new rows.
    model_->setRows(std::move(rows));
    sync();
    fetchPhotos();
}

void DoctorProfilesScreen::fetchPhotos() {
    for (const Json& profile : model_->rows()) {
        const QString address = photoOf(profile);
        // Addresses that already have an image are passed over. A failed fetch stores nothing, so
        // the next load tries that address again.
        if (address.isEmpty() || !model_->photo(address).isNull()) continue;
        // The lambda takes parameters and captures nothing: its closure is a temporary that is
        // gone after this statement, while parameters live in the coroutine's frame. The loader is
        // passed by reference and so must outlive the fetch.
        fireAndForget([](QPointer<DoctorProfilesScreen> self, RemoteImageLoader& images, QString address) -> QCoro::Task<void> {
            const std::optional<QImage> image = co_await images.load(address, QSize(240, 240));
            if (self && image) self->model_->setPhoto(address, *image);
        }(QPointer<DoctorProfilesScreen>(this), images_, address));
    }
}

QCoro::Task<void> DoctorProfilesScreen::uploadPhoto(Json profile) {
    QPointer<DoctorProfilesScreen> self(this);
    // Picking, cropping and uploading run as one inner coroutine, so an error in any step arrives
    // in a single outcome. False means the user gave up at the picker or the cropper, or the
    // screen has gone; no message follows. True means that the upload finished.
    auto outcome = co_await attempt([](QPointer<DoctorProfilesScreen> screen, FileDialogs& files, OnlineDoctorsRepository repository,
                                       QString clinicId, Json profile) -> QCoro::Task<bool> {
        const QList<PickedFile> picked = co_await files.pickFiles(
            screen, QStringLiteral("Choose doctor photo"),
            {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}, false);
        if (!screen || picked.isEmpty()) co_return false;
        const std::optional<QByteArray> cropped =
            co_await ImageCropperDialog::crop(screen, picked.first().bytes, QStringLiteral("Adjust & Crop Doctor Photo"));
        if (!screen || !cropped) co_return false;
        co_await repository.uploadDoctorPhoto(clinicId, json::text(json::at(profile, "id")), *cropped, picked.first().name,
                                              photoMediaType(picked.first().name));
        co_return true;
    }(self, services_.get<FileDialogs>(), repository_, clinicId_, std::move(profile)));
    if (!self) co_return;
    if (!outcome.ok()) {
        MessageBar::showError(this, QStringLiteral("Photo upload failed: ") + errorText(outcome.error));
        co_return;
    }
    if (!*outcome.value) co_return;
    // The list is reloaded before the success message, and the screen is tested again because it
    // can be closed during this second wait.
    co_await load();
    if (!self) co_return;
    showGreen(this, QStringLiteral("Doctor photo updated successfully."));
}

// `existing` is taken by value, so a reload during the form's life cannot change it. Without it
// the form is offered the staff doctors who have no profile yet; if there are none, a message
// takes the form's place.
QCoro::Task<void> DoctorProfilesScreen::showForm(std::optional<Json> existing) {
    QPointer<DoctorProfilesScreen> self(this);
    if (formOpen_) co_return;
    std::vector<Json> offered;
    if (!existing) {
        offered = doctorsWithoutProfile(staff_, model_->rows());
        if (offered.empty()) {
            MessageOptions o;
            o.background = kOrange;
            MessageBar::show(this, QString::fromLatin1(kNoStaffText), o);
            co_return;
        }
    }
    // Set before the first wait, so a second call finds it and returns. The early exits above
    // leave it false.
    formOpen_ = true;
    QPointer<DoctorProfileFormDialog> dialog =
        new DoctorProfileFormDialog(repository_, services_.get<FileDialogs>(), images_, clinicId_, existing, offered, this);
    // The list reloads as soon as the form reports a stored profile, independently of when or how
    // the form is closed.
    connect(dialog, &DoctorProfileFormDialog::profileStored, this, [this] { fireAndForget(load()); });
    const int result = co_await openDialog(dialog);
    if (!self) co_return;
    formOpen_ = false;
    // The dialog is a child of the screen and may be destroyed while it is awaited. The flag is
    // cleared first, so even then a form can be opened again.
    if (!dialog) co_return;
    // Read before the dialog is given up for deletion; it selects the wording of the message
    // below.
    const bool created = dialog->created();
    dialog->deleteLater();
    if (result != QDialog::Accepted) co_return;
    showGreen(this, created ? QStringLiteral("Doctor profile created") : QStringLiteral("Profile updated"));
}
