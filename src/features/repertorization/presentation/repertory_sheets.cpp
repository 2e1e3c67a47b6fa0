/*
 * Shows the authors in a bottom sheet and returns the chosen one as an index. chooseAuthor builds
 * the content, opens the sheet and waits; the row that is clicked, or that gets Enter or Space,
 * closes the sheet with its index, which becomes the result of the wait. The index counts into the
 * list passed in, so the caller must look it up in that same list.
 */
#include "features/repertorization/presentation/repertory_sheets.h"

#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Plain text is forced because QLabel would otherwise guess, and could render an author's text
// that contains tags as rich text.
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
        // Must come before the style sheet, which reads the name back to build its selector. The
        // index makes the name unique, and the selector keeps the border off the labels inside,
        // which are QFrames too.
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
        // The row itself takes the focus, so each author is one tab stop and the keys are handled
        // in one place.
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
        // The radio button consumes its own mouse events, so the row's release handler does not
        // see them. The clicked signal also fires when the button is already checked, so picking
        // the current author again closes the sheet too; setChecked above does not emit it.
        QObject::connect(radio_, &QRadioButton::clicked, this, [this] { choose(); });
    }

protected:
    // Acts on release and only inside the row, so a press can be taken back by dragging away. The
    // labels ignore mouse events, which then reach the row.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) choose();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            choose();
            return;
        }
        // Other keys go to the base class, which leaves them unhandled so that the parent widgets
        // get them.
        QFrame::keyPressEvent(event);
    }

private:
    void choose() { BottomSheet::close(this, index_); }
    int index_;
    QRadioButton* radio_ = nullptr;
};

}  // namespace

namespace RepertorySheets {

// Both references are read only before the await. Code added after it must not use them unless the
// caller keeps the objects alive that long.
QCoro::Task<std::optional<int>> chooseAuthor(QWidget* anyWidgetInWindow, const std::vector<RepertoryAuthor>& authors,
                                             const std::optional<RepertoryAuthor>& chosen) {
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("authorSheet"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 16);
    layout->setSpacing(6);
    auto* head = new QHBoxLayout();
    head->addWidget(MaterialIcons::label(u"menu_book", AppTheme::current().colors.primary, 22, content));
    head->addWidget(plainLabel(QStringLiteral("Select Classical Author / Repertory"), "titleMedium", content), 1);
    layout->addLayout(head);
    auto* line = plainLabel(QStringLiteral("Browse & search rubrics from specific classical masters"), "bodySmall", content);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(AppTheme::current().colors.onSurfaceVariant)));
    layout->addWidget(line);

    auto* scroll = new QScrollArea(content);
    // The list follows the width of the view, so long titles wrap; with the horizontal bar off,
    // there is no sideways scrolling.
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
        // Compared by id, so the mark survives a reloaded list whose other fields differ. With no
        // chosen author, no row is marked.
        const bool isChosen = chosen && chosen->id == authors[i].id;
        auto* row = new AuthorRow(authors[i], isChosen, static_cast<int>(i), list);
        rows->addWidget(row);
        // Ends as the chosen row, else the first one. With three authors and the third chosen, it
        // is row 0 after the first pass and row 2 after the last.
        if (!first || isChosen) first = row;
        if (previous) QWidget::setTabOrder(previous, row);
        previous = row;
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    // An empty list has no row to focus; the sheet still opens, with only its heading.
    if (first) FormKeys::focusNow(first);

    const QVariant result = co_await BottomSheet::open(anyWidgetInWindow, content, 0.85);
    // Tests whether a value was given, not what it is: index 0 is a valid choice, while a sheet
    // closed without a value yields nullopt.
    if (!result.isValid()) co_return std::nullopt;
    co_return result.toInt();
}

}  // namespace RepertorySheets
