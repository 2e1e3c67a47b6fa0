/*
 * Builds the patient's start page and keeps it in step with the home feed. The first show runs
 * build() for the header, carousel and service tiles; the first paint then queues buildLower() for
 * the remaining sections. Feed changes run redraw(), which replaces the hero card, the recent
 * appointments and the specialty chips when their content differs from what is shown. Taps lead
 * through run(), openDoctorSearch() or the hooks to other pages, sheets and the consultation room.
 * Coroutines may outlast the page, so they hold a QPointer to it and test it after waiting.
 */
#include "features/patient_portal/home/patient_home.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/storage/preference_store.h"
#include "core/theme/app_theme.h"
#include "core/theme/velmora_3d_theme.h"
#include "core/theme/wellness_widgets.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/message_bar.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/doctor_booking/presentation/doctor_directory_page.h"
#include "features/patient_portal/consultations/consultation_documents.h"
#include "features/patient_portal/consultations/patient_consultation_room_screen.h"
#include "core/widgets/material_icons.h"
#include "features/patient_portal/data/portal_repository.h"
#include "features/patient_portal/presentation/portal_loaders.h"
#include "features/patient_portal/presentation/referral_page.h"
#include "features/patient_portal/wellness/breathwork_sheet.h"
#include "features/patient_portal/wellness/daily_steps_target_sheet.h"
#include "features/patient_portal/wellness/health_calculator_sheets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace PatientHomeCatalogue;

namespace {

// Accent of the hero card once its call can be joined; the teal below is used until then.
const QColor kJoinGreen(0x16, 0xA3, 0x4A);
const QColor kWaitTeal(0x0F, 0x76, 0x6E);
// The failure of a join: an orange bar, not the usual error red.
const QColor kJoinFailureOrange(0xEA, 0x58, 0x0C);

// Plain text matters because doctor names and other values from the server end up here: characters
// that look like markup are shown as they are and not interpreted.
QLabel* label(const QString& text, QWidget* parent, const TextStyle& style, const QString& name = {}) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) l->setObjectName(name);
    AppTheme::applyTextStyle(l, style);
    return l;
}

// Takes the theme's style by value and overrides size, weight and colour, so the theme itself is
// not changed.
TextStyle styled(TextStyle base, qreal size, int weight, const QColor& color) {
    base.pixelSize = size;
    base.weight = weight;
    base.color = color;
    return base;
}

// The pixmap is drawn for the parent's pixel density, or for 2.0 without a parent, so that it
// stays sharp on dense screens.
QLabel* iconLabel(QStringView icon, const QColor& color, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(MaterialIcons::pixmap(icon, color, size, parent ? parent->devicePixelRatioF() : 2.0));
    l->setFixedSize(size, size);
    return l;
}

QColor pale(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// Style sheets need the alpha written out, which QColor::name() leaves off by default: kWaitTeal
// through pale(..., 40) becomes "rgba(15,118,110,40)".
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

}  // namespace

// --- HomeTap ------------------------------------------------------------------------------------

namespace {
// A tile pressed as a whole reads as a button and can be pressed by assistive technology.
class HomeTapAccessible : public QAccessibleWidget {
public:
    // Presents the tile as a button, though it is a frame with labels inside.
    explicit HomeTapAccessible(QWidget* tap) : QAccessibleWidget(tap, QAccessible::Button) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // The cast holds because homeTapAccessible() makes this interface for HomeTap objects
        // only. The press takes the same way as a click or a key.
        if (action == pressAction()) static_cast<HomeTap*>(widget())->tap();
    }
};

// Qt asks the installed factories by class name. Null means "not mine" and lets another factory or
// Qt's default answer.
QAccessibleInterface* homeTapAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("HomeTap") && object && object->isWidgetType()) return new HomeTapAccessible(static_cast<QWidget*>(object));
    return nullptr;
}
}  // namespace

HomeTap::HomeTap(const QString& accessibleName, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
    // A static local runs its initialiser once, so the factory is installed with the first tile
    // and not again for each later one.
    static const bool installed = [] {
        QAccessible::installFactory(homeTapAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleName);
    // A default name. The callers set their own afterwards, and their style sheets select the tile
    // by that name.
    setObjectName(QStringLiteral("homeTap"));
}

void HomeTap::tap() {
    // A tile without a callback can be pressed and does nothing.
    if (onTap_) onTap_();
}

void HomeTap::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release and only inside the tile, so a press can be taken back by sliding off before
    // letting go. After a drag in a HomeRow the row's filter keeps the release, and no tap
    // happens.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void HomeTap::keyPressEvent(QKeyEvent* event) {
    // The keys that press a button. Others go on to the base class; inside a HomeRow, Left and
    // Right have already been taken by the row's filter.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        tap();
        return;
    }
    QFrame::keyPressEvent(event);
}

// --- HomeRow ------------------------------------------------------------------------------------

HomeRow::HomeRow(int height, int spacing, bool paged, QWidget* parent)
    : QScrollArea(parent), paged_(paged), spacing_(spacing) {
    setObjectName(QStringLiteral("homeRow"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps its own size instead of being fitted to the viewport; without that there
    // would be nothing to scroll.
    setWidgetResizable(false);
    // Of the 14 extra pixels, 4 go to the strip's margins above and below the cards; the others
    // leave room for the scroll bar.
    setFixedHeight(height + 14);
    setFocusPolicy(Qt::NoFocus);
    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("homeRowStrip"));
    layout_ = new QHBoxLayout(strip_);
    layout_->setContentsMargins(0, 2, 0, 2);
    layout_->setSpacing(spacing);
    // Makes the strip follow its layout's size, so it grows with each card added.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(strip_);
    viewport()->setAutoFillBackground(false);
    strip_->setAutoFillBackground(false);
    // The strip is watched as well, so a drag can begin in the gap between two cards.
    strip_->installEventFilter(this);
}

void HomeRow::addCard(QWidget* card) {
    // The layout gives the card the strip as its parent, so a card may be created without one.
    cards_ << card;
    layout_->addWidget(card);
    // Cards and what is inside them hand their keys and drags to the row.
    card->installEventFilter(this);
    // Only children that exist now get the filter. A card has to be complete before it is added,
    // or drags and arrow keys on its later parts would not reach the row.
    for (QWidget* inner : card->findChildren<QWidget*>()) inner->installEventFilter(this);
    // In a paged row a card takes a fixed share of the viewport, but at least 120. resizeEvent()
    // repeats this sum when the viewport changes.
    if (paged_) card->setFixedWidth(qMax(120, int(viewport()->width() * kPagedShare)));
}

int HomeRow::cardCount() const { return int(cards_.size()); }

void HomeRow::setPage(int page) {
    if (cards_.isEmpty()) return;
    // Out-of-range pages stop at the ends: with 3 cards, page 5 becomes 2 and page -1 becomes 0.
    // The empty row has returned before this, since its upper bound would be -1.
    page_ = qBound(0, page, int(cards_.size()) - 1);
    horizontalScrollBar()->setValue(cards_.at(page_)->x());
}

void HomeRow::step(int direction) {
    if (paged_) {
        setPage(page_ + direction);
        return;
    }
    QScrollBar* bar = horizontalScrollBar();
    // An unpaged row moves by a third of its width, but at least 80: a viewport of 900 moves 300,
    // one of 180 moves 80 and not 60.
    bar->setValue(bar->value() + direction * qMax(80, viewport()->width() / 3));
}

void HomeRow::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // The plain wheel scrolls the page the row stands in; a sideways wheel or the Shift wheel
    // moves the row.
    const bool sideways = delta.x() != 0 || event->modifiers().testFlag(Qt::ShiftModifier);
    // A sideways delta wins over a vertical one; with Shift held and no sideways part, the
    // vertical delta is used.
    const int amount = !sideways ? 0 : delta.x() != 0 ? delta.x() : delta.y();
    if (amount == 0 || horizontalScrollBar()->maximum() == 0) {
        // An ignored event goes on to the parent, so the page still scrolls when the pointer rests
        // on a row or when the row has nothing to scroll.
        event->ignore();
        return;
    }
    if (paged_) {
        // A negative delta means down or right, hence the next card. The unpaged branch follows
        // the same direction by subtracting the delta.
        step(amount < 0 ? 1 : -1);
    } else {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - amount);
    }
    event->accept();
}

