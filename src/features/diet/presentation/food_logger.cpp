/*
 * Lets the user pick a catalogue food or describe one of their own, and hands the result to a
 * callback as one Json item. The catalogue side runs from the static food list through a filtering
 * proxy to a list whose rows are painted by a delegate; choosing a row opens a dialog that scales
 * the food by a serving multiplier. The custom side is a form whose numbers can be filled from a
 * nutrition estimate. Both sides end in log(), which lets one item through and then closes the
 * sheet. Rows passed between the parts are catalogue rows, so a proxy row must be mapped to its
 * source before an entry is looked up.
 */
#include "features/diet/presentation/food_logger.h"

#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/diet/data/nutrition_estimator.h"
#include "features/diet/presentation/diet_widgets.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

enum Roles { kRowRole = Qt::UserRole + 1 };

QString gramsText(double value) { return diet::decimalText(value); }

// A row of widgets that scrolls sideways when it is wider than the sheet.
QScrollArea* sidewaysRow(QWidget* parent, QHBoxLayout** row) {
    // The layout comes back through row and belongs to the inner widget, so callers parent their
    // chips to scroll->widget() and add them to that layout.
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area itself stays out of the tab order; focus belongs to the widgets inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QWidget(scroll);
    *row = new QHBoxLayout(inner);
    (*row)->setContentsMargins(0, 2, 0, 2);
    (*row)->setSpacing(8);
    scroll->setWidget(inner);
    // The row is still empty when it is measured here, so callers set the height again once their
    // chips are in.
    scroll->setFixedHeight(inner->sizeHint().height() + 44);
    return scroll;
}

MessageOptions coloured(const QColor& colour, int durationMs) {
    // The duration is in milliseconds: callers here use 4000 when a name is missing and 2000 to
    // confirm calculated calories.
    MessageOptions options;
    options.background = colour;
    options.durationMs = durationMs;
    return options;
}

QLineEdit* field(const QString& hint, QWidget* parent, const QString& objectName) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(hint);
    edit->setObjectName(objectName);
    return edit;
}

}  // namespace

// ---- catalogue model and filter

int FoodCatalogueModel::rowCount(const QModelIndex& parent) const {
    // The catalogue is a flat list, so a valid parent, which would be one of its rows, has no
    // children.
    return parent.isValid() ? 0 : int(food_catalogue::entries().size());
}

// Static, so the filter, the delegate and the serving dialog can reach an entry without a model
// object. The row must be a catalogue row, never a row of the filtered list.
const FoodEntry& FoodCatalogueModel::entry(int row) { return food_catalogue::entries().at(std::size_t(row)); }

QVariant FoodCatalogueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const FoodEntry& e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole: return e.name;
    // The delegate paints each row by hand, so this text gives a screen reader the portion and
    // calories too, as in "name, portion, 120 kcal".
    case Qt::AccessibleTextRole:
        return e.name + QStringLiteral(", ") + e.portion + QStringLiteral(", ") + QString::number(e.calories) +
               QStringLiteral(" kcal");
    case kRowRole: return index.row();
    default: return {};
    }
}

void FoodFilterModel::setQuery(const QString& query) {
    // The query is stored before the filter is invalidated, because invalidateFilter() runs
    // filterAcceptsRow() again and that reads query_.
    query_ = query;
    invalidateFilter();
}

void FoodFilterModel::setCategory(const QString& category) {
    // The same order as in setQuery(): the new category has to be in place before the rows are
    // tested again.
    category_ = category;
    invalidateFilter();
}

bool FoodFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // sourceRow already counts in the catalogue, so it needs no mapping. Query and category are
    // judged together in one call, which makes the order in which they were set irrelevant.
    return food_catalogue::matches(FoodCatalogueModel::entry(sourceRow), query_, category_);
}

QList<int> FoodFilterModel::sourceRows() const {
    // Lists the catalogue rows that pass the filter, in the order the view shows them. If
    // catalogue rows 2, 5 and 9 pass, proxy rows 0, 1 and 2 map back to exactly those numbers.
    QList<int> rows;
    for (int r = 0; r < rowCount(); ++r) rows << mapToSource(index(r, 0)).row();
    return rows;
}

// ---- row delegate

