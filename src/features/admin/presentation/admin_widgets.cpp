/*
 * Builds the review tabs of the administration consoles and the small widgets, dialogs and write
 * helpers used with them. Server maps stay in a list held elsewhere: CardListModel keeps a pointer
 * to it and row indexes, and CardDelegate asks the model for a row's texts as it paints. Choosing
 * a row runs the handler that cardList connects, which stores the row's id and calls back, so that
 * the tab can ask chosenRow for the row and hand a page to setDetail. After a reload the rows are
 * set again first, then reselect finds the stored id among them. Writes share a set of busy keys:
 * markBusy claims a key before the write starts, and finishBusyWrite frees it after.
 */
#include "features/admin/presentation/admin_widgets.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/list_load_state.h"
#include "core/theme/app_theme.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace AdminWidgets {

QVariant CardListModel::data(const QModelIndex& index, int role) const {
    // The row is checked as well as the validity, because an index kept from before a reset can
    // point past a list that has since become shorter.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole) return card(index.row()).title;
    if (role == Qt::AccessibleTextRole) {
        const CardText c = card(index.row());
        // Screen readers get in one string what the card shows in three places, for example
        // "Title, Subtitle, Tag"; without a tag the string ends after the subtitle, with no
        // trailing comma.
        return c.tag.isEmpty() ? c.title + QStringLiteral(", ") + c.subtitle
                               : c.title + QStringLiteral(", ") + c.subtitle + QStringLiteral(", ") + c.tag;
    }
    return {};
}

// Call this after any change to the source list, even when the pointer is the same: the old
// indexes would otherwise select other rows or run past the end. The indexes are not checked here.
// The reset clears the view's current row without emitting currentChanged, so an id stored by
// cardList's handler survives it and can be given to reselect.
void CardListModel::setRows(const std::vector<Json>* source, std::vector<int> indexes) {
    beginResetModel();
    source_ = source;
    indexes_ = std::move(indexes);
    endResetModel();
}

// Shows the whole source in its own order, so a list of three gives the indexes 0, 1, 2. A null
// source gives no rows, and then nothing dereferences the null pointer.
void CardListModel::setAll(const std::vector<Json>* source) {
    std::vector<int> all(source ? source->size() : 0);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    setRows(source, std::move(all));
}

// Both lookups go through at(), so a row or a stored index out of range throws instead of reading
// past the end. The reference points into the source list and lasts only until that list changes.
const Json& CardListModel::json(int row) const { return source_->at(static_cast<std::size_t>(sourceRow(row))); }

// The description is made anew on each call and is not cached. Painting calls this for each card
// it draws, so the describing function should be quick and free of side effects.
CardText CardListModel::card(int row) const { return describe_(json(row)); }

void CardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The delegate needs card(), which only CardListModel offers; with another model, a proxy over
    // it included, it draws nothing.
    const auto* model = qobject_cast<const CardListModel*>(index.model());
    if (!model) return;
    const CardText c = model->card(index.row());
    const AppThemeData& theme = AppTheme::current();
    const AppColors& colors = theme.colors;
    // The view uses one painter for many rows, so the pen, font and render hint set here must be
    // undone by the restore at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The margins make the gaps between cards, as the list's own spacing is 0: a row of 72 pixels
    // holds a card of 66, and two neighbours stand 6 apart.
    const QRectF box = QRectF(option.rect).adjusted(4, 3, -4, -3);
    const bool chosen = option.state & QStyle::State_Selected;
    // A chosen row keeps the thick border when the list loses the keyboard focus, so it stays
    // clear which row the details belong to.
    const bool focused = (option.state & QStyle::State_HasFocus) || chosen;
    QPainterPath frame;
    frame.addRoundedRect(box, 12, 12);
    p->fillPath(frame, chosen ? AppTheme::withOpacity(colors.primary, 0.08) : colors.surface);
    p->setPen(QPen(focused ? colors.primary : colors.outlineVariant, focused ? 2 : 1));
    p->drawPath(frame);

    // The icon moves `left` inwards and the tag moves `right`; the texts get what remains. In a
    // row 400 wide starting at 0, the card spans 4 to 396, an icon moves left from 18 to 66, and a
    // tag whose text is 44 wide makes a pill of 60 and moves right from 382 to 312, leaving 246
    // for the texts.
    qreal left = box.left() + 14;
    if (!c.icon.isEmpty()) {
        // 18 is half the disk's 36 pixels, which centres it on the card; the inset of 8 on each
        // side leaves a symbol of 20.
        const QRectF circle(left, box.center().y() - 18, 36, 36);
        QPainterPath disk;
        disk.addEllipse(circle);
        p->fillPath(disk, AppTheme::withOpacity(c.iconColor, 0.14));
        MaterialIcons::paint(*p, circle.adjusted(8, 8, -8, -8), c.icon, c.iconColor);
        left = circle.right() + 12;
    }
    qreal right = box.right() - 14;
    if (!c.tag.isEmpty()) {
        QFont tagFont = theme.text.labelSmall.font(theme.fontFamily);
        tagFont.setWeight(QFont::Bold);
        // Measured with the same bold font that draws the tag; measuring before the weight is set
        // could make the pill too narrow. The 16 added gives 8 pixels on either side of the text.
        const QFontMetricsF fm(tagFont);
        const qreal w = fm.horizontalAdvance(c.tag) + 16;
        const QRectF pill(right - w, box.center().y() - 11, w, 22);
        QPainterPath pillPath;
        pillPath.addRoundedRect(pill, 11, 11);
        p->fillPath(pillPath, AppTheme::withOpacity(c.tagColor, 0.14));
        p->setPen(c.tagColor);
        p->setFont(tagFont);
        p->drawText(pill, Qt::AlignCenter, c.tag);
        right = pill.left() - 10;
    }
    // A long tag on a narrow card can push `right` past `left`; the width then stops at 0 rather
    // than turning negative. The height of 46 is split into two lines of 23 for the title and the
    // subtitle.
    const QRectF textBox(left, box.top() + 10, std::max<qreal>(0, right - left), box.height() - 20);
    QFont titleFont = theme.text.titleSmall.font(theme.fontFamily);
    titleFont.setWeight(QFont::Bold);
    const QFont subFont = theme.text.bodySmall.font(theme.fontFamily);
    p->setFont(titleFont);
    p->setPen(colors.onSurface);
    const QRectF titleBox(textBox.left(), textBox.top(), textBox.width(), textBox.height() / 2);
    p->drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(titleFont).elidedText(c.title, Qt::ElideRight, textBox.width()));
    p->setFont(subFont);
    p->setPen(colors.onSurfaceVariant);
    const QRectF subBox(textBox.left(), titleBox.bottom(), textBox.width(), textBox.height() / 2);
    p->drawText(subBox, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(subFont).elidedText(c.subtitle, Qt::ElideRight, textBox.width()));
    p->restore();
}

// The width falls back to 320 while the view has not given the option a rectangle. The height must
// stay the same for each row, because the list is told that its items are of uniform size.
QSize CardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width() > 0 ? option.rect.width() : 320, kRowHeight};
}

