/*
 * Draws the repertorization screen of one case and keeps it in step with the shared
 * RepertorizationProvider. A user action becomes a coroutine task on the provider; its changed
 * signal then calls sync, which updates the author header, both tabs, the tray, the buttons and
 * the results from the provider's state. The frame is built once in the constructor, while
 * breadcrumbs, tray rows and result cards are thrown away and made anew when a remembered copy or
 * revision differs. A chosen remedy leaves through the onAddToPrescription callback, directly or
 * after a look-up by name.
 */
#include "features/repertorization/presentation/repertorization_panel.h"
#include "core/widgets/accessible_names.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_button.h"
#include "features/cases/presentation/searchable_dropdown_field.h"
#include "features/repertorization/data/repertorization_repository.h"
#include "features/repertorization/presentation/repertorization_provider.h"
#include "features/repertorization/presentation/repertory_sheets.h"
#include "features/repertorization/presentation/rubric_list.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Marks what belongs to the AI: its button, the re-analyze icon, and the title, summary and cards
// of its opinion.
const QColor kPurple(0x6A, 0x1B, 0x9A);
// The two default texts stand in the header while no author is chosen, or when the chosen one
// lacks a display name or a title.
const QString kDefaultAuthorName = QStringLiteral("All Classical Authors");
const QString kDefaultRepertoryTitle = QStringLiteral("Complete Classical Repertory");
// The tabs keep this height whatever they show, so the tray and results below do not jump; longer
// lists scroll inside.
constexpr int kTabAreaHeight = 430;
// An upper limit on the ranking cards: a reply with 25 remedies shows the first 10, one with 4
// shows all 4.
constexpr int kRankedShown = 10;

// Many of these texts come from the server or the user. Plain format is set because a QLabel
// otherwise guesses the format and would render something like "<b>" as markup. The style name is
// left as a dynamic property instead of setting a font here.
QLabel* plain(const QString& text, const char* style, QWidget* parent, const QString& objectName = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QString::fromLatin1(style));
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    return label;
}

QString css(const QColor& color) { return AppTheme::cssColor(color); }

// A button text shows an "&" as itself, never as a shortcut mark.
QString buttonText(const QString& text) {
    // Works on a copy, as replace changes the string in place. "Skin & hair" becomes "Skin &&
    // hair", which Qt draws as a single "&".
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}


// A card that acts as one button: a click, Return or Space emits clicked.
class ClickableCard : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

Q_SIGNALS:
    void clicked();

protected:
    // Only a left-button release inside the card counts, so a press can be taken back by dragging
    // off the card. A push button on the card takes its own mouse events, which is why adding a
    // remedy does not also fold the card.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            Q_EMIT clicked();
            return;
        }
        // Other keys go to the base class so that they can travel on to the parent, for example to
        // move the focus; the keys handled above stop here.
        QFrame::keyPressEvent(event);
    }
};

// One of the three weight buttons of a tray row: filled in its weight's colour when it is the
// rubric's weight, outlined otherwise.
class WeightButton : public QAbstractButton {
public:
    // Weight and state are fixed at construction. A changed weight shows up because syncTray
    // replaces the whole row, not because the button is updated.
    WeightButton(int weight, bool current, const QColor& color, QWidget* parent)
        : QAbstractButton(parent), current_(current), color_(color) {
        setText(QString::number(weight));
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setProperty("current", current);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The ring is drawn centred on this outline, so half its width lies outside it. With focus
        // the pen is 2.5 wide, which puts 1.25 outside; the inset of 1.5 keeps that from being
        // clipped at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        // The button paints itself completely, so the keyboard focus has to be shown here too: by
        // the thicker ring.
        p.setPen(QPen(color_, hasFocus() ? 2.5 : 1.2));
        p.setBrush(current_ ? color_ : QColor(Qt::transparent));
        p.drawEllipse(r);
        QFont f = font();
        f.setPixelSize(13);
        f.setBold(current_);
        p.setFont(f);
        p.setPen(current_ ? QColor(Qt::white) : color_);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool current_;
    QColor color_;
};

QFrame* noteBox(const QString& text, const QString& objectName, bool italic, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(objectName);
    // The selector names the frame, so the background does not spread to the label inside. The
    // object name therefore has to be usable as a style sheet id, without blanks for instance.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: #F5F5F5; border-radius: 8px; }").arg(objectName));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* label = plain(text, "bodySmall", box, objectName + QStringLiteral("Text"));
    label->setWordWrap(true);
    if (italic) label->setStyleSheet(QStringLiteral("font-style: italic; color: #555555;"));
    layout->addWidget(label);
    return box;
}

QLabel* pill(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = plain(text, "labelSmall", parent, QStringLiteral("aiPill"));
    // The fill is a copy of the text colour at 12 percent opacity, so each pill gets a matching
    // pale background from a single colour.
    QColor fill = color;
    fill.setAlphaF(0.12);
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 10px;").arg(css(fill), css(color)));
    return label;
}

QString textOr(const Json& map, std::string_view key, const QString& fallback) {
    // An empty text counts as missing, so a key that is present but blank also gives the fallback.
    const QString value = json::str(map, key);
    return value.isEmpty() ? fallback : value;
}

// A matched or missing rubric given as a rubric object is listed by its full text; a plain text
// as itself.
QString rubricLine(const Json& entry) {
    if (entry.is_object()) return json::str(entry, "full_text");
    return json::text(entry);
}

}  // namespace

// ---- Texts and colours ----

const QStringList& RepertorizationPanel::quickChips() {
    // Each entry is both the label of a chip and the exact text it searches for. The list is built
    // on first use and kept for the life of the program, so returning a reference is fine.
    static const QStringList chips = {"Headache", "Anxiety", "Fever", "Cough", "Stomach pain", "Skin eruption",
                                      "Sleep sleeplessness", "Vertigo", "Joints pain", "Weakness debility"};
    return chips;
}

QString RepertorizationPanel::coverageText(double coverage) {
    // Coverage is a fraction: 0.666 becomes 66.6 and is shown as 67%. The value is not limited
    // here, so 1.2 would read 120% although the bar next to it stops at full.
    return QString::number(static_cast<qint64>(std::llround(coverage * 100))) + QLatin1Char('%');
}

QColor RepertorizationPanel::coverageColor(double coverage) {
    // Both limits belong to the better colour: 0.8 is green, 0.5 orange. The raw fraction decides,
    // not the rounded text, so 0.796 is written as 80% and still drawn orange.
    if (coverage >= 0.8) return QColor(0x2E, 0x7D, 0x32);
    if (coverage >= 0.5) return QColor(0xEF, 0x6C, 0x00);
    return QColor(0xC6, 0x28, 0x28);
}

QString RepertorizationPanel::stockBadgeText(const Json& entry) {
    // An empty text tells remedyCard to draw no badge at all. That differs from a status that is
    // present but not one of those below, which ends in the last line as not in inventory.
    if (!json::has(entry, "stock_status")) return {};
    const QString status = json::str(entry, "stock_status");
    // The quantity is optional and taken in its text form, so a number and a text read alike. A
    // low stock of 4 gives "Low Stock (4 left)"; without a quantity the bracket is dropped.
    const std::optional<QString> quantity =
        json::has(entry, "stock_quantity") ? std::optional<QString>(json::text(json::at(entry, "stock_quantity"))) : std::nullopt;
    if (status == QLatin1String("in_stock")) {
        return QStringLiteral("✅ In Stock") + (quantity ? QStringLiteral(" (%1)").arg(*quantity) : QString());
    }
    if (status == QLatin1String("low_stock")) {
        return QStringLiteral("⚠ Low Stock") + (quantity ? QStringLiteral(" (%1 left)").arg(*quantity) : QString());
    }
    if (status == QLatin1String("out_of_stock")) return QStringLiteral("❌ Out of Stock");
    return QStringLiteral("📦 Not in inventory");
}

QColor RepertorizationPanel::stockBadgeColor(const Json& entry) {
    // Tests the same three status values as stockBadgeText, so a new status has to be added in
    // both. Anything else gets the neutral grey that goes with the not-in-inventory text.
    const QString status = json::str(entry, "stock_status");
    if (status == QLatin1String("in_stock")) return QColor(0x2E, 0x7D, 0x32);
    if (status == QLatin1String("low_stock")) return QColor(0xEF, 0x6C, 0x00);
    if (status == QLatin1String("out_of_stock")) return QColor(0xC6, 0x28, 0x28);
    return QColor(0x54, 0x6E, 0x7A);
}

QString RepertorizationPanel::withoutPotency(const QString& remedyName) {
    // Matches a number followed by one or two of the letters c, x and m, together with the blanks
    // before it and everything after it. "Sulphur 200C at night" is cut to "Sulphur" and "Arnica
    // 30 CM" to "Arnica", while "Sulphur 30" stays whole because no letter follows the number.
    static const QRegularExpression potency(QStringLiteral(R"(\s*\b\d+\s*[cxmCXM]{1,2}\b.*$)"));
    QString stripped = remedyName;
    const QRegularExpressionMatch match = potency.match(stripped);
    if (match.hasMatch()) stripped.truncate(match.capturedStart());
    stripped = stripped.trimmed();
    // A name that consists of a potency only, such as "30C", would leave nothing; the full name is
    // returned then, so a look-up does not run with an empty text unless the name itself was
    // empty.
    return stripped.isEmpty() ? remedyName : stripped;
}