void HomeRow::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (!paged_) return;
    // The order counts: first the card widths, then the strip's size, then the page, because
    // setPage() scrolls to the card's x and that depends on the new widths.
    for (QWidget* card : cards_) card->setFixedWidth(qMax(120, int(viewport()->width() * kPagedShare)));
    strip_->adjustSize();
    setPage(page_);
}

bool HomeRow::eventFilter(QObject* watched, QEvent* event) {
    // Sees the events of the strip, the cards and the widgets inside them before they do.
    // Returning true keeps an event from the widget; the cases that break let it pass on.
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            const int direction = key->key() == Qt::Key_Right ? 1 : -1;
            if (paged_) {
                step(direction);
                if (auto* tap = cards_.at(page_)->findChild<HomeTap*>()) tap->setFocus(Qt::OtherFocusReason);
            } else {
                step(direction);
            }
            return true;
        }
        break;
    }
    case QEvent::FocusIn: {
        // A card reached with Tab comes into view.
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            // The focused widget may sit deep inside a card, so its position is first translated
            // into the strip's coordinates.
            const QPoint at = w->mapTo(strip_, QPoint(0, 0));
            // Asks for the widget's middle with half its width plus 4 as the margin, which brings
            // the whole widget into view and not just one point of it.
            ensureVisible(at.x() + w->width() / 2, at.y(), w->width() / 2 + 4, 0);
            // The current page follows the focus, so the next arrow key steps from the card the
            // user is on.
            for (int i = 0; i < cards_.size(); ++i) {
                if (cards_.at(i) == w || cards_.at(i)->isAncestorOf(w)) page_ = i;
            }
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Only remembers where a drag would start. The press still reaches the widget, since
            // it may turn out to be a plain click. Global coordinates are used because the strip
            // moves under the pointer during a drag.
            dragFrom_ = mouse->globalPosition().toPoint();
            dragStartValue_ = horizontalScrollBar()->value();
            dragging_ = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton) {
            const int dx = mouse->globalPosition().toPoint().x() - dragFrom_.x();
            // Up to 6 pixels of movement still count as a click. Once past that the drag goes on,
            // even if the pointer comes back to where it started.
            if (dragging_ || qAbs(dx) > 6) {
                dragging_ = true;
                // Counted from the value at the press and not from the last move, so rounding does
                // not add up. Dragging left by 50 raises the value by 50.
                horizontalScrollBar()->setValue(dragStartValue_ - dx);
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // The end of a drag is no tap.
        if (dragging_) {
            dragging_ = false;
            if (paged_) {
                // A paged row settles on the card whose left edge is nearest: with cards at 0, 500
                // and 1000 and the bar at 300, the distances are 300, 200 and 700, so page 1 is
                // chosen.
                int best = 0;
                for (int i = 0; i < cards_.size(); ++i) {
                    if (qAbs(cards_.at(i)->x() - horizontalScrollBar()->value()) <
                        qAbs(cards_.at(best)->x() - horizontalScrollBar()->value()))
                        best = i;
                }
                setPage(best);
            }
            return true;
        }
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

// --- HomeServiceGrid ----------------------------------------------------------------------------

HomeServiceGrid::HomeServiceGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeServiceGrid"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(12);
}

void HomeServiceGrid::addTile(QWidget* tile) {
    tiles_ << tile;
    // A column count of 0 matches no real one, so relayout() places the tiles again even when the
    // number of columns has not changed.
    columns_ = 0;
    relayout();
}

void HomeServiceGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void HomeServiceGrid::relayout() {
    // Runs on each resize. The heights are set every time; the tiles are moved only when the
    // column count differs from the last one.
    const int wanted = PatientHomeCatalogue::serviceColumns(width());
    const QWidget* top = window();
    // Wide screens get flatter tiles; the height is kept within what a row of text needs.
    const double ratio = top && top->width() >= 760 ? 2.45 : 2.2;
    // The gaps between the columns come off first: a width of 412 in 2 columns gives (412 - 12) /
    // 2 = 200.
    const int tileWidth = (width() - grid_->spacing() * (wanted - 1)) / wanted;
    // A tile 200 wide gets int(200 / 2.2) = 90 on a narrow window and int(200 / 2.45) = 81 on a
    // wide one. Results outside 72 to 112 are pulled to the nearer bound.
    const int height = qBound(72, int(tileWidth / ratio), 112);
    for (QWidget* tile : tiles_) tile->setFixedHeight(height);
    if (wanted == columns_) return;
    columns_ = wanted;
    // All tiles leave the grid before any goes back in, so none is left in a cell of the old
    // arrangement. removeWidget() does not delete the tile.
    for (QWidget* tile : tiles_) grid_->removeWidget(tile);
    // Fills row by row: with 3 columns, tile 5 goes to row 5 / 3 = 1 and column 5 % 3 = 2.
    for (int i = 0; i < tiles_.size(); ++i) grid_->addWidget(tiles_.at(i), i / wanted, i % wanted);
    // Columns no longer in use get stretch 0. Otherwise a grid that went from 4 columns to 2 would
    // keep sharing its width with two empty ones.
    for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < wanted ? 1 : 0);
}

// --- PatientHome --------------------------------------------------------------------------------

PatientHome::PatientHome(ServiceRegistry& services, PortalLoaders& loaders, const PortalNavigation& navigation,
                         QWidget* parent)
    : QWidget(parent), services_(services), loaders_(loaders), navigation_(navigation) {
    setObjectName(QStringLiteral("patientHome"));
    // The directory, the reports and the room are the ones the portal's own pages use; tests give
    // hooks of their own.
    hooks_.openDirectory = [this](const QString& text, const QString& searchBy, const QString& stream) {
        // The last argument is a callback that leads from the directory to the consultations page,
        // if the portal gave a way there.
        fireAndForget(openDoctorDirectory(this, services_, text, stream, searchBy, [this] {
            if (navigation_.openConsultations) navigation_.openConsultations();
        }));
    };
    hooks_.openReports = [this](const Json& appointment, std::function<void()> changed) {
        fireAndForget(showPatientDocsDialog(services_, json::str(appointment, "id"), this, std::move(changed)));
    };
    hooks_.openRoom = [this](Json appointment, QString doctorName, QString joinUrl) -> QCoro::Task<void> {
        return openPatientConsultationRoom(this, services_, std::move(appointment), std::move(doctorName), std::move(joinUrl));
    };
    connect(loaders_.home, &Observable::changed, this, [this] {
        // A page that was not shown yet has nothing to redraw; build() reads the feed itself when
        // its time comes.
        if (built_) redraw();
    });
    // The sign-in reply may lack the name that the session's own read or the profile brings later.
    connect(&services_.get<AuthProvider>(), &Observable::changed, this, &PatientHome::redrawGreeting);
    connect(loaders_.profile, &Observable::changed, this, &PatientHome::redrawGreeting);
    // The reload key does the same as the header's Refresh button.
    FormKeys::reloadOn(this, [this] { refresh(); });
}

void PatientHome::redrawGreeting() {
    // The greeting exists only after buildHeader(), while both sources of the name can change
    // before that. The name is then read by buildHeader() itself.
    if (wellness_) wellness_->setTitle(greetingTitle(greetingName(services_.get<AuthProvider>().user(), loaders_.profile->profile())));
}

void PatientHome::showEvent(QShowEvent* event) {
    // Building waits for the first show, so a page that is not opened costs little. The widgets
    // have to exist before the base class handles the event and before the search field gets the
    // focus.
    const bool first = !built_;
    if (first) build();
    QWidget::showEvent(event);
    if (search_) search_->setFocus(Qt::OtherFocusReason);
}

void PatientHome::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

// What the feed changes comes back through the changed signal that the constructor ties to
// redraw(); nothing is drawn from here.
void PatientHome::refresh() { fireAndForget(loaders_.home->loadRecent(false)); }