QString FoodRowDelegate::macroLine(const FoodEntry& e) {
    return QStringLiteral("Carbs: ") + gramsText(e.carbs) + QStringLiteral("g • Protein: ") + gramsText(e.protein) +
           QStringLiteral("g • Fats: ") + gramsText(e.fat) + QStringLiteral("g");
}

QString FoodRowDelegate::caloriesPill(const FoodEntry& e) {
    // An entry of 120 calories reads "+ 120 kcal". paint() measures this same string to size the
    // pill.
    return QStringLiteral("+ ") + QString::number(e.calories) + QStringLiteral(" kcal");
}

QSize FoodRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The height depends on the font alone, never on the entry, so rows can be treated as equally
    // tall. With a 16 px line it is 3 * 16 + 28 = 76: paint() takes 6 for the gap between cards
    // and 16 for the text insets, which leaves 54 for three lines and two 2 px gaps, 52 in all.
    const QFontMetrics fm(option.font);
    return {200, fm.height() * 3 + 28};
}

void FoodRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // In the filtered list the index belongs to the proxy, and its row must be mapped back to find
    // the right food. An index from another model is taken to hold the catalogue row already.
    const auto* filter = qobject_cast<const QSortFilterProxyModel*>(index.model());
    const int row = filter ? filter->mapToSource(index).row() : index.row();
    const FoodEntry& e = FoodCatalogueModel::entry(row);
    const AppColors& c = AppTheme::current().colors;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The card is inset 3 px above and below, so neighbouring cards stand 6 px apart.
    const QRect r = option.rect.adjusted(2, 3, -2, -3);
    // Focus and selection are drawn alike, so the row moved to from the search field stays marked
    // while the keyboard focus is in that field.
    const bool current = option.state & QStyle::State_HasFocus || (option.state & QStyle::State_Selected);
    painter->setPen(QPen(current ? diet_ui::accent() : c.outlineVariant, current ? 2 : 1));
    painter->setBrush(option.state & QStyle::State_MouseOver ? QColor(0xF1, 0xF8, 0xF6) : QColor(Qt::white));
    // The half-pixel inset puts a 1 px outline on the pixel centres, so antialiasing does not
    // smear it over two pixels.
    painter->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics fm(option.font);
    const QString pill = caloriesPill(e);
    // Measured with the bold font the pill is drawn in; the extra 24 px gives 12 on each side of
    // the text.
    const int pillWidth = QFontMetrics(bold).horizontalAdvance(pill) + 24;
    const QRect pillRect(r.right() - 12 - pillWidth, r.center().y() - 15, pillWidth, 30);
    painter->setPen(Qt::NoPen);
    painter->setBrush(diet_ui::accent());
    painter->drawRoundedRect(pillRect, 15, 15);
    painter->setFont(bold);
    painter->setPen(Qt::white);
    painter->drawText(pillRect, Qt::AlignCenter, pill);

    // The text gets what the pill leaves over: 14 px is the left inset and the other 12 of the 26
    // is the gap before the pill. In a row 400 px wide at x 0, the card runs from 2 to 397; a 94
    // px pill starts at 397 - 12 - 94 = 291, so the text starts at 16 and is 291 - 2 - 26 = 263
    // wide, ending 12 px short of the pill.
    const QRect text(r.left() + 14, r.top() + 8, pillRect.left() - r.left() - 26, r.height() - 16);
    const int line = fm.height();
    painter->setPen(c.onSurface);
    // The name is shortened with bold metrics because it is drawn bold; the regular metrics would
    // misjudge where it has to be cut.
    painter->drawText(QRect(text.left(), text.top(), text.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(e.name, Qt::ElideRight, text.width()));
    painter->setFont(option.font);
    painter->setPen(c.onSurfaceVariant);
    painter->drawText(QRect(text.left(), text.top() + line + 2, text.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(e.portion, Qt::ElideRight, text.width()));
    painter->drawText(QRect(text.left(), text.top() + 2 * line + 4, text.width(), line),
                      Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(macroLine(e), Qt::ElideRight, text.width()));
    painter->restore();
}

// ---- serving dialog

ServingDialog::ServingDialog(const FoodEntry& entry, const QString& mealName, QWidget* parent)
    : QDialog(parent), entry_(entry), slot_(mealName) {
    // Builds the dialog from top to bottom: meal slot, serving size, totals, buttons. The chips
    // only change slot_ and multiplier_; the caller reads the outcome through item() after the
    // dialog is accepted.
    setObjectName(QStringLiteral("servingDialog"));
    setWindowTitle(entry.name);
    const TextScale& t = AppTheme::current().text;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 18);
    column->setSpacing(10);
    column->addWidget(diet_ui::label(entry.name, t.titleLarge, this, QStringLiteral("servingTitle")));
    column->addWidget(diet_ui::label(QStringLiteral("Base Portion: ") + entry.portion, t.bodyMedium, this,
                                     QStringLiteral("servingPortion")));

    column->addWidget(diet_ui::label(QStringLiteral("Select Meal Slot:"), t.labelLarge, this));
    auto* slots = new QHBoxLayout();
    slots->setSpacing(8);
    auto* slotGroup = diet_ui::exclusiveGroup(this);
    for (const QString& slot : food_catalogue::mealSlots()) {
        QPushButton* chip = diet_ui::chip(food_catalogue::slotSign(slot) + QStringLiteral(" ") + slot, this);
        chip->setObjectName(QStringLiteral("slot_") + slot);
        // Push buttons in a QDialog are auto-default unless told otherwise, which would let a
        // focused chip take over Return from the Add button.
        chip->setAutoDefault(false);
        chip->setChecked(slot == slot_);
        slotGroup->addButton(chip);
        slots->addWidget(chip);
        // The slot is captured by value, since the loop variable is gone by the time the chip is
        // clicked.
        connect(chip, &QPushButton::clicked, this, [this, slot] {
            slot_ = slot;
            recompute();
        });
    }
    slots->addStretch(1);
    // A meal outside the four slots selects no chip; the group must allow that until one is chosen.
    if (!slotGroup->checkedButton()) slotGroup->setExclusive(false);
    // The first click makes the group exclusive again, so later clicks move the choice instead of
    // adding to it. Setting the chip checked leaves it selected however the click toggled it.
    connect(slotGroup, &QButtonGroup::buttonClicked, this, [slotGroup](QAbstractButton* b) {
        slotGroup->setExclusive(true);
        b->setChecked(true);
    });
    diet_ui::keyboardChoice(slotGroup);
    column->addLayout(slots);

    column->addWidget(diet_ui::label(QStringLiteral("Select Portion / Serving Size:"), t.labelLarge, this));
    auto* sizes = new QHBoxLayout();
    sizes->setSpacing(8);
    auto* sizeGroup = diet_ui::exclusiveGroup(this);
    for (double m : food_catalogue::servingMultipliers()) {
        QPushButton* chip = diet_ui::chip(food_catalogue::multiplierText(m), this);
        chip->setObjectName(QStringLiteral("serving_") + food_catalogue::multiplierText(m));
        chip->setAutoDefault(false);
        // Comparing doubles with == is dependable here because 1.0 has an exact binary form.
        chip->setChecked(m == 1.0);
        sizeGroup->addButton(chip);
        sizes->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, m] {
            multiplier_ = m;
            recompute();
        });
    }
    sizes->addStretch(1);
    diet_ui::keyboardChoice(sizeGroup);
    column->addLayout(sizes);

    auto* summary = new QFrame(this);
    summary->setObjectName(QStringLiteral("servingSummary"));
    summary->setStyleSheet(QStringLiteral("#servingSummary { background: #E0F2F1; border-radius: 12px; }"));
    auto* sum = new QVBoxLayout(summary);
    sum->setContentsMargins(14, 12, 14, 12);
    auto* energyRow = new QHBoxLayout();
    energyRow->addWidget(diet_ui::label(QStringLiteral("Total Energy:"), t.titleSmall, summary));
    // The figures are created empty and filled by recompute(), so their wording lives in one
    // place.
    energy_ = diet_ui::label(QString(), t.titleMedium, summary, QStringLiteral("servingEnergy"));
    energy_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    energyRow->addWidget(energy_, 1);
    sum->addLayout(energyRow);
    auto* divider = new QFrame(summary);
    divider->setFrameShape(QFrame::HLine);
    sum->addWidget(divider);
    auto* figures = new QHBoxLayout();
    carbs_ = diet_ui::label(QString(), t.bodyMedium, summary, QStringLiteral("servingCarbs"));
    protein_ = diet_ui::label(QString(), t.bodyMedium, summary, QStringLiteral("servingProtein"));
    fat_ = diet_ui::label(QString(), t.bodyMedium, summary, QStringLiteral("servingFat"));
    fiber_ = diet_ui::label(QString(), t.bodyMedium, summary, QStringLiteral("servingFiber"));
    for (QLabel* l : {carbs_, protein_, fat_, fiber_}) figures->addWidget(l);
    sum->addLayout(figures);
    column->addWidget(summary);

    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* cancel = diet_ui::outlinedButton(QStringLiteral("Cancel"), this, QStringLiteral("servingCancel"));
    cancel->setAutoDefault(false);
    auto* add = diet_ui::filledButton(QStringLiteral("Add to Daily Log"), this, QStringLiteral("servingAdd"));
    add->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(add);
    column->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &QDialog::accept);
    // This has to follow the creation of the five figure labels, which recompute() writes to
    // without checking them.
    recompute();
    add->setFocus();
}

