#include "features/repertorization/presentation/repertory_sheets.h"

#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/line_icons.h"
#include "features/repertorization/presentation/repertory_icons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(const QString& text, const char* style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QString::fromLatin1(style));
    return label;
}

// One author row of the sheet; a click anywhere on it chooses the author.
class AuthorRow : public QFrame {
public:
    AuthorRow(const RepertoryAuthor& author, bool chosen, int index, QWidget* parent) : QFrame(parent), index_(index) {
        setObjectName(QStringLiteral("authorRow_%1").arg(index));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        const QColor teal(0x00, 0x79, 0x6B);
        setStyleSheet(chosen ? QStringLiteral("QFrame#%1 { background: #E8F5E9; border: 2px solid #00796B; border-radius: 12px; }")
                                   .arg(objectName())
                             : QStringLiteral("QFrame#%1 { background: palette(base); border: 1px solid %2; border-radius: 12px; }")
                                   .arg(objectName(), AppTheme::cssColor(AppTheme::current().colors.outlineVariant)));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(10);
        radio_ = new QRadioButton(this);
        radio_->setChecked(chosen);
        radio_->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(radio_, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* head = new QHBoxLayout();
        auto* name = plainLabel(author.shownName(), "titleSmall", this);
        name->setObjectName(QStringLiteral("authorName"));
        name->setWordWrap(true);
        if (chosen) name->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(teal.name()));
        head->addWidget(name, 1);
        auto* badge = plainLabel(RepertoryRecords::rubricsBadge(author.rubricsCount), "labelSmall", this);
        badge->setObjectName(QStringLiteral("authorBadge"));
        badge->setStyleSheet(chosen ? QStringLiteral("background: #00796B; color: white; border-radius: 8px; padding: 2px 8px;")
                                    : QStringLiteral("background: #E0F2F1; color: #00796B; border-radius: 8px; padding: 2px 8px;"));
        head->addWidget(badge, 0, Qt::AlignTop);
        texts->addLayout(head);
        auto* title = plainLabel(author.repertoryTitle, "bodySmall", this);
        title->setWordWrap(true);
        texts->addWidget(title);
        auto* description = plainLabel(author.description, "bodySmall", this);
        description->setWordWrap(true);
        description->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(AppTheme::current().colors.onSurfaceVariant)));
        texts->addWidget(description);
        layout->addLayout(texts, 1);
        QObject::connect(radio_, &QRadioButton::clicked, this, [this] { choose(); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) choose();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            choose();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    void choose() { BottomSheet::close(this, index_); }
    int index_;
    QRadioButton* radio_ = nullptr;
};

// Sends the arrow keys typed in a search box to the list below it, so the highlight moves while
// the typing goes on.
class ArrowsToList : public QObject {
public:
    ArrowsToList(QListView* list, QObject* parent) : QObject(parent), list_(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
                QKeyEvent copy(QEvent::KeyPress, key, Qt::NoModifier);
                QCoreApplication::sendEvent(list_, &copy);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView* list_;
};

}  // namespace

namespace RepertorySheets {

QCoro::Task<std::optional<int>> chooseAuthor(QWidget* anyWidgetInWindow, const std::vector<RepertoryAuthor>& authors,
                                             const std::optional<RepertoryAuthor>& chosen) {
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("authorSheet"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 16);
    layout->setSpacing(6);
    auto* head = new QHBoxLayout();
    head->addWidget(LineIcons::label(LineIcon::Book, AppTheme::current().colors.primary, 22, content));
    head->addWidget(plainLabel(QStringLiteral("Select Classical Author / Repertory"), "titleMedium", content), 1);
    layout->addLayout(head);
    auto* line = plainLabel(QStringLiteral("Browse & search rubrics from specific classical masters"), "bodySmall", content);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(AppTheme::current().colors.onSurfaceVariant)));
    layout->addWidget(line);

    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 8, 0, 8);
    rows->setSpacing(10);
    QWidget* first = nullptr;
    QWidget* previous = nullptr;
    for (std::size_t i = 0; i < authors.size(); ++i) {
        const bool isChosen = chosen && chosen->id == authors[i].id;
        auto* row = new AuthorRow(authors[i], isChosen, static_cast<int>(i), list);
        rows->addWidget(row);
        if (!first || isChosen) first = row;
        if (previous) QWidget::setTabOrder(previous, row);
        previous = row;
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    if (first) FormKeys::focusNow(first);

    const QVariant result = co_await BottomSheet::open(anyWidgetInWindow, content, 0.85);
    if (!result.isValid()) co_return std::nullopt;
    co_return result.toInt();
}

}  // namespace RepertorySheets