// Used after a report was changed or a consultation room was left, where the user did not ask for
// a reload.
void PatientHome::silentReload() { fireAndForget(loaders_.home->loadRecent(true)); }

QStringList PatientHome::specialtyLabels() const { return doctorSpecialties(loaders_.home->featuredDoctors()); }

// 0 until the page is built.
int PatientHome::serviceColumns() const { return services_grid_ ? services_grid_->columns() : 0; }

void PatientHome::openDoctorSearch(const QString& query, const QString& stream) {
    // doctorSearch() decides which kind of search a text means; the hook gets its three answers
    // and not the raw input.
    const DirectorySearch search = doctorSearch(query, stream);
    if (hooks_.openDirectory) hooks_.openDirectory(search.query, search.searchBy, search.stream);
}

void PatientHome::run(HomeTarget target, const ProgramCard* card) {
    // Navigation callbacks may be unset, and a target without one then does nothing.
    auto call = [](const std::function<void()>& f) {
        if (f) f();
    };
    switch (target) {
    case HomeTarget::Doctors: call(navigation_.openDoctors); break;
    case HomeTarget::Pharmacy: call(navigation_.openPharmacy); break;
    case HomeTarget::Consultations: call(navigation_.openConsultations); break;
    case HomeTarget::Orders: call(navigation_.openOrders); break;
    case HomeTarget::Referral: call(navigation_.openReferral); break;
    // Only the stream of the card is used here. Without a card, as from a plain tile, all streams
    // are searched.
    case HomeTarget::Search: openDoctorSearch(QString(), card ? card->stream : QStringLiteral("all")); break;
    case HomeTarget::ProgramSheet:
        // The coroutine takes the card by value, so it does not depend on this pointer once it has
        // been suspended.
        if (card) fireAndForget(showProgramDetails(*card));
        break;
    case HomeTarget::BmiCalculator:
        // The sheet is handed the way to the doctors page, so it can lead there by itself.
        fireAndForget(BmiCalculatorSheet::show(this, navigation_.openDoctors));
        break;
    case HomeTarget::StepsTarget:
        fireAndForget(DailyStepsTargetSheet::show(this, services_.get<PreferenceStore>()));
        break;
    case HomeTarget::CalorieMacros: fireAndForget(CalorieMacroSheet::show(this)); break;
    case HomeTarget::Breathwork:
        fireAndForget(GuidedBreathworkStudioSheet::show(this, services_.get<TimerIntervals>()));
        break;
    }
}

QWidget* PatientHome::sectionHeading(const QString& text, const QString& buttonText, std::function<void()> action,
                                     QWidget* parent) {
    // An empty button text gives a heading without a button. With a button text the action must be
    // callable, because the click calls it without a test.
    const AppThemeData& t = AppTheme::current();
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 14, 0, 2);
    TextStyle style = t.text.headlineSmall;
    style.weight = 900;
    style.pixelSize = 20;
    layout->addWidget(label(text, row, style), 1);
    if (!buttonText.isEmpty()) {
        auto* button = new QPushButton(buttonText, row);
        button->setProperty("variant", "text");
        button->setObjectName(QStringLiteral("homeSectionButton"));
        // Several sections have a "View all" button, so the name read out carries the heading too:
        // "Recent appointments: View all".
        button->setAccessibleName(text + QStringLiteral(": ") + buttonText);
        connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        layout->addWidget(button);
    }
    return row;
}

QWidget* PatientHome::programCard(const ProgramCard& card, QWidget* parent) {
    const AppThemeData& t = AppTheme::current();
    // The lambda keeps its own copy of the card, as the tile lives longer than the reference
    // passed in. run() gets a pointer to that copy.
    auto* tap = new HomeTap(card.title, [this, card] { run(card.target, &card); });
    tap->setObjectName(QStringLiteral("homeProgramCard"));
    tap->setFixedWidth(260);
    // The border colours need the object name set above; renaming the tile without changing the
    // style would leave it bare. The focus border is what shows keyboard users where they are.
    tap->setStyleSheet(QStringLiteral("#homeProgramCard{background:white;border:1px solid %1;border-radius:20px;}"
                                      "#homeProgramCard:focus{border:2px solid %2;}")
                           .arg(rgba(pale(card.accent, 90)), card.accent.name()));
    auto* column = new QVBoxLayout(tap);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    auto* icon = iconLabel(card.icon, card.accent, 22, tap);
    top->addWidget(icon);
    top->addStretch(1);
    auto* badge = label(card.badge, tap, styled(t.text.labelSmall, 10, 700, card.accent));
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:9px;padding:2px 8px;").arg(rgba(pale(card.accent, 30))));
    top->addWidget(badge);
    column->addLayout(top);
    auto* title = label(card.title, tap, styled(t.text.titleMedium, 14.5, 800, QColor(0x1E, 0x29, 0x3B)));
    // 228 is the tile's 260 less its two side margins of 16. A longer title ends in dots, while
    // the accessible name given to the tile keeps it whole.
    title->setText(title->fontMetrics().elidedText(card.title, Qt::ElideRight, 228));
    column->addWidget(title);
    auto* description = label(card.description, tap, styled(t.text.bodySmall, 11.5, 400, QColor(0x64, 0x74, 0x8B)));
    description->setWordWrap(true);
    // Room for two lines and 2 pixels more, so a long description cannot push "Learn more" out of
    // the fixed card height.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(description);
    column->addStretch(1);
    auto* more = new QHBoxLayout();
    more->setSpacing(4);
    more->addWidget(label(QStringLiteral("Learn more"), tap, styled(t.text.labelMedium, 12, 700, card.accent)));
    more->addWidget(MaterialIcons::label(u"arrow_forward", card.accent, 14, tap));
    more->addStretch(1);
    column->addLayout(more);
    auto* tilt = new ThreeDTiltCard(tap, 0.08, 20, parent);
    // The tilt card wraps the tile but has no action of its own; focus given to it goes on to the
    // tile, which handles the keys.
    tilt->setFocusProxy(tap);
    return tilt;
}