QColor RepertorizationPanel::weightColor(int weight) {
    // Weights 3 and 2 have colours of their own; every other value falls to grey, so an unexpected
    // weight from the server is still drawn. Tray bars and weight buttons both take their colour
    // from here.
    if (weight == 3) return QColor(0x1B, 0x5E, 0x20);
    if (weight == 2) return QColor(0x15, 0x65, 0xC0);
    return QColor(0x9E, 0x9E, 0x9E);
}

// ---- Construction ----

RepertorizationPanel::RepertorizationPanel(ServiceRegistry& services, const QString& clinicId, const QString& caseId,
                                           std::function<void(const Json& remedy)> onAddToPrescription, QWidget* parent)
    : QWidget(parent),
      services_(services),
      state_(services.get<RepertorizationProvider>()),
      clinicId_(clinicId),
      caseId_(caseId),
      onAddToPrescription_(std::move(onAddToPrescription)) {
    setObjectName(QStringLiteral("repertorizationPanel"));
    const AppColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    layout->addWidget(buildAuthorHeader());

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("repertoryTabs"));
    tabs_->setFixedHeight(kTabAreaHeight);
    // The order of the two tabs matters: the handler below recognises the search tab by its index
    // 1.
    tabs_->addTab(buildBrowseTab(), MaterialIcons::icon(u"account_tree", c.primary, 18), QStringLiteral("Browse"));
    tabs_->addTab(buildSearchTab(), MaterialIcons::icon(u"search", c.primary, 18), QStringLiteral("Search"));
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // The search tab is for typing: its field takes the focus as soon as it shows.
        if (index == 1) FormKeys::focusNow(searchField_);
    });
    layout->addWidget(tabs_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.outlineVariant)));
    layout->addWidget(divider);
    layout->addWidget(buildTray());

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    getRemedies_ = new ProgressButton(QStringLiteral("Get Remedies"), this);
    getRemedies_->setObjectName(QStringLiteral("getRemediesButton"));
    getRemedies_->setProperty("variant", QStringLiteral("filled"));
    getRemedies_->setIdleIcon(MaterialIcons::icon(u"science", Qt::white, 18));
    getRemedies_->setBusyText(QStringLiteral("Searching..."));
    aiAssistance_ = new ProgressButton(QStringLiteral("AI Assistance"), this);
    aiAssistance_->setObjectName(QStringLiteral("aiAssistanceButton"));
    aiAssistance_->setProperty("variant", QStringLiteral("filled"));
    // The colours apply to the enabled state only, so the disabled button keeps the look the theme
    // gives it.
    aiAssistance_->setStyleSheet(QStringLiteral("QPushButton:enabled { background: %1; color: white; }").arg(kPurple.name()));
    aiAssistance_->setIdleIcon(MaterialIcons::icon(u"auto_awesome", Qt::white, 18));
    aiAssistance_->setBusyText(QStringLiteral("AI Thinking..."));
    buttons->addWidget(getRemedies_, 1);
    buttons->addWidget(aiAssistance_, 1);
    layout->addLayout(buttons);
    reanalyze_ = new QPushButton(MaterialIcons::icon(u"refresh", kPurple, 18), QStringLiteral("Re-analyze current case details"), this);
    reanalyze_->setObjectName(QStringLiteral("reanalyzeButton"));
    reanalyze_->setProperty("variant", QStringLiteral("text"));
    layout->addWidget(reanalyze_, 0, Qt::AlignRight);

    auto* hintBox = new QFrame(this);
    hintBox->setObjectName(QStringLiteral("hintBox"));
    QColor hintFill = c.primary;
    hintFill.setAlphaF(0.06);
    hintBox->setStyleSheet(QStringLiteral("QFrame#hintBox { background: %1; border-radius: 8px; }").arg(css(hintFill)));
    auto* hintLayout = new QHBoxLayout(hintBox);
    hintLayout->setContentsMargins(10, 8, 10, 8);
    hintLayout->addWidget(MaterialIcons::label(u"lightbulb", c.primary, 18, hintBox), 0, Qt::AlignTop);
    hint_ = plain(QString(), "bodySmall", hintBox, QStringLiteral("hintText"));
    hint_->setWordWrap(true);
    hintLayout->addWidget(hint_, 1);
    layout->addWidget(hintBox);

    error_ = plain(QString(), "bodySmall", this, QStringLiteral("panelError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.error)));
    layout->addWidget(error_);

    // A fixed container whose content syncResults replaces, so the ranking or the AI opinion keeps
    // its place at the bottom of the panel.
    results_ = new QWidget(this);
    results_->setObjectName(QStringLiteral("panelResults"));
    resultsLayout_ = new QVBoxLayout(results_);
    resultsLayout_->setContentsMargins(0, 0, 0, 0);
    resultsLayout_->setSpacing(10);
    layout->addWidget(results_);

    connect(getRemedies_, &QPushButton::clicked, this, [this] { run(state_.repertorize(clinicId_, caseId_)); });
    // When an AI result is already held, the button only brings it back into view and sends
    // nothing. A fresh analysis of the same case is asked for with the re-analyze button below.
    connect(aiAssistance_, &QPushButton::clicked, this, [this] {
        if (state_.aiResult()) {
            state_.showExistingAi();
        } else {
            run(state_.runAiAnalysis(clinicId_, caseId_));
        }
    });
    connect(reanalyze_, &QPushButton::clicked, this, [this] { run(state_.runAiAnalysis(clinicId_, caseId_)); });

    // A new panel starts with the filter the shared state holds and without results of a query
    // that its own empty search field would not explain.
    filterField_->setText(state_.filterText());
    // An empty query is how this panel asks the provider to drop its results. It is sent only when
    // there are some, so an ordinary opening causes no extra search.
    if (!state_.searchResults().empty()) run(state_.search(clinicId_, QString()));

    // Connected after all widgets exist, since sync touches nearly every one of them. The panel is
    // the receiver, so Qt cuts the connection when the panel is destroyed, which matters because
    // the provider lives on.
    connect(&state_, &RepertorizationProvider::changed, this, &RepertorizationPanel::sync);
    FormKeys::focusOnShow(this, chapterPicker_);
    // The first drawing is done by hand: the provider may already hold data from an earlier panel
    // and need not signal again.
    sync();
}

void RepertorizationPanel::addToPrescription(const Json& remedy) {
    // The callback may be left out, in which case the choice has no effect. It may also close this
    // panel, so code that goes on after this call has to check first that the panel still exists.
    if (onAddToPrescription_) onAddToPrescription_(remedy);
}

RepertorizationPanel::~RepertorizationPanel() = default;

// Hands the task over without waiting for it. No result comes back here: the outcome reaches the
// screen through the provider's state and its changed signal.
void RepertorizationPanel::run(QCoro::Task<void> task) { fireAndForget(std::move(task)); }

void RepertorizationPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the panel reappears, for example after a tab change. The
    // flag limits loading to the first one, and a panel that is built but not shown requests
    // nothing.
    if (started_) return;
    started_ = true;
    fireAndForget(start());
}

QCoro::Task<void> RepertorizationPanel::start() {
    // The provider and the clinic id are copied into the coroutine because this panel may be
    // destroyed while the authors load. After the first wait no member may be touched any more;
    // caseId_ is read only before it.
    RepertorizationProvider* state = &state_;
    const QString clinicId = clinicId_;
    state->prepareForCase(caseId_);
    // The tray is loaded alongside and not awaited, so the case's rubrics need not wait for the
    // authors and chapters.
    fireAndForget(state->loadSelectedRubrics(clinicId, caseId_));
    // The provider outlives the panel, so the chapters still follow the authors if it closes.
    co_await state->loadAuthors(clinicId);
    co_await state->loadChapters(clinicId);
}

// ---- Author header ----

