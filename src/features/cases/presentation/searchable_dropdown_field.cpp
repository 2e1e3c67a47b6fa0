/*
 * Draws the field button and builds the sheet that a press on it opens. openPicker hands the
 * options and the current value to a DropdownPickerSheet, which lists them through a
 * PickerOptionsModel narrowed by the search box. Picking a row, pressing Return on a match and
 * entering custom text all end in the sheet's selected signal; openPicker answers it by closing
 * the sheet with that text, and the waiting coroutine then emits valueChosen. The close button and
 * Escape close the sheet without passing a text. After construction the field's value changes only
 * in setValue, so the owner decides whether a choice is kept.
 */
#include "features/cases/presentation/searchable_dropdown_field.h"
#include "core/widgets/accessible_names.h"

#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One dense row: the option's text and, for the current value, a check mark at the right.
class PickerRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A row is as tall as its text plus 20 pixels, but at least 40: a font height of 16 gives 40,
    // one of 24 gives 44.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), std::max(40, option.fontMetrics.height() + 20)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const AppColors& c = AppTheme::current().colors;
        p->save();
        const QRect r = option.rect;
        // Selection is tested before hover, so the current row keeps its stronger tint while the
        // mouse is over it.
        if (option.state & QStyle::State_Selected) {
            p->fillRect(r, AppTheme::withOpacity(c.primary, 0.12));
        } else if (option.state & QStyle::State_MouseOver) {
            p->fillRect(r, c.hoverOverlay);
        }
        const bool checked = index.data(PickerOptionsModel::CheckedRole).toBool();
        const int checkSize = 20;
        // A checked row gives up 48 pixels at the right instead of 20: 20 for the mark, 20 for the
        // margin and 8 between them, so long text is elided before it runs under the mark.
        QRect textRect = r.adjusted(20, 0, -(checked ? checkSize + 28 : 20), 0);
        p->setPen(c.onSurface);
        p->setFont(option.font);
        const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
        if (checked) {
            const QPixmap check = MaterialIcons::pixmap(u"check", c.primary, checkSize, p->device()->devicePixelRatioF());
            p->drawPixmap(r.right() - 20 - checkSize, r.center().y() - checkSize / 2, check);
        }
        // The view paints its other rows with the same painter, so the pen and font set here must
        // not leak out.
        p->restore();
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The field

SearchableDropdownField::SearchableDropdownField(const QString& label, QStringView icon, QStringList options,
                                                 std::optional<QString> value, QWidget* parent)
    : QAbstractButton(parent), label_(label), icon_(icon.toString()), options_(std::move(options)), value_(std::move(value)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
    // A signal handler cannot await, so the picker coroutine is started here and runs on by
    // itself.
    connect(this, &QAbstractButton::clicked, this, [this] { fireAndForget(openPicker()); });
}

// Emits no signal, so an owner can call this from its valueChosen handler without starting a loop.
void SearchableDropdownField::setValue(std::optional<QString> value) {
    value_ = std::move(value);
    update();
}

QString SearchableDropdownField::shownText() const {
    return hasChoice() ? *value_ : QStringLiteral("Tap to select");
}

// The height follows the font but never falls below 58: a font height of 16 gives 55 and is raised
// to 58, one of 20 gives 59.
QSize SearchableDropdownField::sizeHint() const {
    const QFontMetrics fm(font());
    return {240, std::max(58, 11 + fm.height() + 28)};
}