void ServingDialog::recompute() {
    // Works from the same entry and multiplier that item() passes on, so the totals on screen and
    // the logged item start from the same choice. The macros arrive as finished text, while the
    // calories are a number.
    const food_catalogue::Serving s = food_catalogue::serving(entry_, multiplier_);
    energy_->setText(QString::number(s.calories) + QStringLiteral(" kcal"));
    carbs_->setText(QStringLiteral("C: ") + s.carbs + QStringLiteral("g"));
    protein_->setText(QStringLiteral("P: ") + s.protein + QStringLiteral("g"));
    fat_->setText(QStringLiteral("F: ") + s.fat + QStringLiteral("g"));
    fiber_->setText(QStringLiteral("Fib: ") + s.fiber + QStringLiteral("g"));
}

Json ServingDialog::item(const QDateTime& nowUtc) const {
    // The meal slot enters the result here; it has no part in the totals. The time comes from the
    // caller, so it can be the moment of logging rather than of opening.
    return food_catalogue::servingItem(entry_, multiplier_, slot_, nowUtc);
}

// ---- the logger

FoodSearchAndLogModal::FoodSearchAndLogModal(const Clock& clock, OnFoodLogged onFoodLogged, const QString& mealName,
                                             QWidget* parent)
    : QWidget(parent), clock_(clock), onFoodLogged_(std::move(onFoodLogged)), mealName_(mealName),
      customMealTiming_(food_catalogue::customTimingFor(mealName)) {
    // customMealTiming_ is set in the initialiser list because buildCustomForm() reads it to
    // decide which timing chip starts checked.
    setObjectName(QStringLiteral("foodLogger"));
    const TextScale& t = AppTheme::current().text;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout();
    header->addWidget(diet_ui::label(QStringLiteral("Food & Nutrition Logger"), t.titleLarge, this,
                                     QStringLiteral("foodLoggerTitle")),
                      1);
    modeButton_ = diet_ui::outlinedButton(QString(), this, QStringLiteral("foodLoggerMode"));
    header->addWidget(modeButton_);
    column->addLayout(header);
    modes_ = new QStackedWidget(this);
    // The order of these two calls fixes the page numbers: the catalogue is 0 and the custom form
    // is 1, as setCustomMode() expects.
    modes_->addWidget(buildCatalogue());
    modes_->addWidget(buildCustomForm());
    column->addWidget(modes_, 1);
    connect(modeButton_, &QPushButton::clicked, this, [this] { setCustomMode(!customMode_); });
    // Runs after both pages exist, since it switches modes_ and touches fields that the build
    // functions create. It also gives the mode button its first label.
    setCustomMode(false);
    setFocusProxy(search_);
}