QWidget* RepertorizationPanel::buildAuthorHeader() {
    // Creates the labels empty; their texts come from syncAuthorHeader, so the header can follow
    // an author change without being built again.
    const AppColors& c = AppTheme::current().colors;
    authorHeader_ = new QFrame(this);
    authorHeader_->setObjectName(QStringLiteral("authorHeader"));
    authorHeader_->setProperty("card", true);
    auto* layout = new QHBoxLayout(authorHeader_);
    layout->setContentsMargins(14, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(MaterialIcons::label(u"menu_book", c.primary, 24, authorHeader_));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    authorName_ = plain(QString(), "titleSmall", authorHeader_, QStringLiteral("authorName"));
    authorName_->setWordWrap(true);
    authorBadge_ = plain(QString(), "labelSmall", authorHeader_, QStringLiteral("authorBadge"));
    authorBadge_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 1px 8px;")
                                    .arg(css(c.primaryContainer), css(c.onPrimaryContainer)));
    top->addWidget(authorName_, 0);
    top->addWidget(authorBadge_, 0, Qt::AlignVCenter);
    top->addStretch(1);
    texts->addLayout(top);
    authorTitle_ = plain(QString(), "bodySmall", authorHeader_, QStringLiteral("authorTitle"));
    authorTitle_->setWordWrap(true);
    authorTitle_->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.onSurfaceVariant)));
    texts->addWidget(authorTitle_);
    layout->addLayout(texts, 1);
    auto* change = new QPushButton(MaterialIcons::icon(u"swap_horiz", c.primary, 18), QStringLiteral("Change Author"), authorHeader_);
    change->setObjectName(QStringLiteral("changeAuthorButton"));
    change->setProperty("variant", QStringLiteral("outlined"));
    layout->addWidget(change, 0, Qt::AlignVCenter);
    connect(change, &QPushButton::clicked, this, [this] { fireAndForget(changeAuthor()); });
    return authorHeader_;
}

void RepertorizationPanel::syncAuthorHeader() {
    // The header stays hidden until the author list has arrived. It also stays hidden when that
    // list is empty, since there would be nothing to change to.
    authorHeader_->setVisible(!state_.authors().empty());
    const auto& author = state_.selectedAuthor();
    authorName_->setText(author && !author->displayName.isEmpty() ? author->displayName : kDefaultAuthorName);
    authorBadge_->setText(author ? author->badgeOrDefault() : QStringLiteral("Classical"));
    authorTitle_->setText(author && !author->repertoryTitle.isEmpty() ? author->repertoryTitle : kDefaultRepertoryTitle);
}

QCoro::Task<void> RepertorizationPanel::changeAuthor() {
    // The dialog and the request below both suspend this coroutine, and the panel can be closed
    // meanwhile. The guarded pointer turns null then and is tested after each wait.
    QPointer<RepertorizationPanel> self(this);
    // A copy of the list, because the index that comes back refers to the list that was shown,
    // even if the provider has loaded a new one since.
    const std::vector<RepertoryAuthor> authors = state_.authors();
    const std::optional<int> index = co_await RepertorySheets::chooseAuthor(this, authors, state_.selectedAuthor());
    // The order of the tests matters: a destroyed panel first, then a dialog closed without a
    // choice, then an index outside the copied list. Each ends the change with the old author
    // still selected.
    if (!self || !index || *index < 0 || *index >= static_cast<int>(authors.size())) co_return;
    RepertorizationProvider* state = &state_;
    co_await state->selectAuthor(clinicId_, authors[static_cast<std::size_t>(*index)]);
    // The query on screen is asked again of the new author rather than left unanswered.
    if (self && !searchField_->text().trimmed().isEmpty()) searchNow(searchField_->text());
}

// ---- Browse tab ----

QWidget* RepertorizationPanel::buildBrowseTab() {
    const AppColors& c = AppTheme::current().colors;
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("browseTab"));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(8, 10, 8, 4);
    layout->setSpacing(8);

    chapterPicker_ = new SearchableDropdownField(QStringLiteral("Body Part / Chapter"), u"account_tree", {}, std::nullopt, tab);
    chapterPicker_->setObjectName(QStringLiteral("chapterPicker"));
    layout->addWidget(chapterPicker_);
    // The filter is emptied before the chapter changes, since words typed for the old level would
    // hide rows of the new one. The picker can hand over a text that is no chapter, so only a name
    // from the loaded list is requested.
    connect(chapterPicker_, &SearchableDropdownField::valueChosen, this, [this](const QString& chapter) {
        filterField_->clear();
        if (state_.chapters().contains(chapter)) run(state_.selectChapter(clinicId_, chapter));
    });

    breadcrumbRow_ = new QScrollArea(tab);
    // The member is held under a more general type, so the scroll area's own settings need this
    // cast; it is valid because the object was created as a QScrollArea one line earlier.
    auto* crumbScroll = static_cast<QScrollArea*>(breadcrumbRow_);
    breadcrumbRow_->setObjectName(QStringLiteral("breadcrumbRow"));
    crumbScroll->setFrameShape(QFrame::NoFrame);
    crumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    crumbScroll->setWidgetResizable(true);
    crumbScroll->setFixedHeight(40);
    breadcrumbHost_ = new QWidget(crumbScroll);
    auto* crumbLayout = new QHBoxLayout(breadcrumbHost_);
    crumbLayout->setContentsMargins(0, 0, 0, 0);
    crumbLayout->setSpacing(2);
    crumbScroll->setWidget(breadcrumbHost_);
    layout->addWidget(breadcrumbRow_);

    filterField_ = new QLineEdit(tab);
    filterField_->setObjectName(QStringLiteral("filterField"));
    AccessibleNames::addDecoration(filterField_, MaterialIcons::icon(u"filter_list", c.onSurfaceVariant, 18));
    layout->addWidget(filterField_);
    // Listens to textChanged and not textEdited, so clearing the field from code also empties the
    // filter in the provider. The handlers that clear the field before moving to another level
    // depend on this.
    connect(filterField_, &QLineEdit::textChanged, this, [this](const QString& text) { state_.setFilterText(text); });

    browseStack_ = new QStackedWidget(tab);
    browseStack_->setObjectName(QStringLiteral("browseStack"));
    auto* loading = new QProgressBar(browseStack_);
    loading->setObjectName(QStringLiteral("browseLoading"));
    // A range from 0 to 0 turns a QProgressBar into a moving busy indicator without a percentage.
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setFixedHeight(4);
    auto* loadingPage = new QWidget(browseStack_);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addWidget(loading);
    loadingLayout->addStretch(1);
    // This list and the one in the search tab read the same provider through the same model class;
    // the source decides which of the provider's rows they show.
    browseList_ = new RubricListView(new RubricListModel(state_, RubricListModel::Source::Browse), browseStack_);
    browseList_->setObjectName(QStringLiteral("browseList"));
    auto* empty = plain(QStringLiteral("No items."), "bodyMedium", browseStack_, QStringLiteral("browseEmpty"));
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* nothing = new QWidget(browseStack_);  // no chapter chosen yet
    // The order of adding fixes the page numbers: 0 blank, 1 loading, 2 the list, 3 empty, 4 the
    // failure. syncBrowse picks pages 0, 1 and 3 by number, so a new page belongs at the end.
    browseStack_->addWidget(nothing);
    browseStack_->addWidget(loadingPage);
    browseStack_->addWidget(browseList_);
    browseStack_->addWidget(empty);
    // A level that failed to load is not a level without rubrics: the reason, and the same level again.
    const FailurePage browseFailure = failurePage(browseStack_, QStringLiteral("browseError"),
                                                  {.heading = QStringLiteral("The rubrics could not be loaded.")});
    browseFailure_ = browseFailure.page;
    browseFailureText_ = browseFailure.text;
    browseStack_->addWidget(browseFailure_);
    connect(browseFailure.retry, &QPushButton::clicked, this, [this] {
        // The last breadcrumb is the level on screen, so going back to it loads that same level
        // again. With three crumbs this asks for index 2.
        run(state_.navigateBack(clinicId_, static_cast<int>(state_.breadcrumbs().size()) - 1));
    });
    layout->addWidget(browseStack_, 1);

    connect(browseList_, &RubricListView::toggleRequested, this, [this](int row) {
        // The row number may no longer exist by the time the signal is handled; rubricAt gives
        // null then and the click is ignored.
        if (const RepertoryRubric* rubric = browseList_->rubricModel()->rubricAt(row)) toggleRubric(*rubric);
    });
    connect(browseList_, &RubricListView::rowClicked, this, &RepertorizationPanel::onBrowseRowClicked);
    FormKeys::tabOrder({chapterPicker_, filterField_, browseList_});
    return tab;
}

void RepertorizationPanel::onBrowseRowClicked(int row) {
    const RepertoryRubric* rubric = browseList_->rubricModel()->rubricAt(row);
    // Only rubrics with sub-rubrics open; the others act through their checkbox alone.
    if (!rubric || !rubric->hasChildren() || !rubric->hasId()) return;
    // The sub-rubrics are a new list, so the filter typed for the current one must not carry over
    // to them.
    filterField_->clear();
    run(state_.drillInto(clinicId_, *rubric));
}

void RepertorizationPanel::toggleRubric(const RepertoryRubric& rubric) {
    // The checkboxes of both tabs and the rows of the search list end up here. The provider's tray
    // decides the direction: a rubric already in it is detached, any other attached. A rubric
    // without an id never counts as selected.
    if (rubric.hasId() && state_.isSelected(rubric.id)) {
        run(state_.detach(clinicId_, caseId_, rubric.id));
    } else {
        run(state_.attach(clinicId_, caseId_, rubric));
    }
}