MasterDetail::MasterDetail(const QString& name, const QString& emptyText, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    // Neither side can be dragged down to nothing, so the list and the details both stay
    // reachable.
    splitter_->setChildrenCollapsible(false);
    outer->addWidget(splitter_);

    auto* side = new QWidget(splitter_);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(16, 12, 8, 12);
    sideLayout->setSpacing(8);
    top_ = new QVBoxLayout();
    top_->setSpacing(8);
    sideLayout->addLayout(top_);
    listStack_ = new QStackedWidget(side);
    sideLayout->addWidget(listStack_, 1);

    list_ = new QListView(listStack_);
    list_->setObjectName(name + QStringLiteral("List"));
    list_->setAccessibleName(emptyText);
    list_->setUniformItemSizes(true);
    // A view does not take ownership of its delegate; the list as parent is what deletes it.
    list_->setItemDelegate(new CardDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(0);
    listStack_->addWidget(list_);

    empty_ = new QLabel(emptyText, listStack_);
    empty_->setObjectName(name + QStringLiteral("Empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setTextFormat(Qt::PlainText);
    AppTheme::setStyleProperty(empty_, "textStyle", QStringLiteral("titleSmall"));
    listStack_->addWidget(empty_);

    const FailurePage failure = failurePage(listStack_, name + QStringLiteral("Failure"),
                                            {QString(), QString(), QString(), QStringLiteral("Retry")});
    failureText_ = failure.text;
    retry_ = failure.retry;
    // The failure page must stay the third page added, after the list and the empty text, because
    // showFailure selects it by the index 2.
    listStack_->addWidget(failure.page);

    detailScroll_ = new QScrollArea(splitter_);
    detailScroll_->setObjectName(name + QStringLiteral("DetailScroll"));
    detailScroll_->setWidgetResizable(true);
    detailScroll_->setFrameShape(QFrame::NoFrame);
    detailScroll_->setFocusPolicy(Qt::NoFocus);
    hint_ = new QLabel(QStringLiteral("Choose an entry in the list to see its details."));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    AppTheme::setStyleProperty(hint_, "textStyle", QStringLiteral("bodyMedium"));
    // The scroll area takes ownership of the hint here, which is why it was created without a
    // parent.
    detailScroll_->setWidget(hint_);
    // Extra width is shared 2 to 3 between the list's side and the details. The indexes follow the
    // order in which the two were created as children of the splitter.
    splitter_->setStretchFactor(0, 2);
    splitter_->setStretchFactor(1, 3);
}

QPushButton* MasterDetail::retry() const { return retry_; }

void MasterDetail::showRows() { listStack_->setCurrentWidget(list_); }

// An empty `text` leaves the label as it stands: it shows the last text given, or the
// constructor's when none was given since.
void MasterDetail::showEmpty(const QString& text) {
    if (!text.isEmpty()) empty_->setText(text);
    listStack_->setCurrentWidget(empty_);
}

void MasterDetail::showFailure(const QString& reason) {
    failureText_->setText(reason);
    listStack_->setCurrentIndex(2);
}

// Loading shows the list too, so rows that already stand remain visible during a reload and a
// first load shows a bare list instead of the empty text. The error is dereferenced only for the
// Failure view, so a load must hold one whenever it reports that view.
void MasterDetail::showLoad(const ListLoadState& load, bool hasRows) {
    switch (load.view(hasRows)) {
        case ListLoadState::View::Rows:
        case ListLoadState::View::Loading: showRows(); break;
        case ListLoadState::View::Empty: showEmpty(); break;
        case ListLoadState::View::Failure: showFailure(*load.error()); break;
    }
}

// Failure is tested first, so a failed load is not shown as a filter without matches. With 40 rows
// loaded and none passing, the empty text appears only once loading has ended; until then the bare
// list stands.
void MasterDetail::showFiltered(const ListLoadState& load, bool hasRows, int shown, const QString& emptyText) {
    if (load.view(hasRows) == ListLoadState::View::Failure) showFailure(*load.error());
    else if (shown == 0 && !load.isLoading()) showEmpty(emptyText);
    else showRows();
}

// Searches from the top and stops at the first match, so of duplicate ids the upper row wins. A
// list without a model and an empty id both end the loop before `idAt` is called.
bool MasterDetail::reselect(const QString& id, const std::function<QString(int row)>& idAt) {
    QAbstractItemModel* model = list_->model();
    for (int r = 0; model && r < model->rowCount() && !id.isEmpty(); ++r) {
        if (idAt(r) == id) {
            // When this changes the current row, the handler connected by cardList runs before
            // this returns, so the details may already have been rebuilt when the caller gets
            // true.
            list_->setCurrentIndex(model->index(r, 0));
            return true;
        }
    }
    return false;
}

// Not a plain query: when it returns none it has also replaced the details with the hint. The
// result is a row of the model, to be passed to json() or card(), not an index into the source
// list; sourceRow() translates it.
std::optional<int> MasterDetail::chosenRow(bool chosen) {
    const QModelIndex index = list_->currentIndex();
    if (!index.isValid() || !chosen) {
        setDetail(nullptr);
        return std::nullopt;
    }
    return index.row();
}

void MasterDetail::setDetail(QWidget* detail) {
    // Setting the same page again must stop here, or the page would be taken out and scheduled for
    // deletion below, then put back. It also keeps the standing hint when null follows null.
    if (detail == detail_) return;
    // Whatever stood in the pane, the hint included, goes: taken out of the scroll area it has no
    // owner left.
    QWidget* old = detailScroll_->takeWidget();
    // Deletion waits for the event loop, because the call may come from a signal of a button
    // inside the old page, whose code is still running.
    if (old) old->deleteLater();
    if (old == hint_) hint_ = nullptr;
    // The scroll area owns the page and this is a plain pointer to it, so a page in the pane is to
    // be removed through setDetail, not deleted elsewhere.
    detail_ = detail;
    if (detail) {
        detailScroll_->setWidget(detail);
    } else {
        hint_ = new QLabel(QStringLiteral("Choose an entry in the list to see its details."));
        hint_->setAlignment(Qt::AlignCenter);
        hint_->setWordWrap(true);
        detailScroll_->setWidget(hint_);
    }
}

void MasterDetail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width is this widget's own, not the window's: 859 stacks the two sides, 860 puts them
    // side by side.
    const Qt::Orientation wanted = event->size().width() < 860 ? Qt::Vertical : Qt::Horizontal;
    if (splitter_->orientation() != wanted) splitter_->setOrientation(wanted);
}

MasterDetail* reviewBody(QWidget* tab, const QString& tabName, const QString& listName, const QString& emptyText) {
    tab->setObjectName(tabName);
    // A widget holds one layout, so `tab` must not have one yet.
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new MasterDetail(listName, emptyText, tab);
    layout->addWidget(body);
    return body;
}

CardListModel* cardList(MasterDetail* body, QObject* owner, CardListSetup setup) {
    auto* model = new CardListModel(std::move(setup.describe), owner);
    // The model must be set before the connection below: setModel creates the selection model
    // whose signal is used. Setting another model on the list later would bring a new selection
    // model without this handler.
    body->list()->setModel(model);
    std::function<QString(const Json&)> idOf =
        setup.idOf ? std::move(setup.idOf) : [](const Json& row) { return json::text(json::at(row, "id")); };
    // The owner is the connection's context, so the handler is dropped with it and does not
    // outlive the model, which is the owner's child. `selectedId` is kept as a bare pointer and
    // must stay valid as long as the handler can run.
    QObject::connect(body->list()->selectionModel(), &QItemSelectionModel::currentChanged, owner,
                     [model, selectedId = setup.selectedId, idOf = std::move(idOf), chosen = std::move(setup.chosen)](
                         const QModelIndex& index) {
                         // The id is stored before `chosen` is called, so the callback already
                         // reads the new choice. Losing the current row stores an empty id, which
                         // reselect treats as no choice.
                         if (selectedId) *selectedId = index.isValid() ? idOf(model->json(index.row())) : QString();
                         if (chosen) chosen();
                     });
    if (setup.retry) QObject::connect(body->retry(), &QPushButton::clicked, owner, std::move(setup.retry));
    return model;
}

QWidget* detailPage(const QString& name, QVBoxLayout** column, std::optional<QMargins> margins) {
    // The page starts without a parent; the receiver must give it an owner, as setDetail does by
    // putting it into the scroll area.
    auto* page = new QWidget();
    page->setObjectName(name);
    auto* outer = new QVBoxLayout(page);
    if (margins) outer->setContentsMargins(*margins);
    outer->addWidget(card(page, column));
    outer->addStretch(1);
    return page;
}

LoadPages addLoadPages(QStackedWidget* stack, QObject* owner, int ringSize, const QString& failureName, const QString& heading,
                       std::function<void()> retry) {
    auto* loading = new QWidget(stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressRing(ringSize, loading), 0, Qt::AlignCenter);
    stack->addWidget(loading);
    const FailurePage failure = failurePage(stack, failureName, {heading, {}, {}, QStringLiteral("Retry")});
    // `retry` is connected without a check, unlike in cardList, so it must be callable. The owner
    // as context ends the connection when the tab goes, even if the stack lives longer.
    QObject::connect(failure.retry, &QPushButton::clicked, owner, std::move(retry));
    stack->addWidget(failure.page);
    // Neither page is made current here; the caller switches the stack with the returned pointers.
    return {loading, failure};
}

QLineEdit* searchField(QWidget* parent, const QString& name, const QString& placeholder) {
    auto* search = new QLineEdit(parent);
    search->setObjectName(name);
    search->setPlaceholderText(placeholder);
    search->setClearButtonEnabled(true);
    AccessibleNames::addDecoration(search, MaterialIcons::icon(u"search", AppTheme::current().colors.onSurfaceVariant));
    return search;
}

QScrollArea* tabScroll(QWidget* tab) {
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);
    return scroll;
}

QLabel* tag(const QString& text, const QColor& color, QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(text, parent);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    // The background is the text's colour at 14 percent, the same mix that CardDelegate uses for
    // its painted tags. The colours are written into the style sheet as they are at creation.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; padding: 2px 10px;"
                                        " font-weight: 700; font-size: 11px; }")
                             .arg(AppTheme::cssColor(color), AppTheme::cssColor(AppTheme::withOpacity(color, 0.14))));
    return label;
}