void SearchableDropdownField::paintEvent(QPaintEvent*) {
    const AppColors& c = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool chosen = hasChoice();
    // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it from being cut
    // off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    if (chosen) p.fillPath(path, AppTheme::withOpacity(c.primaryContainer, 0.15));
    // The press or hover overlay is laid over the tint of a chosen field, so both states stay
    // visible together.
    if (isDown()) p.fillPath(path, c.pressedOverlay);
    else if (underMouse()) p.fillPath(path, c.hoverOverlay);
    QColor border = chosen ? c.primary : c.outlineVariant;
    if (hasFocus()) border = c.primary;
    p.setPen(QPen(border, hasFocus() ? 2.0 : 1.0));
    p.drawPath(path);

    const QColor accent = chosen ? c.primary : c.onSurfaceVariant;
    const int iconSize = 20;
    const qreal dpr = devicePixelRatioF();
    p.drawPixmap(14, height() / 2 - iconSize / 2, MaterialIcons::pixmap(icon_, accent, iconSize, dpr));
    const int arrowSize = 24;
    p.drawPixmap(width() - 10 - arrowSize, height() / 2 - arrowSize / 2,
                 MaterialIcons::pixmap(u"arrow_drop_down", accent, arrowSize, dpr));

    // The text gets what the two icons leave: at a width of 240 it runs from 46 to 198, and both
    // lines are elided to those 152 pixels.
    const int left = 14 + iconSize + 12;
    const int right = width() - 10 - arrowSize - 8;
    QFont small = font();
    small.setPixelSize(11);
    QFont normal = font();
    normal.setPixelSize(14);
    const QFontMetrics smallFm(small);
    const QFontMetrics normalFm(normal);
    // The label and value lines are centred as one block. With line heights of 13 and 16 in a
    // field 58 high, the block is 31 high, the label starts at 13 and the value at 28.
    const int total = smallFm.height() + 2 + normalFm.height();
    int y = (height() - total) / 2;
    p.setFont(small);
    p.setPen(c.onSurfaceVariant);
    p.drawText(QRect(left, y, right - left, smallFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               smallFm.elidedText(label_, Qt::ElideRight, right - left));
    y += smallFm.height() + 2;
    p.setFont(normal);
    p.setPen(chosen ? c.onSurface : c.outline);
    p.drawText(QRect(left, y, right - left, normalFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               normalFm.elidedText(shownText(), Qt::ElideRight, right - left));
}

// Return and Enter go through click(), so they reach the picker by the same clicked signal as the
// mouse; other keys keep the button's normal handling.
void SearchableDropdownField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QCoro::Task<void> SearchableDropdownField::openPicker() {
    QPointer<SearchableDropdownField> self(this);
    auto* sheet = new DropdownPickerSheet(label_, options_, value_);
    QPointer<DropdownPickerSheet> guard(sheet);
    // The sheet is also the context object, so this connection ends with the sheet, even if the
    // field has gone first.
    connect(sheet, &DropdownPickerSheet::selected, sheet,
            [sheet](const QString& chosen) { BottomSheet::close(sheet, QVariant(chosen)); });
    const QVariant result = co_await BottomSheet::open(this, sheet, SheetHeights{0.7, 0.4, 0.9});
    // The field may be destroyed while the sheet is open; after the wait no member may be touched
    // until this check has passed.
    if (!self) co_return;
    setFocus(Qt::OtherFocusReason);
    // Only a text result counts as a choice; any other result leaves the owner's value as it was.
    // The signal comes last, so nothing here depends on the field after the owner's handlers have
    // run.
    if (result.typeId() == QMetaType::QString) Q_EMIT valueChosen(result.toString());
}

// ---------------------------------------------------------------------------------------------
// The options model

PickerOptionsModel::PickerOptionsModel(QStringList options, std::optional<QString> value, QObject* parent)
    : QAbstractListModel(parent), options_(std::move(options)), value_(std::move(value)) {
    rows_ = matching(options_, {});
}

// Returns positions in `options` rather than texts, so order and duplicates survive. For the
// options Knee, Ankle, Knee joint, the query " knee " is trimmed and gives 0 and 2.
QList<int> PickerOptionsModel::matching(const QStringList& options, const QString& query) {
    QList<int> rows;
    const QString q = query.trimmed();
    rows.reserve(options.size());
    for (int i = 0; i < options.size(); ++i) {
        if (q.isEmpty() || options[i].contains(q, Qt::CaseInsensitive)) rows << i;
    }
    return rows;
}

int PickerOptionsModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: only the root has rows, and an existing row has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PickerOptionsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    // A view row is translated through rows_ to a position in options_: with rows_ holding 0 and
    // 2, row 1 shows option 2. options_ is not changed after construction, so these positions stay
    // valid.
    const QString& text = options_[rows_[index.row()]];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return text;
    // The comparison is exact, including letter case, so a value typed by the user that is not
    // among the options checks no row.
    if (role == CheckedRole) return value_.has_value() && *value_ == text;
    return {};
}

// The reset makes attached views drop their current index; the sheet therefore selects a row again
// after each query.
void PickerOptionsModel::setQuery(const QString& query) {
    beginResetModel();
    rows_ = matching(options_, query);
    endResetModel();
}

// A row outside the current matches gives a null string instead of an out-of-range access.
QString PickerOptionsModel::optionAt(int row) const {
    return row >= 0 && row < rows_.size() ? options_[rows_[row]] : QString();
}

// ---------------------------------------------------------------------------------------------
// The sheet

DropdownPickerSheet::DropdownPickerSheet(const QString& label, QStringList options, std::optional<QString> value,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dropdownPickerSheet"));
    const AppColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 16);
    layout->setSpacing(10);

    auto* head = new QHBoxLayout();
    auto* title = new QLabel(label, this);
    title->setObjectName(QStringLiteral("pickerTitle"));
    // Plain text keeps a label containing markup characters from being rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setProperty("textStyle", QStringLiteral("titleMedium"));
    head->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("pickerClose"));
    close->setIcon(MaterialIcons::icon(u"close", c.onSurfaceVariant, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    head->addWidget(close);
    layout->addLayout(head);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("pickerSearch"));
    search_->setPlaceholderText(QStringLiteral("Search ") + label.toLower() + QStringLiteral("..."));
    AccessibleNames::addDecoration(search_, MaterialIcons::icon(u"search", c.onSurfaceVariant, 18));
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);

    model_ = new PickerOptionsModel(std::move(options), std::move(value), this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("pickerList"));
    list_->setModel(model_);
    list_->setItemDelegate(new PickerRowDelegate(list_));
    // The row height depends on the font and not on the text, so the view may measure one row and
    // apply it to the whole list.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    layout->addWidget(list_, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto* caption = new QLabel(QStringLiteral("Other (type your own):"), this);
    caption->setProperty("textStyle", QStringLiteral("labelLarge"));
    layout->addWidget(caption);
    auto* customRow = new QHBoxLayout();
    custom_ = new QLineEdit(this);
    custom_->setObjectName(QStringLiteral("pickerCustom"));
    custom_->setPlaceholderText(QStringLiteral("Enter custom value"));
    customRow->addWidget(custom_, 1);
    use_ = new QPushButton(QStringLiteral("Use"), this);
    use_->setObjectName(QStringLiteral("pickerUse"));
    use_->setProperty("variant", QStringLiteral("filled"));
    customRow->addWidget(use_);
    layout->addLayout(customRow);

    // Keeps a row highlighted for Return to take; when nothing matches there is no current row.
    const auto selectFirst = [this] {
        if (model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0, 0));
    };
    connect(search_, &QLineEdit::textChanged, this, [this, selectFirst](const QString& text) {
        model_->setQuery(text);
        selectFirst();
    });
    // Return in the search box takes the highlighted match; the arrows move through the matches.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        const QModelIndex current = list_->currentIndex();
        // With no match the index is invalid, and Return leaves the sheet open.
        if (current.isValid()) choose(model_->optionAt(current.row()));
    });
    search_->installEventFilter(this);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { choose(model_->optionAt(index.row())); });
    // Activation covers choosing a row from the keyboard while the list has the focus.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { choose(model_->optionAt(index.row())); });
    connect(use_, &QPushButton::clicked, this, &DropdownPickerSheet::useCustom);
    connect(custom_, &QLineEdit::returnPressed, this, &DropdownPickerSheet::useCustom);
    connect(close, &QToolButton::clicked, this, [this] { BottomSheet::close(this); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // This context lets Escape work while the focus is in a child such as the search box, not just
    // on the sheet itself.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { BottomSheet::close(this); });

    // Opens with the current value highlighted, at its first occurrence if the options repeat it.
    // Without a checked row the first option is taken.
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->data(model_->index(row, 0), PickerOptionsModel::CheckedRole).toBool()) {
            list_->setCurrentIndex(model_->index(row, 0));
            break;
        }
    }
    if (!list_->currentIndex().isValid()) selectFirst();

    setTabOrder(search_, list_);
    setTabOrder(list_, custom_);
    setTabOrder(custom_, use_);
    // Giving the sheet the focus puts the cursor in the search box, so the user can type at once.
    setFocusProxy(search_);
}

void DropdownPickerSheet::choose(const QString& value) { Q_EMIT selected(value); }

// The typed text is reported trimmed, in the same way as a listed option; blank input does nothing
// and the sheet stays open.
void DropdownPickerSheet::useCustom() {
    const QString typed = custom_->text().trimmed();
    if (typed.isEmpty()) return;
    choose(typed);
}

bool DropdownPickerSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Up and Down move the highlight while the cursor stays in the search box. With no rows
        // the key passes on, which also keeps clamp from getting an upper bound of -1.
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && model_->rowCount() > 0) {
            const int current = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
            // Movement stops at both ends: with three rows, Down on row 2 stays at 2. With no
            // current row, counted as -1, either key lands on row 0.
            const int next = std::clamp(current + (key == Qt::Key_Down ? 1 : -1), 0, model_->rowCount() - 1);
            list_->setCurrentIndex(model_->index(next, 0));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