QWidget* PatientHome::buildHeader(QWidget* parent) {
    // Besides the band itself this sets heroSlot_, wellness_ and search_, which redrawHero(),
    // redrawGreeting() and showEvent() use later.
    const AppThemeData& t = AppTheme::current();
    const AppColors& c = t.colors;
    auto* band = new QFrame(parent);
    band->setObjectName(QStringLiteral("homeHeader"));
    band->setStyleSheet(QStringLiteral("#homeHeader{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %1,stop:1 %2);"
                                       "border-bottom-left-radius:28px;border-bottom-right-radius:28px;}")
                            .arg(c.primaryContainer.name(), c.surface.name()));
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(18, 14, 18, 18);
    column->setSpacing(12);

    auto* top = new QHBoxLayout();
    auto* where = new QVBoxLayout();
    where->setSpacing(2);
    where->addWidget(label(QStringLiteral("Find doctors near you"), band, styled(t.text.labelMedium, 12, 500, c.onSurfaceVariant)));
    auto* place = new QHBoxLayout();
    place->setSpacing(4);
    place->addWidget(iconLabel(u"location_on", c.primary, 16, band));
    place->addWidget(label(QStringLiteral("India"), band, styled(t.text.titleMedium, 15, 800, c.onSurface)));
    place->addStretch(1);
    where->addLayout(place);
    top->addLayout(where, 1);
    // Adds the button straight to the top row, so the order of the calls is the order on screen.
    // The action is copied into the click handler and may be empty.
    auto iconButton = [&](QStringView icon, const QString& tip, const QString& name, std::function<void()> action) {
        auto* b = new QPushButton(band);
        b->setObjectName(name);
        b->setIcon(MaterialIcons::icon(icon, c.onPrimary, 20));
        b->setToolTip(tip);
        // The button shows an icon only, so the tip serves as its name for screen readers.
        b->setAccessibleName(tip);
        b->setProperty("variant", "tonal");
        b->setFixedSize(40, 40);
        connect(b, &QPushButton::clicked, this, [action = std::move(action)] {
            if (action) action();
        });
        top->addWidget(b);
    };
    iconButton(u"notifications", QStringLiteral("Orders"), QStringLiteral("homeOrdersButton"), navigation_.openOrders);
    iconButton(u"person", QStringLiteral("Profile"), QStringLiteral("homeProfileButton"), navigation_.openProfile);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), band);
    refresh->setObjectName(QStringLiteral("homeRefreshButton"));
    refresh->setToolTip(QStringLiteral("Reload your consultations (F5)"));
    refresh->setProperty("variant", "text");
    connect(refresh, &QPushButton::clicked, this, &PatientHome::refresh);
    top->addWidget(refresh);
    column->addLayout(top);

    // Holds the place of the hero card between the top row and the greeting. It stays empty until
    // redrawHero() finds an upcoming appointment.
    heroSlot_ = new QVBoxLayout();
    heroSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(heroSlot_);

    // Uses whatever name is known now; redrawGreeting() puts in a better one when the session or
    // the profile delivers it.
    auto* wellness = new WellnessHero(greetingTitle(greetingName(services_.get<AuthProvider>().user(), loaders_.profile->profile())),
                                      QStringLiteral("A little care for yourself, every day. Your appointments and "
                                                     "healthy habits are right here."),
                                      false, band);
    wellness->setObjectName(QStringLiteral("homeGreeting"));
    wellness_ = wellness;
    column->addWidget(wellness);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(12);
    auto* journal = new WellnessAction(MaterialIcons::icon(u"restaurant", Qt::white, 22), QStringLiteral("My daily journal"),
                                       QStringLiteral("Meals, water & progress"),
                                       [this] {
                                           if (navigation_.openDiet) navigation_.openDiet();
                                       },
                                       ThreeDIconVariant::emerald, band);
    auto* appointments = new WellnessAction(MaterialIcons::icon(u"event", Qt::white, 22),
                                            QStringLiteral("My appointments"), QStringLiteral("See your consultations"),
                                            [this] {
                                                if (navigation_.openConsultations) navigation_.openConsultations();
                                            },
                                            ThreeDIconVariant::emerald, band);
    // Keeps the two buttons from growing taller than their content needs when the band has height
    // to spare.
    for (WellnessAction* action : {journal, appointments}) action->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    actions->addWidget(journal, 1);
    actions->addWidget(appointments, 1);
    column->addLayout(actions);

    search_ = new QLineEdit(band);
    search_->setObjectName(QStringLiteral("homeSearch"));
    search_->setPlaceholderText(QStringLiteral("Search Allopathy, Ayurveda & Homeopathy Doctors, Specialties or Diseases"));
    search_->setAccessibleName(QStringLiteral("Search doctors"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(48);
    // The icon only says what the field is for: a graphic, not an unnamed button.
    AccessibleNames::addDecoration(search_, MaterialIcons::icon(u"search", c.primary, 22), QLineEdit::LeadingPosition);
    // The sliders stand where the clear button goes while the field is empty.
    QAction* sliders = search_->addAction(MaterialIcons::icon(u"tune", c.onSurfaceVariant, 20), QLineEdit::TrailingPosition);
    // Shown while the field is empty and hidden with the first character. The action itself is the
    // connection's context, so the connection ends with it.
    connect(search_, &QLineEdit::textChanged, sliders, [sliders](const QString& text) { sliders->setVisible(text.isEmpty()); });
    // The search starts on Return and not while typing. Blanks around the text are cut off first.
    connect(search_, &QLineEdit::returnPressed, this, [this] { openDoctorSearch(search_->text().trimmed()); });
    column->addWidget(search_);
    return band;
}

QWidget* PatientHome::buildHero(const Json& appointment, QWidget* parent) {
    const AppThemeData& t = AppTheme::current();
    // Decides the look of the whole card: accent, border, icon, heading, pill and which join
    // button is made.
    const bool joinable = canJoin(appointment);
    const QColor accent = joinable ? kJoinGreen : kWaitTeal;
    // The buttons keep just this id and not the appointment. When clicked they look the row up in
    // the feed again, so they work with its newest state. Taking the text form allows an id stored
    // as a number.
    const QString id = json::text(json::at(appointment, "id"));
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("homeHero"));
    // A joinable call gets a border 2 wide in the full accent; one still to come gets 1 in a paler
    // tone.
    card->setStyleSheet(QStringLiteral("#homeHero{background:%1;border:%2px solid %3;border-radius:20px;}")
                            .arg(QStringLiteral("#F0FDF4"), joinable ? QStringLiteral("2") : QStringLiteral("1"),
                                 joinable ? accent.name() : rgba(pale(accent, 110))));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto* heading = new QHBoxLayout();
    heading->addWidget(iconLabel(joinable ? u"videocam" : u"calendar_today", accent, 22, card));
    heading->addWidget(label(joinable ? QStringLiteral("CONSULTATION READY • JOIN NOW") : QStringLiteral("UPCOMING CONSULTATION"),
                             card, styled(t.text.labelLarge, 12, 900, accent), QStringLiteral("heroHeading")),
                       1);
    auto* pill = label(readyPill(appointment), card, styled(t.text.labelSmall, 11, 800, joinable ? Qt::white : accent),
                       QStringLiteral("heroPill"));
    pill->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;padding:3px 10px;")
                            .arg(joinable ? accent.name() : rgba(pale(accent, 40))));
    heading->addWidget(pill);
    column->addLayout(heading);

    auto* doctor = new QHBoxLayout();
    doctor->setSpacing(12);
    doctor->addWidget(iconLabel(u"account_circle", accent, 40, card), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(3);
    lines->addWidget(label(cleanDocName(json::at(appointment, "doctor_name")), card,
                           styled(t.text.titleLarge, 17, 900, t.colors.onSurface), QStringLiteral("heroDoctor")));
    auto* specialty = label(heroSpecialtyLine(appointment), card, styled(t.text.bodyMedium, 13, 500, t.colors.onSurfaceVariant),
                            QStringLiteral("heroSpecialty"));
    specialty->setWordWrap(true);
    lines->addWidget(specialty);
    auto* when = new QHBoxLayout();
    when->setSpacing(6);
    when->addWidget(iconLabel(u"calendar_today", t.colors.onSurfaceVariant, 14, card));
    when->addWidget(label(json::str(appointment, "date"), card, styled(t.text.bodySmall, 12, 600, t.colors.onSurface),
                          QStringLiteral("heroDate")));
    when->addSpacing(10);
    when->addWidget(iconLabel(u"schedule", t.colors.onSurfaceVariant, 14, card));
    when->addWidget(label(heroTimeText(appointment), card, styled(t.text.bodySmall, 12, 600, t.colors.onSurface),
                          QStringLiteral("heroTime")));
    when->addStretch(1);
    lines->addLayout(when);
    doctor->addLayout(lines, 1);
    column->addLayout(doctor);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    auto* join = new QPushButton(card);
    // joinCall() finds the button by this name, to switch it off and on around the request.
    join->setObjectName(QStringLiteral("heroJoin"));
    if (joinable) {
        join->setText(QStringLiteral("Join Video Call Now"));
        join->setIcon(MaterialIcons::icon(u"videocam", Qt::white, 18));
        join->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:10px;padding:8px 16px;font-weight:700;}"
                                           "QPushButton:disabled{background:#9CA3AF;}")
                                .arg(accent.name()));
        // The card can be rebuilt while a join is still running; the new button must then start
        // disabled as well.
        join->setEnabled(!joining_);
        connect(join, &QPushButton::clicked, this, [this, id] { fireAndForget(joinCall(id)); });
    } else {
        join->setText(QStringLiteral("Join Call (Opens 5m before)"));
        join->setIcon(MaterialIcons::icon(u"lock_clock", t.colors.onSurfaceVariant, 18));
        join->setProperty("variant", "tonal");
        // Too early to join: the button tells when it opens and has no click handler.
        join->setEnabled(false);
    }
    buttons->addWidget(join);
    auto* reports = new QPushButton(MaterialIcons::icon(u"folder", accent, 18),
                                    QStringLiteral("Upload / Manage Reports"), card);
    reports->setObjectName(QStringLiteral("heroReports"));
    reports->setProperty("variant", "outlined");
    connect(reports, &QPushButton::clicked, this, [this, id] { manageReports(id); });
    buttons->addWidget(reports);
    auto* all = new QPushButton(MaterialIcons::icon(u"open_in_new", accent, 18),
                                QStringLiteral("View All Consultations"), card);
    all->setObjectName(QStringLiteral("heroAllConsultations"));
    all->setProperty("variant", "text");
    connect(all, &QPushButton::clicked, this, [this] {
        if (navigation_.openConsultations) navigation_.openConsultations();
    });
    buttons->addWidget(all);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return card;
}