QCoro::Task<void> FoodSearchAndLogModal::open(QWidget* anyWidgetInWindow, const Clock& clock, OnFoodLogged onFoodLogged,
                                              const QString& mealName) {
    auto* modal = new FoodSearchAndLogModal(clock, std::move(onFoodLogged), mealName);
    co_await BottomSheet::open(anyWidgetInWindow, modal, 0.88);
}

void FoodSearchAndLogModal::setCustomMode(bool on) {
    // Switches page, button look, focus and tab order together, so they cannot disagree about the
    // mode. The button names the page it leads to, not the one on show.
    customMode_ = on;
    modes_->setCurrentIndex(on ? 1 : 0);
    const QColor a = diet_ui::accent();
    if (on) {
        modeButton_->setText(QStringLiteral("Search Catalog"));
        modeButton_->setIcon(MaterialIcons::icon(u"search", a, 18));
        modeButton_->setStyleSheet(QStringLiteral("QPushButton { border: 1.5px solid %1; color: %1; background: #E0F2F1;"
                                                  " border-radius: 10px; padding: 6px 12px; }")
                                       .arg(a.name()));
        // With the proxy moved as well, focus given to the logger as a whole lands in the first
        // field of the visible page.
        setFocusProxy(name_);
        name_->setFocus();
    } else {
        // The label's "+" is the add sign; a second one beside it would only repeat it.
        modeButton_->setText(QStringLiteral("+ Custom Food"));
        modeButton_->setIcon(QIcon());
        // An empty style sheet drops the custom mode's own colours, so the button falls back to
        // the look it inherits.
        modeButton_->setStyleSheet(QString());
        setFocusProxy(search_);
        search_->setFocus();
    }
    // The order names widgets of the visible page and ends at the mode button.
    FormKeys::tabOrder(on ? QList<QWidget*>{name_, portion_, calories_, protein_, carbs_, fat_, fiber_, save_, modeButton_}
                          : QList<QWidget*>{search_, list_, modeButton_});
}

