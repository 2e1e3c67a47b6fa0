/*
 * Keeps the full title and subtitle apart from what the labels show, and cuts the shown text anew
 * whenever the text or the width changes or the bar is shown. The text setters and both event
 * handlers end in elide(), which reads the stored strings and not the labels, so a wider bar
 * brings cut words back. From left to right the layout holds the back button, the leading widget,
 * the stretching title and the actions.
 */
#include "core/widgets/app_bar.h"

#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

AppBar::AppBar(const QString& title, QWidget* parent) : QFrame(parent), fullTitle_(title) {
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("QFrame#appBar { background-color: %1; border: none; border-bottom: 1px solid %2; }")
                      .arg(AppTheme::cssColor(c.surface), AppTheme::cssColor(c.outlineVariant)));
    setFixedHeight(kHeight);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(16, 0, 12, 0);
    layout_->setSpacing(12);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("appBarTitle"));
    title_->setProperty("textStyle", QStringLiteral("titleLarge"));
    title_->setTextFormat(Qt::PlainText);
    title_->setMinimumWidth(40);
    // Ignored keeps the text's own width out of the layout: a long title cannot widen the bar, and
    // the shortened text set by elide() does not change the space the label gets.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout_->addWidget(title_, 1);
    elide();
}

void AppBar::setTitle(const QString& title) {
    fullTitle_ = title;
    elide();
}

void AppBar::setSubtitle(const QString& subtitle) {
    fullSubtitle_ = subtitle;
    // The column is built on the first call only; later calls just replace the text, and an empty
    // subtitle leaves the column in place.
    if (!subtitle_) {
        // Read before the title is taken out, so the column lands in the same slot. With a back
        // button and a logo the title is at 2, and the column goes in at 2, still before the
        // actions.
        const int at = layout_->indexOf(title_);
        auto* column = new QWidget(this);
        column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* lines = new QVBoxLayout(column);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        layout_->removeWidget(title_);
        lines->addStretch(1);
        lines->addWidget(title_);
        subtitle_ = new QLabel(column);
        subtitle_->setObjectName(QStringLiteral("appBarSubtitle"));
        subtitle_->setTextFormat(Qt::PlainText);
        subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        subtitle_->setStyleSheet(QStringLiteral("color: %1; font-size: 13pt;").arg(AppTheme::cssColor(AppTheme::current().colors.outline)));
        lines->addWidget(subtitle_);
        lines->addStretch(1);
        layout_->insertWidget(at, column, 1);
    }
    elide();
}

void AppBar::setLeading(QWidget* widget) {
    widget->setParent(this);
    // The back button keeps slot 0 whichever of the two is added first, since addBackButton()
    // inserts at 0 and pushes the leading widget to the right.
    layout_->insertWidget(back_ ? 1 : 0, widget, 0, Qt::AlignVCenter);
}

void AppBar::addAction(QWidget* widget) {
    widget->setParent(this);
    layout_->addWidget(widget, 0, Qt::AlignVCenter);
}


QToolButton* AppBar::addBackButton() {
    // A second call returns the same button, so the click is connected once and one press pops one
    // page.
    if (back_) return back_;
    back_ = new QToolButton(this);
    back_->setObjectName(QStringLiteral("appBarBack"));
    back_->setToolTip(QStringLiteral("Back"));
    back_->setAccessibleName(QStringLiteral("Back"));
    back_->setProperty(Navigator::kBackControl, true);
    back_->setCursor(Qt::PointingHandCursor);
    back_->setIcon(MaterialIcons::icon(u"arrow_back", AppTheme::current().colors.onSurface, 22));
    back_->setIconSize(QSize(22, 22));
    // Stays hidden until showEvent() has looked at the navigation stack, so add the button before
    // the bar is shown.
    back_->hide();
    layout_->insertWidget(0, back_, 0, Qt::AlignVCenter);
    connect(back_, &QToolButton::clicked, this, [this] {
        // The navigator is looked up at the click, so the bar may be built before it has a place
        // in a page.
        if (Navigator* navigator = Navigator::of(this)) navigator->popPage(navigator->pageOf(this));
    });
    return back_;
}

void AppBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    elide();
}

void AppBar::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (back_) {
        // The bar may sit deep inside its page (one face of several); the page can go back when
        // something lies beneath it.
        Navigator* navigator = Navigator::of(this);
        back_->setVisible(navigator && navigator->currentPage() == navigator->pageOf(this) && navigator->canPop());
    }
    elide();
}

void AppBar::elide() {
    // A label without a width yet gets the full text; the next resize or show cuts it.
    const int width = qMax(0, title_->width());
    title_->setText(width > 0 ? title_->fontMetrics().elidedText(fullTitle_, Qt::ElideRight, width) : fullTitle_);
    // The tooltip carries the full title only while it is cut; a title that fits has none.
    title_->setToolTip(title_->text() == fullTitle_ ? QString() : fullTitle_);
    if (subtitle_) {
        const int subtitleWidth = qMax(0, subtitle_->width());
        subtitle_->setText(subtitleWidth > 0 ? subtitle_->fontMetrics().elidedText(fullSubtitle_, Qt::ElideRight, subtitleWidth) : fullSubtitle_);
        subtitle_->setToolTip(subtitle_->text() == fullSubtitle_ ? QString() : fullSubtitle_);
    }
}