QWidget* PatientHome::buildRecentList(QWidget* parent) {
    const AppThemeData& t = AppTheme::current();
    const AppColors& c = t.colors;
    const PatientHomeFeed& feed = *loaders_.home;
    // Checked before the list, because a feed that is still loading may be empty too and must not
    // be reported as having no appointments.
    if (feed.loadingRecent()) {
        auto* area = new QWidget(parent);
        area->setObjectName(QStringLiteral("homeRecentLoading"));
        area->setFixedHeight(90);
        auto* l = new QVBoxLayout(area);
        auto* bar = new QProgressBar(area);
        // A range of 0 to 0 makes the bar show activity without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumWidth(200);
        bar->setAccessibleName(QStringLiteral("Loading appointments"));
        l->addWidget(bar, 0, Qt::AlignCenter);
        return area;
    }
    // An empty list offers the way to a first booking in place of a blank space.
    if (feed.recent().empty()) {
        auto* card = new QFrame(parent);
        card->setObjectName(QStringLiteral("homeRecentEmpty"));
        card->setProperty("card", true);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 14, 16, 14);
        row->addWidget(iconLabel(u"event", c.primary, 28, card));
        auto* texts = new QVBoxLayout();
        texts->addWidget(label(QStringLiteral("No recent appointments"), card, styled(t.text.titleMedium, 15, 800, c.onSurface)));
        texts->addWidget(label(QStringLiteral("Book an online consultation to see it here."), card,
                               styled(t.text.bodySmall, 12, 400, c.onSurfaceVariant)));
        row->addLayout(texts, 1);
        auto* find = new QPushButton(QStringLiteral("Find doctor"), card);
        find->setObjectName(QStringLiteral("homeFindDoctor"));
        connect(find, &QPushButton::clicked, this, [this] {
            if (navigation_.openDoctors) navigation_.openDoctors();
        });
        row->addWidget(find);
        return card;
    }
    // The row's height equals the fixed height of the cards below, and it scrolls freely instead
    // of by pages.
    auto* row = new HomeRow(164, 12, false, parent);
    row->setObjectName(QStringLiteral("homeRecentRow"));
    for (const Json& appointment : feed.recent()) {
        // Created without a parent, since addCard() gives it one. That call comes last, when the
        // button and the labels exist and can get the row's event filter.
        auto* card = new QFrame();
        card->setObjectName(QStringLiteral("homeRecentCard"));
        card->setProperty("card", true);
        card->setFixedSize(330, 164);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(4);
        auto* caption = new QHBoxLayout();
        caption->addWidget(label(QStringLiteral("ONLINE CONSULT"), card, styled(t.text.labelSmall, 11, 900, c.primary)), 1);
        auto* chip = label(statusChipText(appointment), card, styled(t.text.labelSmall, 9, 900, c.primary),
                           QStringLiteral("homeStatusChip"));
        chip->setStyleSheet(QStringLiteral("background:%1;border-radius:9px;padding:2px 8px;").arg(c.primaryContainer.name()));
        caption->addWidget(chip);
        column->addLayout(caption);
        column->addWidget(label(cleanDocName(json::at(appointment, "doctor_name")), card,
                                styled(t.text.titleMedium, 15, 800, c.onSurface)));
        column->addWidget(label(json::str(appointment, "date") + QStringLiteral(" • ") + json::str(appointment, "time"), card,
                                styled(t.text.bodySmall, 12, 500, c.onSurfaceVariant)));
        const QString system = medicalSystem(appointment);
        // The line is left out when the appointment names no medical system, so that no empty
        // label takes up space.
        if (!system.isEmpty()) column->addWidget(label(system.toUpper(), card, styled(t.text.labelSmall, 10, 800, c.primary)));
        column->addStretch(1);
        auto* open = new QPushButton(QStringLiteral("Open appointment"), card);
        open->setProperty("variant", "outlined");
        connect(open, &QPushButton::clicked, this, [this] {
            // The navigation call takes no id, so each of these buttons opens the same
            // consultations page.
            if (navigation_.openConsultations) navigation_.openConsultations();
        });
        column->addWidget(open, 0, Qt::AlignRight);
        row->addCard(card);
    }
    return row;
}

void PatientHome::build() {
    // Set at the start, because redraw() at the end of this method does nothing while it is false.
    // It also keeps showEvent() from building a second time.
    built_ = true;
    const AppThemeData& t = AppTheme::current();
    const AppColors& c = t.colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("homeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* centred = new CenteredColumn(1220, 0, 0, 24);
    scroll->setWidget(centred);
    // Kept as a plain widget. It is the object whose first paint starts buildLower(), and
    // buildLower() casts it back to a CenteredColumn.
    content_ = centred;
    QVBoxLayout* page = centred->column();
    page->setSpacing(10);

    page->addWidget(buildHeader(centred));

    auto* body = new QWidget(centred);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 4, 18, 0);
    column->setSpacing(10);
    page->addWidget(body);

    // The carousel.
    auto* carousel = new HomeRow(172, 12, true, body);
    carousel->setObjectName(QStringLiteral("homeCarousel"));
    for (const CarouselCard& card : carouselCards()) {
        // Copied out of the loop's card, so the click handler holds no reference to it.
        const HomeTarget target = card.target;
        // The name joins the two title halves with a blank, while the visible title further down
        // breaks the line between them.
        auto* tap = new HomeTap(card.titleFirst + QLatin1Char(' ') + card.titleSecond, [this, target] { run(target); });
        tap->setObjectName(QStringLiteral("homeCarouselCard"));
        // The same 172 as given to the row, so the card fills it.
        tap->setFixedHeight(172);
        tap->setStyleSheet(QStringLiteral("#homeCarouselCard{border-radius:22px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,"
                                          "stop:0 #2563EB,stop:1 #0B1F4B);}#homeCarouselCard:focus{border:3px solid #FBBF24;}"));
        auto* row = new QHBoxLayout(tap);
        row->setContentsMargins(22, 18, 18, 18);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(6);
        texts->addWidget(label(card.titleFirst + QLatin1Char('\n') + card.titleSecond, tap, styled(t.text.titleLarge, 20, 900, Qt::white)));
        auto* text = label(card.text, tap, styled(t.text.bodySmall, 12.5, 400, QColor(255, 255, 255, 220)));
        text->setWordWrap(true);
        // The description is cut after two lines, which keeps "Explore now" inside the fixed
        // height.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(text);
        texts->addStretch(1);
        texts->addWidget(label(QStringLiteral("Explore now  →"), tap, styled(t.text.labelLarge, 13, 800, Qt::white)));
        row->addLayout(texts, 1);
        auto* circle = new QLabel(tap);
        circle->setFixedSize(72, 72);
        circle->setAlignment(Qt::AlignCenter);
        circle->setPixmap(MaterialIcons::pixmap(card.icon, Qt::white, 34, devicePixelRatioF()));
        // A radius of 36 on a square of 72 makes a full circle.
        circle->setStyleSheet(QStringLiteral("background:rgba(255,255,255,50);border-radius:36px;"));
        row->addWidget(circle, 0, Qt::AlignVCenter);
        carousel->addCard(tap);
    }
    column->addWidget(carousel);

    // The service tiles.
    column->addWidget(sectionHeading(QStringLiteral("What are you looking for?"), {}, {}, body));
    services_grid_ = new HomeServiceGrid(body);
    for (const ServiceTile& tile : serviceTiles()) {
        const HomeTarget target = tile.target;
        auto* tap = new HomeTap(tile.title, [this, target] { run(target); });
        tap->setObjectName(QStringLiteral("homeServiceTile"));
        tap->setStyleSheet(QStringLiteral("#homeServiceTile{background:white;border:1px solid %1;border-radius:18px;}"
                                          "#homeServiceTile:focus{border:2px solid %2;}")
                               .arg(c.outlineVariant.name(), c.primary.name()));
        auto* row = new QHBoxLayout(tap);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        row->addWidget(new ThreeDIconBadge(MaterialIcons::icon(tile.icon, Qt::white, 22), 42, 22,
                                           ThreeDIconVariant::teal, {c.primary, c.secondary}, tap));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(label(tile.title, tap, styled(t.text.titleMedium, 15, 900, c.onSurface)));
        texts->addWidget(label(tile.subtitle, tap, styled(t.text.bodySmall, 12, 400, c.onSurfaceVariant)));
        row->addLayout(texts, 1);
        row->addWidget(iconLabel(u"chevron_right", c.onSurfaceVariant, 18, tap));
        // The grid lays out the tilt card, and the tile inside follows. The focus goes to the
        // tile, as it is the part that answers keys.
        auto* tilt = new ThreeDTiltCard(tap, 0.07, 18, services_grid_);
        tilt->setFocusProxy(tap);
        services_grid_->addTile(tilt);
    }
    column->addWidget(services_grid_);
    // buildLower() appends its sections to this same body and column.
    body_ = body;
    bodyColumn_ = column;
    // The sections under the fold are built after the first frame, so the portal opens at once.
    content_->installEventFilter(this);
    // The lower sections do not exist yet, so this first call draws the hero card only.
    redraw();
}