void RepertorizationPanel::rebuildBreadcrumbs() {
    std::vector<QString> crumbs;
    for (const BreadcrumbEntry& entry : state_.breadcrumbs()) crumbs.push_back(entry.fullText);
    // sync runs on every change of the provider, mostly with the same path. Comparing with the
    // crumbs last drawn avoids replacing the links each time, which would take the focus from one
    // that has it.
    if (crumbs == shownCrumbs_) return;
    shownCrumbs_ = crumbs;
    auto* layout = static_cast<QHBoxLayout*>(breadcrumbHost_->layout());
    LayoutItems::discardWidgets(layout);
    const AppColors& c = AppTheme::current().colors;
    for (int i = 0; i < static_cast<int>(crumbs.size()); ++i) {
        if (i > 0) layout->addWidget(MaterialIcons::label(u"chevron_right", c.onSurfaceVariant, 16, breadcrumbHost_));
        // The last crumb is the level on screen and is a plain label; the ones before it are
        // links. For "Mind", "Anxiety", "Night" the first two can be clicked and the third cannot.
        const bool last = i == static_cast<int>(crumbs.size()) - 1;
        if (last) {
            auto* current = plain(crumbs[static_cast<std::size_t>(i)], "labelLarge", breadcrumbHost_, QStringLiteral("breadcrumbCurrent"));
            current->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(css(c.onSurface)));
            layout->addWidget(current);
        } else {
            auto* link = new QPushButton(buttonText(crumbs[static_cast<std::size_t>(i)]), breadcrumbHost_);
            link->setObjectName(QStringLiteral("breadcrumb_%1").arg(i));
            link->setProperty("variant", QStringLiteral("text"));
            link->setStyleSheet(QStringLiteral("color: %1; padding: 4px 6px; min-height: 0px;").arg(css(c.primary)));
            link->setCursor(Qt::PointingHandCursor);
            // The index is captured by value and is the breadcrumb level to return to. It stays
            // correct as long as the path does, and a changed path replaces the links.
            connect(link, &QPushButton::clicked, this, [this, i] {
                filterField_->clear();
                run(state_.navigateBack(clinicId_, i));
            });
            layout->addWidget(link);
        }
    }
    layout->addStretch(1);
}

void RepertorizationPanel::syncBrowse() {
    chapterPicker_->setOptions(state_.chapters());
    chapterPicker_->setValue(state_.selectedChapter());
    rebuildBreadcrumbs();
    // With fewer than two crumbs there is no higher level to go back to, so the row gives its
    // space to the list.
    breadcrumbRow_->setVisible(state_.breadcrumbs().size() >= 2);
    const bool chapter = state_.selectedChapter().has_value();
    filterField_->setVisible(chapter);
    // Counts all rows of the level, not those the filter lets through, so the number does not
    // shrink while the user types.
    filterField_->setPlaceholderText(QStringLiteral("Filter %1 items...").arg(state_.currentItems().size()));
    // The field normally leads and the provider follows. Only an emptied filter is copied back,
    // for when the provider reset it by itself; writing any other text would interfere with the
    // user's typing.
    if (filterField_->text() != state_.filterText() && state_.filterText().isEmpty()) filterField_->clear();
    QWidget* page = browseStack_->widget(0);
    // The order of the tests decides what is shown: loading first, then a failure, then an empty
    // list. A failed level would otherwise pass for one without rubrics. "No items." also appears
    // when the filter matches none of the loaded rows.
    if (chapter) {
        if (state_.isBrowseLoading()) {
            page = browseStack_->widget(1);
        } else if (state_.levelError()) {
            browseFailureText_->setText(*state_.levelError());
            page = browseFailure_;
        } else if (state_.filteredIndexes().empty()) {
            page = browseStack_->widget(3);
        } else {
            page = browseList_;
        }
    }
    browseStack_->setCurrentWidget(page);
}

// ---- Search tab ----

QWidget* RepertorizationPanel::buildSearchTab() {
    const AppColors& c = AppTheme::current().colors;
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("searchTab"));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(8, 10, 8, 4);
    layout->setSpacing(8);

    searchField_ = new QLineEdit(tab);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setClearButtonEnabled(true);
    AccessibleNames::addDecoration(searchField_, MaterialIcons::icon(u"search", c.onSurfaceVariant, 18));
    layout->addWidget(searchField_);

    // Each edit stops this single-shot timer and a long enough text starts it again, so fast
    // typing leads to one request. The field is read when the timer fires, which means the text
    // searched is the latest one.
    searchDebounce_ = new QTimer(this);
    searchDebounce_->setObjectName(QStringLiteral("searchDebounce"));
    searchDebounce_->setSingleShot(true);
    searchDebounce_->setInterval(kSearchDebounceMs);
    connect(searchDebounce_, &QTimer::timeout, this, [this] { run(state_.search(clinicId_, searchField_->text())); });
    // The clear button and deleting the whole query both arrive here as an empty text.
    connect(searchField_, &QLineEdit::textEdited, this, &RepertorizationPanel::onSearchEdited);
    // textChanged also reports text set by code, such as that of a chip, so the marks follow the
    // field however it was filled. Case is ignored: typing "fever" marks the Fever chip, "fever at
    // night" marks none.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) onSearchEdited(text);
        for (QPushButton* chip : chips_) {
            const bool on = chip->property("chip").toString().compare(text, Qt::CaseInsensitive) == 0;
            if (chip->isChecked() != on) chip->setChecked(on);
        }
    });
    // Return searches at once instead of waiting for the pause.
    connect(searchField_, &QLineEdit::returnPressed, this, [this] {
        // The same limit as for typing: after trimming, at least two characters are needed, so
        // Return on a single letter sends nothing.
        if (searchField_->text().trimmed().size() >= 2) searchNow(searchField_->text());
    });

    auto* chipScroll = new QScrollArea(tab);
    chipScroll->setObjectName(QStringLiteral("quickChips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    // The fixed height holds one line of chips; those that do not fit are reached by scrolling
    // sideways.
    chipScroll->setFixedHeight(48);
    auto* chipHost = new QWidget(chipScroll);
    auto* chipLayout = new QHBoxLayout(chipHost);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(6);
    chipHost->setStyleSheet(QStringLiteral("QPushButton[variant=\"chip\"]:checked { font-weight: 700; border: 1px solid %1; }")
                                .arg(css(c.primary)));
    for (const QString& label : quickChips()) {
        auto* chip = new QPushButton(buttonText(label), chipHost);
        chip->setObjectName(QStringLiteral("quickChip"));
        // The unescaped label is kept as a property because the button's own text may have its "&"
        // doubled and could not be compared with the search field.
        chip->setProperty("chip", label);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("variant", QStringLiteral("chip"));
        // The chip's size comes from the style sheet; fixing it once polished keeps the row from
        // squeezing the chips instead of scrolling.
        chip->ensurePolished();
        chip->setMinimumWidth(chip->sizeHint().width());
        chipLayout->addWidget(chip);
        chips_ << chip;
        // setText does not emit textEdited, so no pause is started for it; the search is therefore
        // sent straight away.
        connect(chip, &QPushButton::clicked, this, [this, label] {
            searchField_->setText(label);
            searchNow(label);
        });
    }
    chipLayout->addStretch(1);
    // The host gets at least the width of all chips, which makes the resizable scroll area scroll
    // instead of squeezing them. Chips of 80, 60 and 70 with a spacing of 6 give 86 + 66 + 76 =
    // 228, one spacing more than the 222 strictly needed.
    int rowWidth = 0;
    for (QPushButton* chip : chips_) rowWidth += chip->minimumWidth() + chipLayout->spacing();
    chipHost->setMinimumWidth(rowWidth);
    chipScroll->setWidget(chipHost);
    layout->addWidget(chipScroll);

    searchProgress_ = new QProgressBar(tab);
    searchProgress_->setObjectName(QStringLiteral("searchProgress"));
    searchProgress_->setRange(0, 0);
    searchProgress_->setTextVisible(false);
    searchProgress_->setFixedHeight(4);
    layout->addWidget(searchProgress_);

    searchStack_ = new QStackedWidget(tab);
    searchStack_->setObjectName(QStringLiteral("searchStack"));
    // 0: nothing searched yet.
    auto* idle = new QWidget(searchStack_);
    idle->setObjectName(QStringLiteral("searchIdle"));
    auto* idleLayout = new QVBoxLayout(idle);
    idleLayout->addStretch(1);
    idleLayout->addWidget(MaterialIcons::label(u"search", c.primary, 40, idle), 0, Qt::AlignHCenter);
    // The figures in this text and the next are fixed wording; they are not counted from the
    // loaded data.
    auto* idleTitle = plain(QStringLiteral("Search all 54,129 rubrics of the complete classical repertory"), "titleSmall", idle);
    idleTitle->setAlignment(Qt::AlignCenter);
    idleTitle->setWordWrap(true);
    idleLayout->addWidget(idleTitle);
    auto* idleText = plain(QStringLiteral("Type any symptom, modality, sensation, or organ to query across all 31 repertory chapters instantly."),
                           "bodySmall", idle);
    idleText->setAlignment(Qt::AlignCenter);
    idleText->setWordWrap(true);
    idleLayout->addWidget(idleText);
    idleLayout->addStretch(2);
    // 1: no match.
    auto* noMatch = new QWidget(searchStack_);
    noMatch->setObjectName(QStringLiteral("searchNoMatch"));
    auto* noMatchLayout = new QVBoxLayout(noMatch);
    noMatchLayout->addStretch(1);
    noMatchLayout->addWidget(MaterialIcons::label(u"search_off", c.onSurfaceVariant, 40, noMatch), 0, Qt::AlignHCenter);
    noMatchText_ = plain(QString(), "titleSmall", noMatch, QStringLiteral("noMatchText"));
    noMatchText_->setAlignment(Qt::AlignCenter);
    noMatchText_->setWordWrap(true);
    noMatchLayout->addWidget(noMatchText_);
    auto* noMatchHint = plain(QStringLiteral("Try using simpler terms or search in the Browse tab by Body Part / Chapter."), "bodySmall", noMatch);
    noMatchHint->setAlignment(Qt::AlignCenter);
    noMatchHint->setWordWrap(true);
    noMatchLayout->addWidget(noMatchHint);
    noMatchLayout->addStretch(2);
    // 2: results.
    auto* found = new QWidget(searchStack_);
    found->setObjectName(QStringLiteral("searchFound"));
    auto* foundLayout = new QVBoxLayout(found);
    foundLayout->setContentsMargins(0, 0, 0, 0);
    resultsHeader_ = plain(QString(), "labelLarge", found, QStringLiteral("searchResultsHeader"));
    resultsHeader_->setWordWrap(true);
    foundLayout->addWidget(resultsHeader_);
    searchList_ = new RubricListView(new RubricListModel(state_, RubricListModel::Source::Search), found);
    searchList_->setObjectName(QStringLiteral("searchList"));
    foundLayout->addWidget(searchList_, 1);
    // 3: a first search running.
    auto* waiting = new QWidget(searchStack_);
    // syncSearch selects these pages by number, so they must be added in exactly this order, with
    // the failure page following as number 4.
    searchStack_->addWidget(idle);
    searchStack_->addWidget(noMatch);
    searchStack_->addWidget(found);
    searchStack_->addWidget(waiting);
    // 4: the search failed, which is not a search without matches.
    const FailurePage searchFailure = failurePage(searchStack_, QStringLiteral("searchError"),
                                                  {.heading = QStringLiteral("The search could not be run.")});
    searchFailureText_ = searchFailure.text;
    searchStack_->addWidget(searchFailure.page);
    // Retrying sends what the field holds now, which may differ from the query that failed.
    connect(searchFailure.retry, &QPushButton::clicked, this, [this] { searchNow(searchField_->text()); });
    layout->addWidget(searchStack_, 1);

    // In the search list a click anywhere on a row toggles the rubric, just like its checkbox. The
    // browse list differs: there a click on the row opens the sub-rubrics.
    auto toggleSearchRow = [this](int row) {
        if (const RepertoryRubric* rubric = searchList_->rubricModel()->rubricAt(row)) toggleRubric(*rubric);
    };
    connect(searchList_, &RubricListView::toggleRequested, this, toggleSearchRow);
    connect(searchList_, &RubricListView::rowClicked, this, toggleSearchRow);
    FormKeys::tabOrder({searchField_, searchList_});
    return tab;
}

void RepertorizationPanel::onSearchEdited(const QString& text) {
    // A pending search is dropped on every edit. Blank text then clears the results at once, two
    // or more characters start the pause anew, and a single character sends nothing. Typing "f",
    // "fe", "fev" quickly thus sends one request, for "fev".
    searchDebounce_->stop();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        run(state_.search(clinicId_, QString()));
    } else if (trimmed.size() >= 2) {
        searchDebounce_->start();
    }
    // Called directly because an edit need not change the provider, yet the header and the
    // no-match text quote the query in the field.
    syncSearch();
}