QWidget* FoodSearchAndLogModal::buildCatalogue() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    search_ = field(QStringLiteral("Search foods, meals, beverages..."), page, QStringLiteral("foodSearch"));
    search_->setAccessibleName(QStringLiteral("Search foods"));
    search_->setClearButtonEnabled(true);
    search_->addAction(MaterialIcons::icon(u"search", AppTheme::current().colors.onSurfaceVariant, 18),
                       QLineEdit::LeadingPosition);
    column->addWidget(search_);

    QHBoxLayout* chips = nullptr;
    QScrollArea* chipRow = sidewaysRow(page, &chips);
    auto* group = diet_ui::exclusiveGroup(page);
    for (const QString& category : food_catalogue::categories()) {
        QPushButton* chip = diet_ui::chip(category, chipRow->widget());
        chip->setObjectName(QStringLiteral("category_") + category);
        chip->setChecked(category == QLatin1String("All"));
        group->addButton(chip);
        chips->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, category] {
            // Clicking the chip of the category already in force changes nothing, so the filtering
            // is skipped.
            if (filter_->category() == category) return;
            filter_->setCategory(category);
            // Running the search again with the text already typed keeps the query in force and
            // refreshes the empty notice and the current row for the new category.
            filterFoods(search_->text());
        });
    }
    chips->addStretch(1);
    diet_ui::keyboardChoice(group);
    // Measured again now that the chips are in. The extra 14 px leaves room below them, where the
    // sideways scroll bar shows when the row is too wide.
    chipRow->setFixedHeight(chipRow->widget()->sizeHint().height() + 14);
    column->addWidget(chipRow);

    // The catalogue model feeds the filter and the filter feeds the view, so indexes from list_
    // are proxy indexes and need mapToSource() before they name a food.
    catalogue_ = new FoodCatalogueModel(this);
    filter_ = new FoodFilterModel(this);
    filter_->setSourceModel(catalogue_);
    list_ = new QListView(page);
    list_->setObjectName(QStringLiteral("foodList"));
    list_->setAccessibleName(QStringLiteral("Foods"));
    list_->setModel(filter_);
    // A view does not take ownership of its delegate; the list is made its parent so that the two
    // are destroyed together.
    list_->setItemDelegate(new FoodRowDelegate(list_));
    // Lets the view measure one row and reuse the size, which holds because the delegate's height
    // does not depend on the entry.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    // Without tracking, mouse moves are reported only while a button is down, and the delegate's
    // hover colour relies on them.
    list_->setMouseTracking(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list_->installEventFilter(this);
    // A click makes its row current before this signal arrives, so mouse and Return can share
    // openCurrentRow().
    connect(list_, &QListView::clicked, this, [this](const QModelIndex&) { openCurrentRow(); });
    noMatch_ = diet_ui::label(QStringLiteral("No matching foods found."), AppTheme::current().text.bodyLarge, page,
                              QStringLiteral("foodNoMatch"));
    noMatch_->setAlignment(Qt::AlignCenter);
    listOrEmpty_ = new QStackedWidget(page);
    // Page 0 is the list and page 1 the notice; filterFoods() chooses between them by these
    // numbers.
    listOrEmpty_->addWidget(list_);
    listOrEmpty_->addWidget(noMatch_);
    column->addWidget(listOrEmpty_, 1);

    connect(search_, &QLineEdit::textChanged, this, &FoodSearchAndLogModal::filterFoods);
    // The arrows move through the list from the search field; Return opens the serving dialog.
    search_->installEventFilter(this);
    // The first run shows the foods for an empty query and makes the first row current, so Return
    // has a row to open before the user types. The filter, the list and its stack must exist by
    // now.
    filterFoods(QString());
    return page;
}