// ---- Chapter picker ----

ChapterPicker::ChapterPicker(const QString& label, QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("chapterPicker"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(56);
    const AppColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("ChapterPicker { text-align: left; background: palette(base); border: 1px solid %1; border-radius: 12px; }"
                                 "ChapterPicker:focus { border: 2px solid %2; }")
                      .arg(AppTheme::cssColor(c.outline), AppTheme::cssColor(c.primary)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 6, 14, 6);
    layout->setSpacing(10);
    auto* icon = RepertoryIcons::label(RepertoryIcon::Tree, c.primary, 20, this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    label_ = plainLabel(label, "labelSmall", this);
    label_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.onSurfaceVariant)));
    value_ = plainLabel(QStringLiteral("Tap to select"), "bodyLarge", this);
    value_->setObjectName(QStringLiteral("chapterPickerValue"));
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    value_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(label_);
    texts->addWidget(value_);
    layout->addLayout(texts, 1);
    auto* chevron = RepertoryIcons::label(RepertoryIcon::ChevronRight, c.onSurfaceVariant, 18, this);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(chevron);
    connect(this, &QPushButton::clicked, this, [this] { fireAndForget(pick()); });
}

void ChapterPicker::setValue(const std::optional<QString>& value) {
    value_->setText(value ? *value : QStringLiteral("Tap to select"));
}

QString ChapterPicker::shownValue() const { return value_->text(); }

QCoro::Task<void> ChapterPicker::pick() {
    QPointer<ChapterPicker> self(this);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("chapterSheet"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(plainLabel(label_->text(), "titleMedium", content));
    auto* search = new QLineEdit(content);
    search->setObjectName(QStringLiteral("chapterSheetSearch"));
    search->setPlaceholderText(QStringLiteral("Search..."));
    search->setClearButtonEnabled(true);
    layout->addWidget(search);

    auto* model = new QStringListModel(options_, content);
    auto* proxy = new QSortFilterProxyModel(content);
    proxy->setSourceModel(model);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    auto* list = new QListView(content);
    list->setObjectName(QStringLiteral("chapterSheetList"));
    list->setModel(proxy);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    layout->addWidget(list, 1);

    layout->addWidget(plainLabel(QStringLiteral("Other (type your own):"), "labelMedium", content));
    auto* other = new QLineEdit(content);
    other->setObjectName(QStringLiteral("chapterSheetOther"));
    other->setPlaceholderText(QStringLiteral("Type and press Enter"));
    layout->addWidget(other);

    QObject::connect(search, &QLineEdit::textChanged, proxy, [proxy, list](const QString& text) {
        proxy->setFilterFixedString(text.trimmed());
        if (proxy->rowCount() > 0) list->setCurrentIndex(proxy->index(0, 0));
    });
    auto chooseIndex = [content](const QModelIndex& index) {
        if (index.isValid()) BottomSheet::close(content, index.data().toString());
    };
    QObject::connect(list, &QListView::activated, content, chooseIndex);
    QObject::connect(list, &QListView::clicked, content, chooseIndex);
    // Return in the search box takes the highlighted chapter; arrows move the highlight.
    QObject::connect(search, &QLineEdit::returnPressed, content, [list, chooseIndex] { chooseIndex(list->currentIndex()); });
    QObject::connect(other, &QLineEdit::returnPressed, content, [content, other] {
        const QString text = other->text().trimmed();
        if (!text.isEmpty()) BottomSheet::close(content, text);
    });
    list->setFocusPolicy(Qt::StrongFocus);
    search->installEventFilter(new ArrowsToList(list, search));
    if (proxy->rowCount() > 0) list->setCurrentIndex(proxy->index(0, 0));
    FormKeys::tabOrder({search, list, other});
    FormKeys::focusNow(search);

    const QVariant result = co_await BottomSheet::open(this, content, SheetHeights{0.7, 0.4, 0.9});
    if (!self || !result.isValid()) co_return;
    Q_EMIT chosen(result.toString());
}
