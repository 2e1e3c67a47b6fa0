/*
 * Supplies the list model and the widget builders from which the owner's pages are put together. A
 * screen calls page() once in its constructor, which installs the screen's layout and app bar and
 * uses scrollBody() for the centred column; the screen then fills that column with cards,
 * headings, fields and buttons. The builders keep no state: each reads the current theme where it
 * needs colours and returns widgets for the caller to place. JsonListModel stands apart, holding
 * the records that a delegate reads row by row and can frame with paintCardRow().
 */
#include "features/settings/presentation/admin_ui.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"

#include <QBuffer>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QVBoxLayout>

// Gives the row a plain text for display and for screen readers: the first of the four keys the
// record has, in the order listed. A record with both "patient_name" and "subject" therefore reads
// as the patient's name. Other roles, and records with none of the keys, give an invalid QVariant,
// so a delegate takes further details from row().
QVariant JsonListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const Json& r = row(index.row());
        for (const char* key : {"full_name", "patient_name", "subject", "invoice_number"}) {
            if (json::has(r, key)) return json::str(r, key);
        }
    }
    return {};
}

// Replaces the whole list at once. The swap has to stay between the begin and end calls, because
// attached views drop their old indexes, selection and row count on the reset; without it they
// would go on using rows that are gone.
void JsonListModel::setRows(std::vector<Json> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Out-of-range indexes get a shared empty object, so the returned reference is valid even for an
// empty model. A reference to a real row lasts only until the next setRows().
const Json& JsonListModel::row(int index) const {
    static const Json empty = Json::object();
    return index >= 0 && index < rowCount() ? rows_[static_cast<size_t>(index)] : empty;
}

namespace AdminUi {

Page scrollBody(QWidget* parent, int maxWidth) {
    Page out;
    out.scroll = new QScrollArea(parent);
    out.scroll->setWidgetResizable(true);
    out.scroll->setFrameShape(QFrame::NoFrame);
    out.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector reaches the content widget inside the viewport, so the screen's own
    // background shows through the scroll area.
    out.scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    out.content = new QWidget(out.scroll);
    auto* centre = new QHBoxLayout(out.content);
    centre->setContentsMargins(16, 16, 16, 24);
    auto* column = new QWidget(out.content);
    column->setMaximumWidth(maxWidth);
    // Stretches of 1, 100 and 1 give the column nearly all the width until it reaches maxWidth;
    // the side stretches then share the rest. With maxWidth 720 and 968 pixels between the
    // margins, the column stops at 720 and about 124 pixels remain on each side.
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    out.column = new QVBoxLayout(column);
    out.column->setContentsMargins(0, 0, 0, 0);
    out.column->setSpacing(16);
    // Set last, since QScrollArea expects the content's layout to be in place already; from here
    // on the scroll area owns the content.
    out.scroll->setWidget(out.content);
    return out;
}

Page page(QWidget* screen, const QString& titleText, int maxWidth, bool addScrollToScreen) {
    // A QWidget subclass paints a style sheet background only with this attribute. The rule
    // selects by class name to keep the fill off the child widgets; inside a constructor,
    // metaObject() gives the class being constructed, so page() should be called from the screen's
    // own constructor.
    screen->setAttribute(Qt::WA_StyledBackground, true);
    screen->setStyleSheet(QStringLiteral("%1 { background-color: %2; }")
                              .arg(QString::fromLatin1(screen->metaObject()->className()),
                                   AppTheme::cssColor(AppTheme::current().colors.scaffoldBackground)));
    // This becomes the screen's layout, so the screen must not have one yet. Callers can add
    // further bodies to it through layout().
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(titleText, screen);
    bar->addBackButton();
    layout->addWidget(bar);
    Page out = scrollBody(screen, maxWidth);
    out.bar = bar;
    if (addScrollToScreen) {
        layout->addWidget(out.scroll, 1);
    } else {
        // The scroll area is already a child of the screen, so unless hidden it would appear over
        // the page, outside any layout, until the caller places it.
        out.scroll->hide();
    }
    return out;
}

QToolButton* barButton(AppBar* bar, QStringView icon, const QString& tip, const QString& objectName) {
    auto* button = new QToolButton();
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setIcon(MaterialIcons::icon(icon, AppTheme::current().colors.onSurfaceVariant, 22));
    button->setIconSize(QSize(22, 22));
    bar->addAction(button);
    return button;
}

// The frame owns the layout; the caller's pointer is only a way to fill it and may be null when it
// isn't needed.
QFrame* card(QWidget* parent, QVBoxLayout** layout, const QString& objectName, int margin) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    if (!objectName.isEmpty()) frame->setObjectName(objectName);
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(12);
    if (layout) *layout = l;
    return frame;
}

QRectF paintCardRow(QPainter* p, const QStyleOptionViewItem& option, qreal gap, qreal radius) {
    const AppColors& c = AppTheme::current().colors;
    // The half-pixel inset centres the one-pixel outline on whole pixels, keeping it crisp and
    // inside the row. For a row 300 by 80 at the origin with gap 4, the box runs from (0.5, 4.5)
    // to (299.5, 75.5). The painter keeps this pen and brush afterwards, so the delegate must set
    // its own before drawing text.
    const QRectF box = QRectF(option.rect).adjusted(0.5, gap + 0.5, -0.5, -gap - 0.5);
    const bool hot = option.state & (QStyle::State_HasFocus | QStyle::State_Selected);
    p->setPen(QPen(hot ? c.primary : c.outlineVariant, 1));
    p->setBrush(c.surface);
    p->drawRoundedRect(box, radius, radius);
    return box;
}

QFrame* tintedBox(QWidget* parent, const QColor& color, QVBoxLayout** layout, const QString& objectName) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName.isEmpty() ? QStringLiteral("tintedBox") : objectName);
    // The rule names the object because QLabel is itself a QFrame: a plain QFrame selector would
    // draw the border and tint around each label in the box too. The object name must therefore be
    // usable as a style sheet identifier.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(frame->objectName(), AppTheme::cssColor(AppTheme::withOpacity(color, 0.07)),
                                  AppTheme::cssColor(AppTheme::withOpacity(color, 0.25))));
    auto* l = new QVBoxLayout(frame);
    l->setContentsMargins(16, 14, 16, 14);
    l->setSpacing(8);
    if (layout) *layout = l;
    return frame;
}