void FoodSearchAndLogModal::filterFoods(const QString& query) {
    filter_->setQuery(query);
    const bool empty = filter_->rowCount() == 0;
    listOrEmpty_->setCurrentIndex(empty ? 1 : 0);
    // A current row that survived the filtering is kept; the first row is chosen only when there
    // is none. With no matches nothing is made current, and openCurrentRow() then does nothing.
    if (!empty && !list_->currentIndex().isValid()) list_->setCurrentIndex(filter_->index(0, 0));
}

void FoodSearchAndLogModal::openCurrentRow() {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid()) return;
    // The dialog outlasts this call, so the coroutine is started and not awaited. It gets the
    // catalogue row, which stays valid if the filter changes meanwhile.
    fireAndForget(showServingDialog(filter_->mapToSource(current).row()));
}

QCoro::Task<void> FoodSearchAndLogModal::showServingDialog(int catalogueRow) {
    // The logger can be destroyed while the dialog is open, so the coroutine tests this guarded
    // pointer before it touches a member again.
    QPointer<FoodSearchAndLogModal> self(this);
    // The dialog is a child of the window, not of the logger, and can go away with it during the
    // wait; the guarded pointer then reads null.
    QPointer<ServingDialog> dialog = new ServingDialog(FoodCatalogueModel::entry(catalogueRow), mealName_, window());
    const int result = co_await openDialog(dialog);
    if (!dialog) co_return;
    // The dialog is read after it closed, so it is deleted here rather than on close.
    dialog->deleteLater();
    if (!self || result != QDialog::Accepted) co_return;
    // Reading the dialog here still works, since deleteLater() waits for the event loop. The clock
    // is read after acceptance, so the item carries the time of logging.
    log(dialog->item(clock_.nowUtc()));
}