QLabel* plain(const QString& text, QWidget* parent, const QString& objectName, const char* textStyle, bool selectable) {
    auto* label = new QLabel(text, parent);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setStyleProperty(label, "textStyle", QString::fromLatin1(textStyle));
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QLabel* heading(const QString& text, QWidget* parent, const char* textStyle) {
    QLabel* label = plain(text, parent, {}, textStyle);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QPushButton* button(const QString& text, const char* variant, const QString& icon, QWidget* parent,
                    const QString& objectName, const QColor& iconColor) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    const QString v = QString::fromLatin1(variant);
    // Only the style property is mapped; `v` keeps the name given and decides the icon's colour
    // below.
    AppTheme::setStyleProperty(b, "variant", v == QLatin1String("tonal") ? QStringLiteral("outlined") : v);
    if (!icon.isEmpty()) {
        const AppColors& colors = AppTheme::current().colors;
        // A default QColor is invalid and means that none was asked for. Then a "filled" button
        // takes the colour meant for use on primary, and the others take primary: "tonal" is
        // styled as "outlined" and gets a primary icon.
        const QColor color = iconColor.isValid() ? iconColor : (v == QLatin1String("filled") ? colors.onPrimary : colors.primary);
        b->setIcon(MaterialIcons::icon(icon, color, 18));
    }
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QWidget* infoChip(const QString& icon, const QString& text, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(6);
    const AppColors& colors = AppTheme::current().colors;
    auto* symbol = new QLabel(w);
    MaterialIcons::setOn(symbol, icon, colors.onSurfaceVariant, 14);
    row->addWidget(symbol);
    QLabel* words = plain(text, w, {}, "bodySmall");
    // Turns off the wrapping that plain() sets, so that a chip keeps its text on one line.
    words->setWordWrap(false);
    row->addWidget(words);
    w->setObjectName(QStringLiteral("infoChip"));
    // The selector needs the object name set just above, and limits the background to the chip
    // itself, so the two labels inside do not get boxes of their own.
    w->setStyleSheet(QStringLiteral("#infoChip { background: %1; border-radius: 8px; }")
                         .arg(AppTheme::cssColor(AppTheme::withOpacity(colors.onSurfaceVariant, 0.08))));
    return w;
}

QWidget* card(QWidget* parent, QVBoxLayout** layout, const QString& objectName) {
    auto* frame = new QFrame(parent);
    if (!objectName.isEmpty()) frame->setObjectName(objectName);
    AppTheme::setStyleProperty(frame, "card", true);
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(18, 16, 18, 16);
    l->setSpacing(8);
    // The column is optional: a caller that passes null still gets the frame with its layout.
    if (layout) *layout = l;
    return frame;
}

void snack(QWidget* anyWidget, const QString& text, bool error) {
    if (error) {
        MessageBar::showError(anyWidget, text);
    } else {
        MessageBar::show(anyWidget, text);
    }
}

QWidget* flowRow(QWidget* parent, const QList<QWidget*>& widgets, int spacing) {
    auto* w = new QWidget(parent);
    auto* flow = new FlowLayout(w, spacing, spacing);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : widgets) {
        // The row becomes the owner of each widget, so the list must hold no null entries and the
        // callers must not delete the widgets twice.
        child->setParent(w);
        flow->addWidget(child);
    }
    return w;
}

AppBar* consoleBar(const QString& title, QWidget* parent) {
    auto* bar = new AppBar(title, parent);
    auto* logo = new QLabel(bar);
    logo->setObjectName(QStringLiteral("consoleLogo"));
    const QPixmap image = AppLogo::pixmap(32);
    // A null pixmap means that the image could not be had; the symbol then stands in its place
    // with a fixed colour, whatever the theme.
    if (!image.isNull()) {
        logo->setPixmap(image);
    } else {
        MaterialIcons::setOn(logo, u"medical_services", QColor(0x00, 0x69, 0x5C), 28);
    }
    logo->setAccessibleName(QStringLiteral("Velmora"));
    bar->setLeading(logo);
    QFont titleFont = bar->titleLabel()->font();
    titleFont.setBold(true);
    bar->titleLabel()->setFont(titleFont);
    return bar;
}

QTabBar* consoleTabs(std::span<const ConsoleTab> tabs, QWidget* parent) {
    auto* tabBar = new QTabBar(parent);
    tabBar->setObjectName(QStringLiteral("consoleTabs"));
    tabBar->setExpanding(false);
    tabBar->setUsesScrollButtons(true);
    tabBar->setDrawBase(true);
    for (const ConsoleTab& info : tabs) {
        // A tab's "&" would mark a mnemonic; the labels are read as written.
        const QString label = QString::fromLatin1(info.label);
        // The visible text and the accessible name part here: "A & B" is stored as "A && B" to be
        // drawn with one "&", while the accessible name keeps "A & B". Labels are read as Latin-1,
        // so other characters need another conversion.
        const int index = tabBar->addTab(MaterialIcons::icon(QString::fromLatin1(info.icon), AppTheme::current().colors.primary, 18),
                                         QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        tabBar->setAccessibleTabName(index, label);
    }
    return tabBar;
}

bool markBusy(QSet<QString>& busy, const QString& key, const std::function<void()>& redraw) {
    if (busy.contains(key)) return false;
    // The key goes in before the redraw, so that the controls are drawn as busy. After true, the
    // caller must see the write through finishBusyWrite, which frees the key; after false, the key
    // belongs to a write already under way.
    busy.insert(key);
    redraw();
    return true;
}

// A QCoro task starts running when it is created, so markBusy has to come before the call that
// makes `write`. The key, the task and the steps are taken by value because they must live in the
// coroutine across its waits; `busy` is a reference and is touched only while the owner stands.
QCoro::Task<bool> finishBusyWrite(QWidget* owner, QSet<QString>& busy, QString key, QCoro::Task<void> write, BusyWrite steps) {
    QPointer<QWidget> alive(owner);
    const Outcome<std::monostate> sent = co_await attempt(std::move(write));
    // The tab can be closed during the wait, and its busy set and callbacks may go with it, so
    // nothing of them is used before this check.
    if (!alive) co_return false;
    if (sent.error) {
        // Freed before the redraw, so the control is drawn as ready for another try when the
        // message appears.
        busy.remove(key);
        (steps.redrawOnFailure ? steps.redrawOnFailure : steps.redraw)();
        snack(owner, steps.failurePrefix + errorText(sent.error), true);
        co_return false;
    }
    // The key is still held during this second wait, so a click on the same control is refused
    // until the reload is done. `afterSuccess` must not throw, since the key is freed only after
    // it returns.
    if (steps.afterSuccess) co_await steps.afterSuccess();
    // Checked again, as the tab may have been closed during the reload. The result is then false
    // although the write went through.
    if (!alive) co_return false;
    busy.remove(key);
    steps.redraw();
    co_return true;
}

QDialog* titledDialog(QWidget* parent, const QString& name, const QString& title, int minWidth, QVBoxLayout** column) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    // A width of 0 or less sets no minimum.
    if (minWidth > 0) dialog->setMinimumWidth(minWidth);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(heading(title, dialog, "titleMedium"));
    if (column) *column = layout;
    return dialog;
}

QCoro::Task<std::optional<QString>> askNote(QDialog* dialogPtr, QVBoxLayout* column, NoteField spec) {
    // The dialog can be deleted while the coroutine waits, for instance with its parent; this
    // pointer then turns null, where the bare argument would dangle.
    QPointer<QDialog> dialog = dialogPtr;
    auto* caption = new QLabel(spec.caption, dialog);
    column->addWidget(caption);
    auto* field = new QPlainTextEdit(dialog);
    field->setObjectName(spec.fieldName);
    if (!spec.placeholder.isEmpty()) field->setPlaceholderText(spec.placeholder);
    field->setAccessibleName(spec.caption);
    // Tab moves on to the buttons instead of writing a tab into the note, so the dialog can be
    // worked from the keyboard.
    field->setTabChangesFocus(true);
    // Room for `lines` lines of text plus 16 pixels for the frame and margins: a line spacing of
    // 18 with 4 lines gives 88. Longer notes scroll.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * spec.lines + 16);
    field->setMinimumWidth(380);
    caption->setBuddy(field);
    column->addWidget(field);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(spec.cancelName);
    QPushButton* accept = buttons->addButton(spec.acceptText, QDialogButtonBox::AcceptRole);
    accept->setObjectName(spec.acceptName);
    if (spec.acceptIcon) {
        accept->setIcon(MaterialIcons::icon(QStringView(spec.acceptIcon), Qt::white, 18));
        AppTheme::setStyleProperty(accept, "variant", QStringLiteral("filled"));
    }
    accept->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    field->setFocus();
    const int result = co_await openDialog(dialog);
    std::optional<QString> out;
    // The field belongs to the dialog, so it is read only while the dialog stands. Accepting an
    // empty or blank note returns an empty string, which differs from none; callers that need a
    // text must test for it.
    if (dialog && result == QDialog::Accepted) out = field->toPlainText().trimmed();
    // Deleted later rather than at once, since the coroutine may have been resumed from within a
    // signal of this very dialog.
    if (dialog) dialog->deleteLater();
    co_return out;
}

}  // namespace AdminWidgets