bool PatientHome::eventFilter(QObject* watched, QEvent* event) {
    // Several paints can come before the timer fires; lowerQueued_ lets just the first of them
    // start it.
    if (watched == content_ && event->type() == QEvent::Paint && !lowerBuilt_ && !lowerQueued_) {
        lowerQueued_ = true;
        // A delay of 0 runs the building after the present event is done. Adding widgets in the
        // middle of a paint would change the layout that is being drawn.
        QTimer::singleShot(0, this, &PatientHome::buildLower);
    }
    return QWidget::eventFilter(watched, event);
}

void PatientHome::buildLower() {
    // A second call would add all the sections twice.
    if (lowerBuilt_) return;
    lowerBuilt_ = true;
    // The filter has done its work, and the page's later events need not pass through it.
    content_->removeEventFilter(this);
    const AppThemeData& t = AppTheme::current();
    const AppColors& c = t.colors;
    QWidget* body = body_;
    QVBoxLayout* column = bodyColumn_;
    // The cast relies on build() having made content_ a CenteredColumn.
    QVBoxLayout* page = static_cast<CenteredColumn*>(content_)->column();

    // Adds a freely scrolling row of program cards to the body, so each call below is placed under
    // the section heading made just before it.
    auto addCardRow = [&](std::span<const ProgramCard> cards, int height, const QString& name) {
        auto* row = new HomeRow(height, 12, false, body);
        row->setObjectName(name);
        for (const ProgramCard& card : cards) {
            QWidget* w = programCard(card, nullptr);
            // Fixed to the row's height, so cards with short and long descriptions line up.
            w->setFixedHeight(height);
            row->addCard(w);
        }
        column->addWidget(row);
    };

    column->addWidget(sectionHeading(QStringLiteral("Consult by Medical System"), QStringLiteral("All Streams"),
                                     [this] { openDoctorSearch(QString(), QStringLiteral("all")); }, body));
    addCardRow(medicalSystems(), 158, QStringLiteral("homeSystemsRow"));

    column->addWidget(sectionHeading(QStringLiteral("Specialized Clinical Programs"), QStringLiteral("All Specialists"),
                                     [this] { run(HomeTarget::Doctors); }, body));
    addCardRow(clinicalPrograms(), 172, QStringLiteral("homeProgramsRow"));

    // The referral banner.
    {
        // The whole banner is one large button with the same target as the smaller one inside it.
        auto* banner = new HomeTap(QStringLiteral("Refer & Earn"), [this] { run(HomeTarget::Referral); }, body);
        banner->setObjectName(QStringLiteral("homeReferralBanner"));
        banner->setStyleSheet(QStringLiteral("#homeReferralBanner{border-radius:20px;background:qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                                             "stop:0 #0F766E,stop:1 #16A34A);}#homeReferralBanner:focus{border:3px solid #FBBF24;}"));
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(18, 14, 18, 14);
        row->setSpacing(14);
        auto* gift = new QLabel(banner);
        gift->setFixedSize(48, 48);
        gift->setAlignment(Qt::AlignCenter);
        // Drawn for this page's own pixel density, because the label has no pixmap to take one
        // from.
        gift->setPixmap(MaterialIcons::pixmap(u"card_giftcard", QColor(0xFB, 0xBF, 0x24), 26, devicePixelRatioF()));
        gift->setStyleSheet(QStringLiteral("background:rgba(255,255,255,50);border-radius:24px;"));
        row->addWidget(gift);
        auto* texts = new QVBoxLayout();
        auto* line = new QHBoxLayout();
        line->addWidget(label(QStringLiteral("REFER & EARN 50 COINS 🪙"), banner, styled(t.text.titleMedium, 15, 900, Qt::white)));
        auto* value = label(QStringLiteral("₹50 Value"), banner, styled(t.text.labelSmall, 11, 800, QColor(0x14, 0x53, 0x2D)));
        value->setStyleSheet(QStringLiteral("background:#FBBF24;border-radius:9px;padding:2px 8px;"));
        line->addWidget(value);
        line->addStretch(1);
        texts->addLayout(line);
        auto* text = label(QStringLiteral("Friends get 30 coins instant joining bonus! You get 30 coins on signup + 20 coins on "
                                          "their 1st consultation."),
                           banner, styled(t.text.bodySmall, 12, 400, Qt::white));
        text->setWordWrap(true);
        texts->addWidget(text);
        row->addLayout(texts, 1);
        // The doubled "&&" shows as a single "&"; one alone would be read as a shortcut mark.
        auto* share = new QPushButton(QStringLiteral("Share && Earn"), banner);
        share->setObjectName(QStringLiteral("homeShareAndEarn"));
        share->setIcon(MaterialIcons::icon(u"arrow_forward", QColor(0x14, 0x53, 0x2D), 16));
        // Puts the arrow after the text instead of before it.
        share->setLayoutDirection(Qt::RightToLeft);
        share->setStyleSheet(QStringLiteral("QPushButton{background:#FBBF24;color:#14532D;border-radius:10px;padding:8px 14px;font-weight:800;}"));
        // The push button takes its own mouse release, so a click here does not tap the banner as
        // well and open the referral page twice.
        connect(share, &QPushButton::clicked, this, [this] { run(HomeTarget::Referral); });
        row->addWidget(share);
        column->addWidget(banner);
    }

    column->addWidget(sectionHeading(QStringLiteral("Interactive Health Calculators"), QStringLiteral("Try All"),
                                     [this] { run(HomeTarget::BmiCalculator); }, body));
    addCardRow(healthCalculators(), 158, QStringLiteral("homeCalculatorsRow"));

    column->addWidget(sectionHeading(QStringLiteral("Mindful Wellness & Studio"), QStringLiteral("Start Routine"),
                                     [this] { run(HomeTarget::Breathwork); }, body));
    // Wraps the single card as a span of length 1, so it can go through the same helper as the
    // lists. The span points at the object that breathworkCard() refers to; programCard() makes
    // the copy that lasts.
    addCardRow(std::span<const ProgramCard>(&breathworkCard(), 1), 158, QStringLiteral("homeBreathworkRow"));

    column->addWidget(sectionHeading(QStringLiteral("Find the right doctor for you"), QStringLiteral("View all"),
                                     [this] { run(HomeTarget::Doctors); }, body));
    // An empty row that marks the place. redrawSpecialties() swaps it for a filled one at the end
    // of this method.
    specialtyRow_ = new HomeRow(92, 10, false, body);
    specialtyRow_->setObjectName(QStringLiteral("homeSpecialtyRow"));
    column->addWidget(specialtyRow_);

    column->addWidget(sectionHeading(QStringLiteral("Search doctors by symptoms"), {}, {}, body));
    auto* symptomBox = new QWidget(body);
    auto* symptomFlow = new QHBoxLayout(symptomBox);
    symptomFlow->setContentsMargins(0, 0, 0, 0);
    symptomFlow->setSpacing(8);
    for (const QString& symptom : symptoms()) {
        auto* chip = new QPushButton(symptom, symptomBox);
        chip->setAccessibleName(symptom);
        chip->setObjectName(QStringLiteral("homeSymptomChip"));
        chip->setProperty("variant", "outlined");
        // The chip's text is itself the search query.
        connect(chip, &QPushButton::clicked, this, [this, symptom] { openDoctorSearch(symptom); });
        symptomFlow->addWidget(chip);
    }
    symptomFlow->addStretch(1);
    column->addWidget(symptomBox);

    column->addWidget(sectionHeading(QStringLiteral("Recent appointments"), QStringLiteral("View all"),
                                     [this] { run(HomeTarget::Consultations); }, body));
    // Stays empty here; redrawRecent() puts the loading bar, the empty card or the row of
    // appointments into it.
    recentSlot_ = new QVBoxLayout();
    recentSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(recentSlot_);

    {
        auto* care = new QFrame(body);
        care->setObjectName(QStringLiteral("homeCareCard"));
        care->setProperty("card", true);
        auto* row = new QHBoxLayout(care);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        row->addWidget(new ThreeDIconBadge(MaterialIcons::icon(u"verified_user", Qt::white, 22), 44, 22,
                                           ThreeDIconVariant::emerald, {}, care));
        auto* texts = new QVBoxLayout();
        texts->addWidget(label(QStringLiteral("Your care, organised"), care, styled(t.text.titleMedium, 15, 800, c.onSurface)));
        auto* text = label(QStringLiteral("Appointments, prescriptions, bills and medicine orders in one place."), care,
                           styled(t.text.bodySmall, 12, 400, c.onSurfaceVariant));
        text->setWordWrap(true);
        texts->addWidget(text);
        row->addLayout(texts, 1);
        column->addWidget(care);
    }

    // Owned by the page. The referral card gets it by reference, so the state has to live as long
    // as that card does.
    referral_ = new ReferralInfoState(loaders_.repository(), this);
    column->addWidget(new PatientReferralCard(services_, *referral_, body));
    // Started after the card has been made, so the card is already there when the reply arrives.
    fireAndForget(referral_->load());
    // Takes up the spare height on tall windows, so the sections stay together at the top.
    page->addStretch(1);

    // Now that lowerBuilt_ is set, this call fills the recent and specialty places as well.
    redraw();
}

void PatientHome::redraw() {
    // The feed can change at any stage of building, so each stage draws just the parts that exist:
    // nothing, then the hero, then all three.
    if (!built_) return;
    redrawHero();
    if (!lowerBuilt_) return;
    redrawRecent();
    redrawSpecialties();
}

void PatientHome::redrawHero() {
    // The feed's appointments and the present time together decide which one is shown, or that
    // there is none.
    const std::optional<Json> chosen = upcomingAppointment(loaders_.home->recent(), services_.get<Clock>().nowUtc());
    // Leaves the card alone when the appointment is the same, so a reload does not take the focus
    // from its buttons. The second test covers the start and the end: no appointment and no card
    // means nothing to do, while an appointment without a card still has to be built.
    if (chosen == heroShown_ && (hero_ != nullptr) == chosen.has_value()) return;
    // Stored together with the card: whenever hero_ is set, heroShown_ holds its appointment.
    // joinCall() relies on this when it reads it without a test.
    heroShown_ = chosen;
    if (hero_) {
        // Out of the page at once; deleted later, since the click that led here may still run.
        hero_->hide();
        hero_->setParent(nullptr);
        hero_->deleteLater();
        hero_ = nullptr;
    }
    if (!chosen) return;
    hero_ = buildHero(*chosen, content_);
    // Adding it to the slot also moves it from content_ into the header band, which is where the
    // slot's layout belongs.
    heroSlot_->addWidget(hero_);
}

void PatientHome::redrawRecent() {
    const PatientHomeFeed& feed = *loaders_.home;
    // A text that stands for what is shown: "loading", or all rows written out one after another.
    // Any changed field in any row changes the text, and an empty list gives an empty one.
    QString key = feed.loadingRecent() ? QStringLiteral("loading") : QString();
    if (!feed.loadingRecent()) {
        for (const Json& row : feed.recent()) key += QString::fromUtf8(json::dump(row));
    }
    // The widget is tested too, because an empty list has an empty key, which equals the initial
    // one. Without that test the "No recent appointments" card would not appear the first time.
    if (recent_ && key == recentShown_) return;
    recentShown_ = key;
    if (recent_) {
        // Removed in the same way as the hero card: gone from view at once, deleted when the
        // running click is over.
        recent_->hide();
        recent_->setParent(nullptr);
        recent_->deleteLater();
    }
    recent_ = buildRecentList(content_);
    recentSlot_->addWidget(recent_);
}

void PatientHome::redrawSpecialties() {
    const QStringList labels = specialtyLabels();
    // The count lets the first call through: the placeholder row has no cards, so it is replaced
    // even if the labels equal the empty list at the start.
    if (labels == specialtiesShown_ && specialtyRow_->cardCount() > 0) return;
    specialtiesShown_ = labels;
    // A new row is filled and then put in the old one's place, so the section keeps its position
    // between its heading and the symptoms.
    auto* fresh = new HomeRow(92, 10, false, specialtyRow_->parentWidget());
    fresh->setObjectName(QStringLiteral("homeSpecialtyRow"));
    const AppColors& c = AppTheme::current().colors;
    for (const QString& text : labels) {
        // A label's "&" is a letter, never a shortcut mark.
        auto* chip = new QPushButton(MaterialIcons::icon(u"local_hospital", c.primary, 18), QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The name and the search below use the text with its single "&"; only the visible label
        // has it doubled.
        chip->setAccessibleName(text);
        chip->setObjectName(QStringLiteral("homeSpecialtyChip"));
        chip->setProperty("variant", "outlined");
        chip->setMinimumHeight(44);
        connect(chip, &QPushButton::clicked, this, [this, text] { openDoctorSearch(text); });
        fresh->addCard(chip);
    }
    auto* layout = specialtyRow_->parentWidget()->layout();
    // replaceWidget() hands back the layout item of the old row, which the caller has to delete.
    // The old row itself is not deleted with it and is taken away below.
    delete layout->replaceWidget(specialtyRow_, fresh);
    specialtyRow_->hide();
    specialtyRow_->setParent(nullptr);
    specialtyRow_->deleteLater();
    // Later calls replace this row, so the member must not keep pointing at the one about to be
    // deleted.
    specialtyRow_ = fresh;
}

QCoro::Task<void> PatientHome::joinCall(QString appointmentId) {
    // The page can be closed while the server is answering. After each wait this pointer is tested
    // before a member is used. The id is taken by value for the same reason: the caller's string
    // may be gone.
    QPointer<PatientHome> self(this);
    // One join at a time, even if a second click comes from a card that was rebuilt in the
    // meantime.
    if (joining_) co_return;
    joining_ = true;
    if (hero_) {
        // Switched off at once, so the user sees that the click was taken.
        if (auto* join = hero_->findChild<QPushButton*>(QStringLiteral("heroJoin"))) join->setEnabled(false);
    }
    // Failures are collected as text instead of leaving early, so the code after the try block
    // resets joining_ and the button for success and failure alike.
    QString failure;
    Json reply;
    try {
        // The repository is a temporary, but it lives until the whole co_await expression has
        // finished, so the request may use it.
        const Outcome<Json> outcome = co_await attempt(PortalRepository(services_).joinConsultation(appointmentId));
        if (!self) co_return;
        if (!outcome.ok()) {
            failure = errorText(outcome.error);
        } else {
            reply = *outcome.value;
            // A reply counts as success only if it is a map with a non-empty "join_url"; the room
            // cannot be opened without that address.
            if (!reply.is_object()) failure = errorText(std::make_exception_ptr(FormatError(QStringLiteral("join reply is not a map"))));
            else if (json::str(reply, "join_url").isEmpty())
                failure = QStringLiteral("Exception: Meeting session could not be opened.");
        }
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    joining_ = false;
    if (hero_) {
        // The card may have been replaced while waiting, so the button is looked up again. It
        // comes back on only if the appointment now shown can be joined; a card for a later call
        // keeps its disabled button.
        if (auto* join = hero_->findChild<QPushButton*>(QStringLiteral("heroJoin")); join && canJoin(*heroShown_))
            join->setEnabled(true);
    }
    if (!failure.isEmpty()) {
        // If the user has gone to another page meanwhile, the message is dropped and does not
        // appear over that page.
        if (isVisible()) {
            MessageOptions options;
            options.kind = MessageKind::error;
            options.background = kJoinFailureOrange;
            MessageBar::show(this, failure, std::move(options));
        }
        co_return;
    }
    // Stands in when the feed no longer holds the appointment: the room then gets an object with
    // the id alone.
    Json appointment = Json::object({{"id", json::toStd(appointmentId)}});
    // Reads the feed after the wait, so a row that was reloaded in between is used in its new
    // form.
    for (const Json& row : loaders_.home->recent()) {
        if (json::text(json::at(row, "id")) == appointmentId) {
            appointment = row;
            break;
        }
    }
    // Someone who has left the page is not pulled into the call. The join button is already usable
    // again at this point.
    if (!isVisible()) co_return;
    if (hooks_.openRoom) {
        // The doctor's name and the address come from the join reply and not from the feed's row.
        co_await hooks_.openRoom(appointment, json::str(reply, "doctor_name"), json::str(reply, "join_url"));
        if (!self) co_return;
    }
    // Reached once the room's task has ended. The appointment's state may have changed during the
    // call, so the feed is read again.
    silentReload();
}

void PatientHome::manageReports(const QString& appointmentId) {
    if (!hooks_.openReports) return;
    // As in joinCall(), the id alone serves if the feed has no such row.
    Json appointment = Json::object({{"id", json::toStd(appointmentId)}});
    for (const Json& row : loaders_.home->recent()) {
        if (json::text(json::at(row, "id")) == appointmentId) appointment = row;
    }
    QPointer<PatientHome> self(this);
    // The callback may be called after the page is gone, so it holds a QPointer and then does
    // nothing.
    hooks_.openReports(appointment, [self] {
        if (self) self->silentReload();
    });
}

QCoro::Task<void> PatientHome::showProgramDetails(ProgramCard card) {
    // Takes the card by value, since the caller's copy need not outlast the wait below. A card
    // without sheet data opens nothing.
    if (!card.sheet) co_return;
    const ProgramSheet sheet = *card.sheet;
    const AppThemeData& t = AppTheme::current();
    QPointer<PatientHome> self(this);
    // Has no parent yet; BottomSheet::open() receives it further down, once it is filled.
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("homeProgramSheet"));
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(20, 4, 20, 16);
    outer->setSpacing(10);
    auto* header = new QHBoxLayout();
    auto* icon = new QLabel(content);
    icon->setFixedSize(52, 52);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(MaterialIcons::pixmap(card.icon, card.accent, 28, devicePixelRatioF()));
    icon->setStyleSheet(QStringLiteral("background:%1;border-radius:14px;").arg(rgba(pale(card.accent, 35))));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout();
    auto* badge = label(sheet.badge.toUpper(), content, styled(t.text.labelSmall, 10, 700, Qt::white), QStringLiteral("programSheetBadge"));
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;padding:2px 8px;").arg(card.accent.name()));
    titles->addWidget(badge, 0, Qt::AlignLeft);
    titles->addWidget(label(sheet.title, content, styled(t.text.titleLarge, 18, 900, QColor(0x0F, 0x17, 0x2A)),
                            QStringLiteral("programSheetTitle")));
    header->addLayout(titles, 1);
    auto* close = new QPushButton(content);
    close->setObjectName(QStringLiteral("programSheetClose"));
    close->setIcon(MaterialIcons::icon(u"close", AppTheme::current().colors.onSurfaceVariant, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setProperty("variant", "text");
    // Closes without a result, so the test at the end finds no "search" and the user stays on the
    // page.
    connect(close, &QPushButton::clicked, content, [content] { BottomSheet::close(content); });
    header->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(header);

    // Only the middle part scrolls. The header above and the search button below stay in view
    // however long the texts are.
    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget();
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* description = label(sheet.description, inner, styled(t.text.bodyMedium, 13, 400, QColor(0x47, 0x55, 0x69)));
    description->setWordWrap(true);
    column->addWidget(description);
    column->addWidget(label(QStringLiteral("Key Clinical Offerings"), inner, styled(t.text.titleMedium, 15, 800, QColor(0x0F, 0x17, 0x2A))));
    for (const QString& offering : sheet.offerings) {
        auto* row = new QHBoxLayout();
        row->addWidget(iconLabel(u"check_circle", card.accent, 18, inner), 0, Qt::AlignTop);
        auto* text = label(offering, inner, styled(t.text.bodyMedium, 13, 400, QColor(0x1E, 0x29, 0x3B)), QStringLiteral("programOffering"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    column->addWidget(label(QStringLiteral("Common Conditions & Symptoms"), inner, styled(t.text.titleMedium, 15, 800, QColor(0x0F, 0x17, 0x2A))));
    auto* chips = new QGridLayout();
    chips->setSpacing(8);
    for (int i = 0; i < sheet.conditions.size(); ++i) {
        auto* chip = label(sheet.conditions.at(i), inner, styled(t.text.labelSmall, 11, 700, card.accent), QStringLiteral("programCondition"));
        chip->setAlignment(Qt::AlignCenter);
        chip->setStyleSheet(QStringLiteral("background:%1;border:1px solid %2;border-radius:12px;padding:4px 10px;")
                                .arg(rgba(pale(card.accent, 18)), rgba(pale(card.accent, 80))));
        // Three chips to a row: chip 4 goes to row 4 / 3 = 1, column 4 % 3 = 1.
        chips->addWidget(chip, i / 3, i % 3);
    }
    column->addLayout(chips);
    column->addStretch(1);
    scroll->setWidget(inner);
    // The stretch gives all spare height to the scrolling part.
    outer->addWidget(scroll, 1);

    auto* find = new QPushButton(MaterialIcons::icon(u"search", Qt::white, 18), sheet.buttonText(), content);
    find->setObjectName(QStringLiteral("programSheetFind"));
    find->setMinimumHeight(44);
    find->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:12px;font-weight:800;}"
                                       "QPushButton:focus{border:2px solid #0F172A;}")
                            .arg(card.accent.name()));
    // The button does not search by itself. It closes the sheet with the result "search", and the
    // coroutine goes on from there when the sheet is gone.
    connect(find, &QPushButton::clicked, content, [content] { BottomSheet::close(content, QStringLiteral("search")); });
    outer->addWidget(find);
    // Focus given to the sheet lands on its main button, so the keyboard can press it right away.
    content->setFocusProxy(find);

    // Suspends until the sheet is closed and yields the value passed to close().
    const QVariant result = co_await BottomSheet::open(this, content, 0.78);
    if (!self) co_return;
    // Any other way of closing leaves the result different from "search", and nothing follows. The
    // specialty comes from the local copy of the sheet data, which the wait did not affect.
    if (result.toString() == QLatin1String("search")) openDoctorSearch(sheet.specialty, QStringLiteral("all"));
}