void RepertorizationPanel::searchNow(const QString& text) {
    // Stops the pause first; otherwise the same text would be searched a second time when the
    // timer ran out. Return, the chips, the retry button and an author change all take this road.
    searchDebounce_->stop();
    syncSearch();
    run(state_.search(clinicId_, text));
}

void RepertorizationPanel::syncSearch() {
    const auto& author = state_.selectedAuthor();
    // Without a named author the placeholder reads "Search rubrics across chapters...".
    const QString across = author && !author->displayName.isEmpty() ? author->displayName : QStringLiteral("chapters");
    searchField_->setPlaceholderText(QStringLiteral("Search rubrics across ") + across + QStringLiteral("..."));
    searchProgress_->setVisible(state_.isSearching());
    const QString query = searchField_->text().trimmed();
    // Page 3, the blank one, remains when a search is running and there are no earlier results to
    // show.
    int page = 3;
    // Results come first, even while a newer search runs, so the list does not blink between two
    // queries. A failure is reported only when nothing is running and the field holds a query; an
    // empty field leads back to the idle page.
    if (!state_.searchResults().empty()) {
        page = 2;
        // The query is filled in last. A "%1" typed by the user is then no longer taken for a
        // placeholder, as it would be if the count came after it.
        resultsHeader_->setText(QStringLiteral("Found %1 rubrics matching \"%2\"").arg(state_.searchResults().size()).arg(query));
    } else if (!state_.isSearching() && state_.searchError() && !query.isEmpty()) {
        page = 4;
        searchFailureText_->setText(*state_.searchError());
    } else if (!state_.isSearching()) {
        page = query.isEmpty() ? 0 : 1;
        noMatchText_->setText(QStringLiteral("No rubrics found for \"%1\"").arg(query));
    }
    searchStack_->setCurrentIndex(page);
}

// ---- Tray ----

QWidget* RepertorizationPanel::buildTray() {
    const AppColors& c = AppTheme::current().colors;
    auto* tray = new QWidget(this);
    tray->setObjectName(QStringLiteral("caseTray"));
    auto* layout = new QVBoxLayout(tray);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* head = new QHBoxLayout();
    head->addWidget(MaterialIcons::label(u"checklist", c.primary, 20, tray));
    trayHeader_ = plain(QString(), "titleSmall", tray, QStringLiteral("trayHeader"));
    head->addWidget(trayHeader_, 1);
    layout->addLayout(head);
    trayEmpty_ = plain(QStringLiteral("No rubrics added yet."), "bodySmall", tray, QStringLiteral("trayEmpty"));
    trayEmpty_->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.onSurfaceVariant)));
    layout->addWidget(trayEmpty_);
    // Holds nothing but the rows, so a position in this layout equals the position in the tray.
    // syncTray relies on that when it restores the focus.
    trayRows_ = new QVBoxLayout();
    trayRows_->setSpacing(6);
    layout->addLayout(trayRows_);
    return tray;
}

