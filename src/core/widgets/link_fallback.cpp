/*
 * Builds a notice from a sentence, a read-only link field and an optional copy button, and leaves
 * it hidden. showFor() fills the field and reveals the notice; a click then copies whatever the
 * field holds.
 */
#include "core/widgets/link_fallback.h"

#include "core/platform/platform_services.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LinkFallback::LinkFallback(Clipboard* clipboard, QWidget* parent) : QWidget(parent), clipboard_(clipboard) {
    setObjectName(QStringLiteral("linkFallback"));
    // A QWidget subclass paints the background of its style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#linkFallback { background: #fff3e0; border-radius: 10px; }"
                                 "#linkFallback QLabel { color: #5d4037; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    text_ = new QLabel(QString::fromLatin1(kText), this);
    text_->setObjectName(QStringLiteral("linkFallbackText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    layout->addWidget(text_);
    auto* row = new QHBoxLayout;
    link_ = new QLineEdit(this);
    link_->setObjectName(QStringLiteral("linkFallbackLink"));
    link_->setReadOnly(true);
    link_->setAccessibleName(QStringLiteral("Link to open"));
    row->addWidget(link_, 1);
    if (clipboard_) {
        copy_ = new QPushButton(QStringLiteral("Copy link"), this);
        copy_->setObjectName(QStringLiteral("linkFallbackCopy"));
        // The pointer is kept, not owned, so the clipboard has to outlive this widget.
        connect(copy_, &QPushButton::clicked, this, [this] {
            clipboard_->setText(link_->text());
            copy_->setText(QString::fromLatin1(kCopiedText));
        });
        row->addWidget(copy_);
    }
    layout->addLayout(row);
    hide();
}

void LinkFallback::showFor(const QString& link) {
    link_->setText(link.trimmed());
    // setText() leaves the cursor at the end; moving it back shows the start of a long link.
    link_->setCursorPosition(0);
    // Takes back the "copied" wording left by a click on an earlier link.
    if (copy_) copy_->setText(QStringLiteral("Copy link"));
    show();
}