QLabel* title(const QString& text, QWidget* parent, const char* textStyle) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps characters such as "<" in the text from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("textStyle", QString::fromLatin1(textStyle));
    label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    return label;
}

QLabel* note(const QString& text, QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(text, parent);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("textStyle", QStringLiteral("bodySmall"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(AppTheme::current().colors.onSurfaceVariant)));
    return label;
}

QWidget* sectionHeading(QStringView icon, const QString& text, QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    auto* row = new QWidget(parent);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 4, 0, 0);
    l->setSpacing(8);
    l->addWidget(MaterialIcons::label(icon, c.primary, 20, row));
    auto* label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("titleSmall"));
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(AppTheme::cssColor(c.primary)));
    l->addWidget(label, 1);
    return row;
}

// The widgets are parented to `parent` and only positioned by `into`, so `into` may be a nested
// layout that isn't attached to a widget yet, as in the two-column rows of the clinic details
// form.
QLineEdit* labelledField(QVBoxLayout* into, QWidget* parent, const QString& label, const QString& objectName,
                         const QString& placeholder) {
    auto* block = new QVBoxLayout();
    block->setSpacing(4);
    auto* caption = new QLabel(label, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setProperty("textStyle", QStringLiteral("labelLarge"));
    block->addWidget(caption);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(label);
    caption->setBuddy(edit);
    block->addWidget(edit);
    into->addLayout(block);
    return edit;
}

void digitsOnly(QLineEdit* edit, int maxLength) {
    // The validator matches the whole text and also accepts an empty one. With maxLength 6 the
    // pattern is "[0-9]{0,6}"; setMaxLength() below additionally cuts a longer paste to the first
    // six digits, where the validator alone would refuse it entirely.
    const QString pattern = maxLength > 0 ? QStringLiteral("[0-9]{0,%1}").arg(maxLength) : QStringLiteral("[0-9]*");
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    if (maxLength > 0) edit->setMaxLength(maxLength);
}

QWidget* loadingBody(QWidget* parent, const QString& objectName) {
    auto* body = new QWidget(parent);
    body->setObjectName(objectName);
    auto* l = new QVBoxLayout(body);
    l->addStretch(1);
    auto* ring = new ProgressRing(40, body);
    ring->setColor(AppTheme::current().colors.primary);
    l->addWidget(ring, 0, Qt::AlignHCenter);
    l->addStretch(1);
    return body;
}

// Differs from outlinedButton() only in the variant property; neither function sets any colours
// itself.
QPushButton* filledButton(const QString& text, QWidget* parent, const QString& objectName) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setProperty("variant", QStringLiteral("filled"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton* outlinedButton(const QString& text, QWidget* parent, const QString& objectName) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setProperty("variant", QStringLiteral("outlined"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

void showSuccess(QWidget* anyWidget, const QString& text) {
    MessageOptions options;
    options.background = kGreen;
    options.durationMs = 4000;
    MessageBar::show(anyWidget, text, options);
}

QImage decodeImage(const QByteArray& bytes) {
    // QBuffer needs a non-const array. The copy shares its data with `bytes`, so nothing is
    // duplicated for reading, and it is declared first so that it outlives the buffer and the
    // reader.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // The reader keeps Qt's allocation limit: a picture too large to decode is refused unread.
    QImageReader reader(&buffer);
    // Applies the orientation stored in the picture, so a photo taken sideways comes out upright.
    reader.setAutoTransform(true);
    return reader.read();
}

}  // namespace AdminUi