void RepertorizationPanel::syncTray() {
    const auto& tray = state_.selectedRubrics();
    trayHeader_->setText(QStringLiteral("Case Rubrics (%1)").arg(tray.size()));
    trayEmpty_->setVisible(tray.empty());
    // The count and the empty note above are cheap and set each time. The rows are rebuilt only
    // when the provider's tray revision has moved on, which avoids comparing the rubrics
    // themselves.
    if (shownTray_ == state_.trayRevision()) return;
    shownTray_ = state_.trayRevision();
    // The rows are made anew; a weight or remove button that had the focus hands it to the same
    // button of the row now at its place, not to whatever follows the tray.
    int focusRow = -1;
    QString focusName;
    if (QWidget* focused = QApplication::focusWidget()) {
        for (int i = 0; i < trayRows_->count(); ++i) {
            QWidget* old = trayRows_->itemAt(i)->widget();
            // The focused widget is looked up in the whole application, so only one inside a row
            // of this tray counts. Its row and object name have to be read before the rows are
            // discarded below.
            if (old && old->isAncestorOf(focused)) {
                focusRow = i;
                focusName = focused->objectName();
            }
        }
    }
    LayoutItems::discardWidgets(trayRows_);
    const AppColors& c = AppTheme::current().colors;
    for (std::size_t i = 0; i < tray.size(); ++i) {
        const SelectedRubric& entry = tray[i];
        // The id is copied because the click handlers run long after this loop, when the
        // provider's tray may have changed and the entry may be gone.
        const QString id = entry.rubric.id;
        auto* row = new QFrame(this);
        row->setObjectName(QStringLiteral("trayRow_%1").arg(i));
        // Addressing the frame by its own name keeps the border off the coloured bar inside, which
        // is a QFrame too.
        row->setStyleSheet(QStringLiteral("QFrame#%1 { background: palette(base); border: 1px solid %2; border-radius: 8px; }")
                               .arg(row->objectName(), css(c.outlineVariant)));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 8, 0);
        layout->setSpacing(8);
        auto* bar = new QFrame(row);
        bar->setFixedWidth(5);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(weightColor(entry.doctorWeight).name()));
        layout->addWidget(bar);
        auto* texts = new QVBoxLayout();
        texts->setContentsMargins(0, 6, 0, 6);
        texts->setSpacing(1);
        auto* text = plain(entry.rubric.fullText, "bodyMedium", row, QStringLiteral("trayText"));
        text->setWordWrap(true);
        texts->addWidget(text);
        auto* path = plain(QString(), "bodySmall", row, QStringLiteral("trayPath"));
        path->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.onSurfaceVariant)));
        path->setMinimumWidth(40);
        // A long path would otherwise force the whole panel wider. Ignoring its wanted width lets
        // the label shrink to 40 pixels; the tooltip carries the full path.
        path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        path->setText(entry.rubric.path);
        path->setToolTip(entry.rubric.path);
        texts->addWidget(path);
        layout->addLayout(texts, 1);
        for (int weight = 1; weight <= 3; ++weight) {
            auto* button = new WeightButton(weight, weight == entry.doctorWeight, weightColor(weight), row);
            // These names repeat in every row on purpose: the focus is handed on by looking for
            // the same name in another row.
            button->setObjectName(QStringLiteral("weight_%1").arg(weight));
            button->setToolTip(QStringLiteral("Weight %1").arg(weight));
            // Every click is sent, also one on the current weight. Nothing is redrawn here: the
            // ring fills when the provider's tray changes and the rows are rebuilt.
            connect(button, &QAbstractButton::clicked, this, [this, id, weight] { run(state_.updateWeight(clinicId_, caseId_, id, weight)); });
            layout->addWidget(button);
        }
        auto* remove = new QPushButton(MaterialIcons::icon(u"close", c.onSurfaceVariant, 18), QString(), row);
        remove->setObjectName(QStringLiteral("removeRubric"));
        remove->setToolTip(QStringLiteral("Remove from the case"));
        remove->setProperty("variant", QStringLiteral("text"));
        remove->setFixedSize(34, 34);
        remove->setStyleSheet(QStringLiteral("padding: 0; min-height: 0; min-width: 0;"));
        connect(remove, &QPushButton::clicked, this, [this, id] { run(state_.detach(clinicId_, caseId_, id)); });
        layout->addWidget(remove);
        trayRows_->addWidget(row);
    }
    if (focusRow >= 0 && !tray.empty()) {
        // After a removal the old position may lie past the end. With three rows and the last one
        // removed, focusRow is 2 and two rows remain, so min(2, 1) gives row 1 and its remove
        // button gets the focus. When the tray has become empty, nothing is focused here.
        QWidget* row = trayRows_->itemAt(std::min(focusRow, trayRows_->count() - 1))->widget();
        if (auto* button = row->findChild<QWidget*>(focusName)) FormKeys::focusNow(button);
    }
}

// ---- Buttons, hint, error ----

void RepertorizationPanel::syncButtons() {
    // The ranking and the AI analysis block each other: while either runs, none of the three
    // buttons can start another request, but only the button whose request is running shows its
    // busy text.
    const bool busy = state_.isRepertorizing() || state_.isAiLoading();
    const bool trayEmpty = state_.selectedRubrics().empty();
    getRemedies_->setBusy(state_.isRepertorizing());
    // A ranking needs at least one rubric. The AI button has no such condition, which is what the
    // hint below explains.
    getRemedies_->setActionEnabled(!trayEmpty && !busy);
    aiAssistance_->setBusy(state_.isAiLoading());
    aiAssistance_->setActionEnabled(!busy);
    reanalyze_->setEnabled(!busy);
    hint_->setText(trayEmpty ? QStringLiteral("AI Assistance can use the documented narrative even without rubrics. Get Remedies "
                                              "becomes available after you select at least one rubric.")
                             : QStringLiteral("Get Remedies uses selected rubrics. AI Assistance additionally considers the saved "
                                              "narrative, age and gender."));
    // The provider's last error stays visible until the provider drops it; the label takes no
    // space while there is none.
    error_->setVisible(state_.error().has_value());
    error_->setText(state_.error().value_or(QString()));
}

// ---- Results ----

void RepertorizationPanel::syncResults() {
    // Describes what should be on screen as one value: kind 0 for nothing, 1 for the ranking, 2
    // for the AI opinion, plus the data it is drawn from.
    ShownResult next;
    // The AI opinion wins while it is switched on and present. The ranking needs a non-empty tray
    // as well, so it disappears once the last rubric is removed, even if the provider still holds
    // it.
    if (state_.showingAi() && state_.aiResult()) {
        next.kind = 2;
        next.result = *state_.aiResult();
    } else if (state_.repertorizationResult() && !state_.selectedRubrics().empty()) {
        next.kind = 1;
        next.result = *state_.repertorizationResult();
        // The unfolded remedy is part of the comparison, because folding or unfolding a card
        // changes the drawing while the ranking itself stays the same.
        next.hadExpanded = state_.expandedRemedy().has_value();
        if (next.hadExpanded) next.expandedKey = RepertorizationProvider::remedyKey(*state_.expandedRemedy());
    }
    // Equal to what is already drawn: the cards stay, and with them the keyboard focus. Without
    // this test every filter keystroke that signals a change would rebuild all cards.
    if (next == shownResult_) return;
    shownResult_ = next;
    LayoutItems::discardWidgets(resultsLayout_);
    if (next.kind == 1) resultsLayout_->addWidget(rankingView(next.result));
    if (next.kind == 2) resultsLayout_->addWidget(aiView(next.result));
}