bool FoodSearchAndLogModal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == search_ || watched == list_)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return is swallowed even when no row is current, so it goes no further than this
            // filter.
            openCurrentRow();
            return true;
        }
        if (watched == search_ && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            const int rows = filter_->rowCount();
            // Besides having nowhere to go, an empty list would give std::clamp an upper bound of
            // -1 below its lower bound of 0, which is undefined.
            if (rows == 0) return true;
            const int at = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
            // With no current row, at is -1, so Down gives 0 and Up gives -2, held at 0. At the
            // last of 5 rows, Down asks for 5 and stays at 4: the ends stop the movement instead
            // of wrapping round.
            const int next = std::clamp(at + (key->key() == Qt::Key_Down ? 1 : -1), 0, rows - 1);
            list_->setCurrentIndex(filter_->index(next, 0));
            list_->scrollTo(list_->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* FoodSearchAndLogModal::buildCustomForm() {
    // Builds the form inside a scroll area so that it stays usable in a short sheet, and returns
    // that area as the page for modes_.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    const TextScale& t = AppTheme::current().text;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);

    auto* note = diet_ui::label(QStringLiteral("Enter custom homemade food item and nutrition values."), t.bodyMedium, page,
                                QStringLiteral("customNote"));
    note->setStyleSheet(QStringLiteral("QLabel { background: #E8F5E9; color: #1B5E20; border-radius: 10px; padding: 10px; }"));
    column->addWidget(note);

    // Stacks a caption over its field and ties the two as buddies. The returned layout has no
    // parent until the caller adds it to another layout.
    auto labelled = [&](const QString& caption, QLineEdit* edit) {
        auto* box = new QVBoxLayout();
        box->setSpacing(4);
        QLabel* l = diet_ui::label(caption, t.labelLarge, page);
        l->setBuddy(edit);
        box->addWidget(l);
        box->addWidget(edit);
        return box;
    };
    name_ = field(QStringLiteral("Enter food or dish name"), page, QStringLiteral("customName"));
    column->addLayout(labelled(QStringLiteral("Food Item Name *"), name_));
    portion_ = field(QStringLiteral("Enter portion size (e.g. 1 roti / 1 bowl / 150g)"), page, QStringLiteral("customPortion"));
    column->addLayout(labelled(QStringLiteral("Portion Description"), portion_));

    QHBoxLayout* quick = nullptr;
    QScrollArea* quickRow = sidewaysRow(page, &quick);
    quick->addWidget(diet_ui::label(QStringLiteral("Quick Portions: "), t.labelLarge, quickRow->widget()));
    for (const QString& portion : food_catalogue::quickPortions()) {
        auto* chip = new QPushButton(portion, quickRow->widget());
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setObjectName(QStringLiteral("quick_") + portion);
        // Click focus keeps these shortcuts out of the tab order, so the keyboard goes straight
        // from one field to the next.
        chip->setFocusPolicy(Qt::ClickFocus);
        quick->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, portion] { quickPortion(portion); });
    }
    quick->addStretch(1);
    quickRow->setFixedHeight(quickRow->widget()->sizeHint().height() + 14);
    column->addWidget(quickRow);

    auto* autoCalc = new QPushButton(QStringLiteral("✨ Auto-Calculate Calories & Macros"), page);
    autoCalc->setObjectName(QStringLiteral("customAutoCalculate"));
    autoCalc->setCursor(Qt::PointingHandCursor);
    autoCalc->setStyleSheet(QStringLiteral("QPushButton { background: #FFF8E1; color: #8D6E00; border: 1px dashed #FFB300;"
                                           " border-radius: 10px; padding: 10px; font-weight: 600; }"));
    autoCalc->setFocusPolicy(Qt::ClickFocus);
    column->addWidget(autoCalc);
    connect(autoCalc, &QPushButton::clicked, this, &FoodSearchAndLogModal::autoCalculate);

    column->addWidget(diet_ui::label(QStringLiteral("Meal Timing:"), t.labelLarge, page));
    QHBoxLayout* timings = nullptr;
    QScrollArea* timingRow = sidewaysRow(page, &timings);
    auto* timingGroup = diet_ui::exclusiveGroup(page);
    for (const QString& timing : food_catalogue::mealTimings()) {
        QPushButton* chip = diet_ui::chip(timing, timingRow->widget());
        chip->setObjectName(QStringLiteral("timing_") + timing);
        chip->setChecked(timing == customMealTiming_);
        timingGroup->addButton(chip);
        timings->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, timing] { customMealTiming_ = timing; });
    }
    timings->addStretch(1);
    // An exclusive group would not let the choice be cleared, and a timing that matches no chip
    // leaves none checked. The group therefore starts open and becomes exclusive at the first
    // click, as with the meal slots in the serving dialog.
    if (!timingGroup->checkedButton()) timingGroup->setExclusive(false);
    connect(timingGroup, &QButtonGroup::buttonClicked, this, [timingGroup](QAbstractButton* b) {
        timingGroup->setExclusive(true);
        b->setChecked(true);
    });
    diet_ui::keyboardChoice(timingGroup);
    timingRow->setFixedHeight(timingRow->widget()->sizeHint().height() + 14);
    column->addWidget(timingRow);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    calories_ = field(QStringLiteral("Auto if blank"), page, QStringLiteral("customCalories"));
    protein_ = field(QString(), page, QStringLiteral("customProtein"));
    carbs_ = field(QString(), page, QStringLiteral("customCarbs"));
    fat_ = field(QString(), page, QStringLiteral("customFat"));
    fiber_ = field(QString(), page, QStringLiteral("customFiber"));
    // The hint only suggests a numeric on-screen keyboard. The fields still hold free text, and
    // saveCustom() passes on that text as it stands.
    for (QLineEdit* e : {calories_, protein_, carbs_, fat_, fiber_}) e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* top = new QHBoxLayout();
    top->addLayout(labelled(QStringLiteral("Calories (kcal)"), calories_));
    top->addLayout(labelled(QStringLiteral("Protein (g)"), protein_));
    grid->addLayout(top, 0, 0);
    auto* bottom = new QHBoxLayout();
    bottom->addLayout(labelled(QStringLiteral("Carbs (g)"), carbs_));
    bottom->addLayout(labelled(QStringLiteral("Fats (g)"), fat_));
    bottom->addLayout(labelled(QStringLiteral("Fiber (g)"), fiber_));
    grid->addLayout(bottom, 1, 0);
    column->addLayout(grid);

    save_ = diet_ui::filledButton(QStringLiteral("Save & Add Custom Food"), page, QStringLiteral("customSave"));
    save_->setIcon(MaterialIcons::icon(u"check", Qt::white, 18));
    column->addWidget(save_);
    column->addStretch(1);
    connect(save_, &QPushButton::clicked, this, &FoodSearchAndLogModal::saveCustom);
    FormKeys::returnRuns(page, save_, {name_, portion_, calories_, protein_, carbs_, fat_, fiber_});
    return scroll;
}