QWidget* RepertorizationPanel::rankingView(const Json& result) {
    auto* view = new QWidget(results_);
    view->setObjectName(QStringLiteral("rankingView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(plain(QStringLiteral("Suggested Remedies"), "titleMedium", view, QStringLiteral("rankingTitle")));
    // Placed above the remedies and added before the empty check, so the disclaimer is there with
    // or without results.
    layout->addWidget(noteBox(json::str(result, "disclaimer"), QStringLiteral("rankingDisclaimer"), true, view));
    const std::vector<Json> entries = json::listOfMapsAt(result, "results");
    if (entries.empty()) {
        layout->addWidget(plain(QStringLiteral("No results. Try adding more rubrics."), "bodyMedium", view, QStringLiteral("noResults")));
        return view;
    }
    const std::optional<Json>& expanded = state_.expandedRemedy();
    const int shown = std::min(static_cast<int>(entries.size()), kRankedShown);
    // The entries keep the order of the reply and are not sorted here; the rank is simply the
    // position plus one.
    for (int i = 0; i < shown; ++i) {
        const Json& entry = entries[static_cast<std::size_t>(i)];
        const QString name = json::str(json::mapAt(entry, "remedy"), "name");
        // The unfolded card is found again by the remedy's name, since the cards are made anew and
        // no card object survives a redraw.
        const bool open = expanded && json::str(json::mapAt(*expanded, "remedy"), "name") == name;
        layout->addWidget(remedyCard(entry, i + 1, open));
    }
    return view;
}

QWidget* RepertorizationPanel::remedyCard(const Json& entry, int rank, bool open) {
    const AppColors& c = AppTheme::current().colors;
    // A copy of the remedy, because the handlers connected below keep using it after the entry
    // passed in is gone.
    const Json remedy = json::mapAt(entry, "remedy");
    auto* card = new ClickableCard(results_);
    card->setObjectName(QStringLiteral("remedyCard_%1").arg(rank));
    card->setFocusPolicy(Qt::StrongFocus);
    card->setCursor(Qt::PointingHandCursor);
    card->setProperty("open", open);
    // Limited to this card by its name, so the thicker border of an unfolded card does not reach
    // frames inside it.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: palette(base); border: %2px solid %3; border-radius: 12px; }")
                            .arg(card->objectName())
                            .arg(open ? 2 : 1)
                            .arg(css(open ? c.primary : c.outlineVariant)));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    auto* rankLabel = plain(QString::number(rank), "labelLarge", card, QStringLiteral("remedyRank"));
    rankLabel->setFixedSize(28, 28);
    rankLabel->setAlignment(Qt::AlignCenter);
    // The first three ranks stand out in the primary colour; from the fourth on the square is
    // neutral.
    rankLabel->setStyleSheet(rank <= 3 ? QStringLiteral("background: %1; color: %2; border-radius: 6px; font-weight: 700;")
                                             .arg(css(c.primary), css(c.onPrimary))
                                       : QStringLiteral("background: %1; color: %2; border-radius: 6px;")
                                             .arg(css(c.disabledContainer), css(c.onSurface)));
    top->addWidget(rankLabel, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    auto* name = plain(json::str(remedy, "name"), "titleSmall", card, QStringLiteral("remedyName"));
    name->setWordWrap(true);
    names->addWidget(name);
    auto* abbreviation = plain(json::str(remedy, "abbreviation"), "bodySmall", card, QStringLiteral("remedyAbbreviation"));
    abbreviation->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.onSurfaceVariant)));
    names->addWidget(abbreviation);
    top->addLayout(names, 1);
    // Read in its text form, so a score sent as a number or as a text is shown the same way.
    auto* score = plain(json::text(json::at(entry, "score")), "labelMedium", card, QStringLiteral("remedyScore"));
    score->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 2px 10px;")
                             .arg(css(c.primaryContainer), css(c.onPrimaryContainer)));
    top->addWidget(score, 0, Qt::AlignTop);
    auto* arrow = MaterialIcons::label(open ? u"arrow_drop_up" : u"arrow_drop_down", c.onSurfaceVariant, 22, card);
    arrow->setObjectName(QStringLiteral("remedyArrow"));
    top->addWidget(arrow, 0, Qt::AlignTop);
    layout->addLayout(top);

    const double coverage = json::number(entry, "coverage");
    auto* coverageRow = new QHBoxLayout();
    auto* bar = new QProgressBar(card);
    bar->setObjectName(QStringLiteral("coverageBar"));
    bar->setRange(0, 1000);
    // The bar counts in thousandths, so 0.666 fills 666 of 1000. The clamp is needed because
    // QProgressBar ignores a value outside its range: a coverage of 1.2 would leave the bar
    // without its value instead of full.
    bar->setValue(static_cast<int>(std::clamp(coverage, 0.0, 1.0) * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    const QColor barColor = coverageColor(coverage);
    bar->setProperty("coverageColor", barColor.name());
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: #EEEEEE; border: none; border-radius: 4px; }"
                                      "QProgressBar::chunk { background: %1; border-radius: 4px; }")
                           .arg(barColor.name()));
    coverageRow->addWidget(bar, 1);
    auto* percent = plain(coverageText(coverage), "labelMedium", card, QStringLiteral("coverageText"));
    percent->setStyleSheet(QStringLiteral("color: %1;").arg(barColor.name()));
    coverageRow->addWidget(percent);
    layout->addLayout(coverageRow);

    // An empty text means that the entry says nothing about stock, and then the badge is left out
    // altogether.
    const QString stock = stockBadgeText(entry);
    if (!stock.isEmpty()) {
        const QColor color = stockBadgeColor(entry);
        QColor fill = color;
        fill.setAlphaF(0.12);
        auto* badge = plain(stock, "labelSmall", card, QStringLiteral("stockBadge"));
        badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 2px 8px;").arg(css(fill), css(color)));
        layout->addWidget(badge, 0, Qt::AlignLeft);
    }

    if (open) {
        const Json matched = json::at(entry, "matched_rubrics");
        // The section is left out with its heading when the list is absent, empty or not an array;
        // the same holds for the rubrics not covered below.
        if (matched.is_array() && !matched.empty()) {
            layout->addWidget(plain(QStringLiteral("Matched:"), "labelLarge", card));
            for (const Json& m : matched) {
                auto* row = new QHBoxLayout();
                row->setSpacing(4);
                row->addWidget(MaterialIcons::label(u"check", QColor(0x2E, 0x7D, 0x32), 14, card), 0, Qt::AlignTop);
                auto* line = plain(rubricLine(m), "bodySmall", card, QStringLiteral("matchedRubric"));
                line->setWordWrap(true);
                line->setStyleSheet(QStringLiteral("color: #2E7D32;"));
                row->addWidget(line, 1);
                layout->addLayout(row);
            }
        }
        const Json missing = json::at(entry, "missing_rubrics");
        if (missing.is_array() && !missing.empty()) {
            layout->addWidget(plain(QStringLiteral("Not covered:"), "labelLarge", card));
            for (const Json& m : missing) {
                auto* line = plain(QStringLiteral("− ") + rubricLine(m), "bodySmall", card, QStringLiteral("missingRubric"));
                line->setWordWrap(true);
                line->setStyleSheet(QStringLiteral("color: #757575;"));
                layout->addWidget(line);
            }
        }
        auto* add = new QPushButton(MaterialIcons::icon(u"receipt_long", c.onPrimary, 18),
                                    buttonText(QStringLiteral("Add %1 to Prescription").arg(json::str(remedy, "abbreviation"))), card);
        add->setObjectName(QStringLiteral("addRankedRemedy"));
        add->setProperty("variant", QStringLiteral("filled"));
        // The whole remedy record from the ranking is handed on, so no look-up is needed here,
        // unlike for a remedy named by the AI.
        connect(add, &QPushButton::clicked, this, [this, remedy] {
            addToPrescription(remedy);
        });
        layout->addWidget(add);
    }
    // Only the remedy goes into the toggle entry, which is enough to recognise the card again;
    // score and rubric lists are not carried along.
    const Json toggleEntry = Json{{"remedy", remedy}};
    connect(card, &ClickableCard::clicked, this, [this, toggleEntry] { state_.toggleRemedyExpand(toggleEntry); });
    return card;
}

QWidget* RepertorizationPanel::aiView(const Json& result) {
    auto* view = new QWidget(results_);
    view->setObjectName(QStringLiteral("aiView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* head = new QHBoxLayout();
    head->addWidget(MaterialIcons::label(u"auto_awesome", kPurple, 22, view));
    auto* title = plain(QStringLiteral("AI's Independent Opinion"), "titleMedium", view, QStringLiteral("aiTitle"));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(kPurple.name()));
    head->addWidget(title, 1);
    layout->addLayout(head);
    auto* sub = new QHBoxLayout();
    sub->addWidget(plain(QStringLiteral("AI opinion is separate from repertory results"), "bodySmall", view), 1);
    // The reply itself says when it was answered from an earlier analysis, and the badge tells the
    // doctor that the case has not changed since.
    if (json::isTrue(result, "cached")) {
        auto* cached = plain(QStringLiteral("UNCHANGED CASE"), "labelSmall", view, QStringLiteral("aiCachedBadge"));
        cached->setStyleSheet(QStringLiteral("background: #EDE7F6; color: %1; border-radius: 6px; padding: 2px 6px;").arg(kPurple.name()));
        sub->addWidget(cached);
    }
    layout->addLayout(sub);

    const QString summary = json::str(result, "ai_summary");
    if (!summary.isEmpty()) {
        // A summary can carry a problem instead of an opinion, and it is recognised by its wording
        // alone. The comparison is case-sensitive: a text with "unavailable" turns the box orange,
        // one with "Unavailable" does not. Changed server wording needs a change here.
        const bool warning = summary.contains(QLatin1String("unavailable")) || summary.contains(QLatin1String("not configured")) ||
                             summary.contains(QLatin1String("could not be parsed"));
        auto* box = new QFrame(view);
        box->setObjectName(QStringLiteral("aiSummary"));
        box->setProperty("warning", warning);
        box->setStyleSheet(warning ? QStringLiteral("QFrame#aiSummary { background: #FFF3E0; border: 1px solid #EF6C00; border-radius: 10px; }")
                                   : QStringLiteral("QFrame#aiSummary { background: #F3E5F5; border: 1px solid #CE93D8; border-radius: 10px; }"));
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(10, 8, 10, 8);
        boxLayout->addWidget(MaterialIcons::label(u"lightbulb", warning ? QColor(0xEF, 0x6C, 0x00) : kPurple, 20, box), 0, Qt::AlignTop);
        auto* text = plain(summary, "bodyMedium", box, QStringLiteral("aiSummaryText"));
        text->setWordWrap(true);
        boxLayout->addWidget(text, 1);
        layout->addWidget(box);
    }
    const std::vector<Json> opinions = json::listOfMapsAt(result, "ai_opinions");
    // Opinions are drawn in the order of the reply; the index serves only to give each card a
    // distinct name, which its style sheet needs.
    for (std::size_t i = 0; i < opinions.size(); ++i) layout->addWidget(opinionCard(opinions[i], static_cast<int>(i)));
    layout->addWidget(noteBox(json::str(result, "disclaimer"), QStringLiteral("aiDisclaimer"), true, view));
    return view;
}

QWidget* RepertorizationPanel::opinionCard(const Json& opinion, int index) {
    // The best opinion is marked by the reply, not worked out here. It gets the thicker border and
    // the badge but keeps its place in the list.
    const bool best = json::isTrue(opinion, "is_best");
    const bool known = json::isTrue(opinion, "in_our_database");
    const QString name = json::str(opinion, "remedy_name");
    auto* card = new QFrame(results_);
    card->setObjectName(QStringLiteral("aiOpinion_%1").arg(index));
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: palette(base); border: %2px solid %3; border-radius: 12px; }")
                            .arg(card->objectName())
                            .arg(best ? 2 : 1)
                            .arg(best ? kPurple.name() : QStringLiteral("#CE93D8")));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    if (best) {
        auto* badge = plain(QStringLiteral("AI SUGGESTION"), "labelSmall", card, QStringLiteral("aiBestBadge"));
        badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 6px; padding: 2px 6px;").arg(kPurple.name()));
        top->addWidget(badge, 0, Qt::AlignVCenter);
    }
    auto* nameLabel = plain(name, "titleMedium", card, QStringLiteral("aiRemedyName"));
    nameLabel->setWordWrap(true);
    nameLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(kPurple.name()));
    top->addWidget(nameLabel, 1);
    if (known) {
        auto* check = MaterialIcons::label(u"check_circle", QColor(0x2E, 0x7D, 0x32), 20, card);
        check->setObjectName(QStringLiteral("aiInDatabase"));
        check->setToolTip(QStringLiteral("Available in your repertory database"));
        top->addWidget(check);
    }
    layout->addLayout(top);
    auto* reasoning = plain(json::str(opinion, "reasoning"), "bodyMedium", card, QStringLiteral("aiReasoning"));
    reasoning->setWordWrap(true);
    layout->addWidget(reasoning);
    auto* review = plain(QStringLiteral("AI suggestion — doctor review required before prescribing."), "bodySmall", card);
    review->setStyleSheet(QStringLiteral("font-style: italic; color: #757575;"));
    layout->addWidget(review);
    // Four pills do not fit a narrow panel side by side: they wrap.
    auto* pillHost = new QWidget(card);
    auto* pills = new FlowLayout(pillHost, 6, 6);
    pills->setContentsMargins(0, 0, 0, 0);
    // Shown for a missing value as well as for an empty one, so all four pills are present on
    // every card.
    const QString none = QStringLiteral("Not specified");
    pills->addWidget(pill(QStringLiteral("Potency: ") + textOr(opinion, "potency", none), QColor(0x00, 0x89, 0x7B), pillHost));
    pills->addWidget(pill(QStringLiteral("Dose: ") + textOr(opinion, "dosage", none), QColor(0xE6, 0x4A, 0x19), pillHost));
    pills->addWidget(pill(QStringLiteral("Frequency: ") + textOr(opinion, "frequency", none), QColor(0x15, 0x65, 0xC0), pillHost));
    pills->addWidget(pill(QStringLiteral("Duration: ") + textOr(opinion, "duration", none), QColor(0x28, 0x35, 0x93), pillHost));
    layout->addWidget(pillHost);
    // The wording announces what the click leads to: a remedy marked as known can usually be
    // handed over at once, any other is first looked up by name. The "&" of "Search & Add" is
    // doubled by buttonText, so it is drawn and not taken as a shortcut.
    auto* add = new QPushButton(MaterialIcons::icon(u"receipt_long", Qt::white, 18),
                                buttonText(known ? QStringLiteral("Add %1 to Prescription").arg(name) : QStringLiteral("Search & Add %1").arg(name)), card);
    add->setObjectName(QStringLiteral("aiAddButton"));
    add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 12px; padding: 10px; }").arg(kPurple.name()));
    connect(add, &QPushButton::clicked, this, [this, opinion] { addFromOpinion(opinion); });
    layout->addWidget(add);
    return card;
}

// ---- Handing a remedy over ----

void RepertorizationPanel::addFromOpinion(const Json& opinion) {
    // The short way needs both the mark and an id. An opinion that claims the remedy is known but
    // carries no id goes through the look-up below like an unknown one.
    if (json::isTrue(opinion, "in_our_database") && json::has(opinion, "remedy_id")) {
        Json remedy = Json::object();
        remedy["id"] = json::toStd(json::text(json::at(opinion, "remedy_id")));
        remedy["name"] = json::toStd(json::str(opinion, "remedy_name"));
        // The abbreviation is left empty here, but the key is set so that the record has the same
        // keys as one from the look-up.
        remedy["abbreviation"] = "";
        // The AI's prescription details travel with the remedy. A detail absent from the opinion
        // is still set as a key, with a null value.
        for (const char* key : {"potency", "dosage", "frequency", "duration"}) remedy[key] = json::at(opinion, key);
        addToPrescription(remedy);
        return;
    }
    fireAndForget(resolveAndAdd(opinion));
}

QCoro::Task<void> RepertorizationPanel::resolveAndAdd(Json opinion) {
    // Both look-ups suspend this coroutine, and the panel may be closed during either. The opinion
    // is taken by value for the same reason: the card it came from may have been discarded.
    QPointer<RepertorizationPanel> self(this);
    RepertorizationRepository& repository = state_.repository();
    const QString clinicId = clinicId_;
    const QString aiName = json::str(opinion, "remedy_name");
    // Joins the remedy that was found with the AI's dosage details. It calls a method of the
    // panel, so it may be used only after self has been tested.
    auto handOver = [&](const QString& id, const QString& name, const QString& abbreviation) {
        Json remedy = Json::object();
        remedy["id"] = json::toStd(id);
        remedy["name"] = json::toStd(name);
        remedy["abbreviation"] = json::toStd(abbreviation);
        for (const char* key : {"potency", "dosage", "frequency", "duration"}) remedy[key] = json::at(opinion, key);
        addToPrescription(remedy);
    };

    // 1. The server resolves the AI's wording to a remedy of the clinic.
    auto resolved = co_await attempt(repository.resolveRemedy(clinicId, aiName));
    if (!self) co_return;
    if (resolved.ok() && json::has(*resolved.value, "id")) {
        const Json& remedy = *resolved.value;
        // The clinic's own spelling is preferred, and the AI's wording serves only when the record
        // has no name.
        const QString name = textOr(remedy, "name", aiName);
        handOver(json::text(json::at(remedy, "id")), name, json::str(remedy, "abbreviation"));
        // Tested again although nothing was awaited: the callback has just run and may have closed
        // the panel.
        if (self) showAdded(QStringLiteral("Added %1 to prescription").arg(name), true);
        co_return;
    }
    // 2. The remedy search, with the potency cut off the name. Only a remedy that is the one named
    // counts: a search also finds remedies that merely contain the text ("Hepar sulphuris" for
    // "Sulphur"), and the doctor must never get another remedy than the one chosen.
    const QString searched = withoutPotency(aiName);
    auto found = co_await attempt(repository.searchRemedies(clinicId, searched));
    if (!self) co_return;
    if (found.ok()) {
        for (const Json& remedy : *found.value) {
            // The first remedy that has an id and matches by name is taken. The AI's full wording
            // is compared as well as the shortened name, in case the clinic's name includes the
            // part that was cut off.
            if (!json::has(remedy, "id") || !namesRemedy(remedy, {searched, aiName})) continue;
            const QString name = textOr(remedy, "name", aiName);
            handOver(json::text(json::at(remedy, "id")), name, json::str(remedy, "abbreviation"));
            if (self) showAdded(QStringLiteral("Added %1 to prescription").arg(name), true);
            co_return;
        }
    }
    // 3. No remedy of that name: the prescription screen opens its remedy search with the name
    // typed in (a remedy without an id), so the doctor picks the remedy.
    handOver(QString(), searched, QString());
    // The message quotes the AI's full wording, while the search was handed the name without its
    // potency.
    if (self) showAdded(QStringLiteral("%1 was not found by its name: pick it in the remedy search.").arg(aiName), false);
}

bool RepertorizationPanel::namesRemedy(const Json& remedy, const QStringList& names) {
    // Names are compared without blanks and without regard to case, so "Nat mur" equals "NATMUR".
    // Punctuation still counts: "Nat. mur" is a different key.
    const auto key = [](const QString& text) {
        QString out;
        out.reserve(text.size());
        for (const QChar ch : text) {
            if (!ch.isSpace()) out.append(ch);
        }
        return out.toCaseFolded();
    };
    const QString name = key(json::str(remedy, "name"));
    const QString abbreviation = key(json::str(remedy, "abbreviation"));
    for (const QString& wanted : names) {
        const QString w = key(wanted);
        // An empty name is skipped; it would otherwise equal the empty abbreviation of a remedy
        // that has none and match the wrong record.
        if (w.isEmpty()) continue;
        // Full equality is required, with the name or with the abbreviation. "Sulphur" therefore
        // does not match "Hepar sulphuris", although the server's search may return it.
        if (w == name || w == abbreviation) return true;
    }
    return false;
}

void RepertorizationPanel::showAdded(const QString& text, bool found) {
    // No message is shown when the panel is hidden, for example after the hand-over has led to
    // another screen.
    if (!isVisible()) return;
    MessageOptions options;
    // Green is kept for a remedy that was really found; the request to pick one by hand appears in
    // the message bar's default colour.
    if (found) options.background = QColor(0x2E, 0x7D, 0x32);
    MessageBar::show(this, text, std::move(options));
}

// ---- Redraw ----

void RepertorizationPanel::sync() {
    // Runs on every changed signal, so each step has to be cheap when its part is unchanged:
    // breadcrumbs, tray and results return early, the others only set texts and visibility. The
    // steps take what they show from the provider, apart from the query, which is read from the
    // search field.
    syncAuthorHeader();
    syncBrowse();
    syncSearch();
    syncTray();
    syncButtons();
    syncResults();
}

#include "repertorization_panel.moc"