void FoodSearchAndLogModal::fillNumbers(const QString& name, const QString& portion) {
    // Overwrites all five number fields, including values typed by hand, so callers run it only on
    // a direct request and with a name that is not empty.
    const NutritionEstimate e = IndianNutritionEstimator::estimate(name, portion);
    calories_->setText(QString::number(e.calories));
    protein_->setText(diet::decimalText(e.protein));
    carbs_->setText(diet::decimalText(e.carbs));
    fat_->setText(diet::decimalText(e.fat));
    fiber_->setText(diet::decimalText(e.fiber));
}

void FoodSearchAndLogModal::autoCalculate() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        MessageBar::show(this, QStringLiteral("Please enter food item name first."), coloured(diet_ui::warning(), 4000));
        FormKeys::focusNow(name_);
        return;
    }
    // The fields are filled first because the message below takes its calorie figure from
    // calories_.
    fillNumbers(name, portion_->text().trimmed());
    MessageBar::show(this,
                     QStringLiteral("✨ Auto-calculated ~") + calories_->text() + QStringLiteral(" kcal for \"") + name +
                         QStringLiteral("\""),
                     coloured(diet_ui::accent(), 2000));
}

void FoodSearchAndLogModal::quickPortion(const QString& portion) {
    // The portion is set even without a name. The numbers follow only when there is a name to
    // estimate from, and no warning is shown otherwise.
    portion_->setText(portion);
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) return;
    fillNumbers(name, portion);
}

void FoodSearchAndLogModal::saveCustom() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        MessageBar::show(this, QStringLiteral("Please enter food item name."), coloured(diet_ui::warning(), 4000));
        FormKeys::focusNow(name_);
        return;
    }
    // The values are matched by position and are text throughout, so swapping two of them would
    // still compile and file a number under the wrong nutrient.
    food_catalogue::CustomFood food{name,           portion_->text(), calories_->text(), protein_->text(),
                                    carbs_->text(), fat_->text(),     fiber_->text(),    customMealTiming_};
    // The clock is read once, so the time of day shown in the item and its timestamp describe the
    // same instant.
    const QDateTime now = clock_.nowUtc();
    // The UTC time is turned into local time for display; 13:05 local reads "1:05 PM" in an
    // English locale.
    const QString timeOfDay = QLocale().toString(now.toLocalTime().time(), QStringLiteral("h:mm AP"));
    const food_catalogue::CustomResult result = food_catalogue::customItem(food, timeOfDay, now);
    // A value is present here when customItem() reports an estimate, and the user is told the
    // number that was filled in for them.
    if (result.estimatedCalories) {
        // The message is shown on the window rather than on the logger, because log() closes the
        // sheet straight afterwards.
        MessageBar::show(window(),
                         QStringLiteral("✨ Auto-estimated ~") + QString::number(*result.estimatedCalories) +
                             QStringLiteral(" kcal for ") + name,
                         coloured(diet_ui::accent(), 2000));
    }
    log(result.item);
}

void FoodSearchAndLogModal::log(const Json& item) {
    // One logger delivers one item. The flag is set before the callback runs, so a second save or
    // a call made from within the callback is dropped, not logged twice.
    if (logged_) return;
    logged_ = true;
    // The callback may be empty; the sheet closes either way, after the item has been handed over.
    if (onFoodLogged_) onFoodLogged_(item);
    BottomSheet::close(this);
}
