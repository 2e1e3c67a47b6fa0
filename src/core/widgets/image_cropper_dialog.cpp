/*
 * Lets the user frame a picture in a modal dialog and hands the cut square back to a waiting
 * coroutine. The static crop() opens the dialog and waits; the accept button runs startCrop(), the
 * view answers with one of two signals, and both lead to finishCrop(), which stores the result and
 * closes the dialog or shows why it failed. Between the two, busy_ blocks a second crop and every
 * way out. The zoom slider and the view keep each other in step.
 */
#include "core/widgets/image_cropper_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/image_crop_view.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_button.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

ImageCropperDialog::ImageCropperDialog(const QByteArray& imageBytes, const QString& title, QWidget* parent,
                                       const Labels& labels)
    : QDialog(parent), labels_(labels) {
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    setObjectName(QStringLiteral("imageCropperDialog"));
    setWindowTitle(title);
    setModal(true);
    setMaximumSize(kMaxWidth, kMaxHeight);
    setMinimumSize(320, 380);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(MaterialIcons::pixmap(u"crop", c.primary, 22, devicePixelRatioF()));
    header->addWidget(icon);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("cropperTitle"));
    // The title comes from the caller; as plain text, any markup in it is shown as typed.
    titleLabel->setTextFormat(Qt::PlainText);
    AppTheme::applyTextStyle(titleLabel, theme.text.titleMedium);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    header->addWidget(titleLabel, 1);
    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setIcon(MaterialIcons::icon(u"close", c.onSurfaceVariant, 20));
    closeButton_->setToolTip(tr("Close"));
    closeButton_->setAutoRaise(true);
    connect(closeButton_, &QToolButton::clicked, this, &ImageCropperDialog::reject);
    header->addWidget(closeButton_);
    layout->addLayout(header);

    auto* hint = new QLabel(tr("Drag, scale, and adjust your photo inside the frame."), this);
    hint->setObjectName(QStringLiteral("cropperHint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    AppTheme::applyTextStyle(hint, theme.text.bodySmall);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    layout->addWidget(hint);

    view_ = new ImageCropView(this);
    view_->setObjectName(QStringLiteral("cropView"));
    // The result can be ignored here: without a picture the view draws its own message, the slider
    // below is disabled, and accepting ends in cropFailed.
    view_->setImageBytes(imageBytes);
    view_->setMaskColor(QColor(0, 0, 0, 153));
    // The view keeps the builder beyond this constructor, so the colour is captured as a copy.
    const QColor accent = c.primary;
    view_->setCornerBuilder([accent](QPainter& p, const QPointF& corner) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(accent);
        p.drawEllipse(corner, 7, 7);
    });
    layout->addWidget(view_, 1);

    auto* zoomRow = new QHBoxLayout();
    zoomRow->setSpacing(8);
    auto* zoomOut = new QLabel(this);
    zoomOut->setPixmap(MaterialIcons::pixmap(u"zoom_out", c.onSurfaceVariant, 18, devicePixelRatioF()));
    zoomRow->addWidget(zoomOut);
    zoomSlider_ = new QSlider(Qt::Horizontal, this);
    zoomSlider_->setObjectName(QStringLiteral("zoomSlider"));
    // The slider counts in hundredths of the zoom factor: 100 is zoom 1 and 500 is kMaxZoom.
    zoomSlider_->setRange(100, static_cast<int>(ImageCropView::kMaxZoom * 100));
    zoomSlider_->setValue(100);
    zoomSlider_->setToolTip(tr("Zoom"));
    zoomSlider_->setEnabled(view_->hasImage());
    zoomRow->addWidget(zoomSlider_, 1);
    auto* zoomIn = new QLabel(this);
    zoomIn->setPixmap(MaterialIcons::pixmap(u"zoom_in", c.onSurfaceVariant, 18, devicePixelRatioF()));
    zoomRow->addWidget(zoomIn);
    layout->addLayout(zoomRow);
    connect(zoomSlider_, &QSlider::valueChanged, view_, [this](int v) { view_->setZoom(v / 100.0); });
    connect(view_, &ImageCropView::zoomChanged, zoomSlider_, [this](double z) {
        // Without the block the rounded slider value would come back as a new zoom: three wheel
        // notches give 1.331, the slider shows 133, and the view would be set to 1.33.
        const QSignalBlocker block(zoomSlider_);
        zoomSlider_->setValue(static_cast<int>(std::lround(z * 100)));
    });

    failure_ = new QLabel(this);
    failure_->setObjectName(QStringLiteral("cropFailure"));
    failure_->setTextFormat(Qt::PlainText);
    failure_->setWordWrap(true);
    failure_->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
    failure_->hide();
    layout->addWidget(failure_);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    cancelButton_ = new QPushButton(tr("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setProperty("variant", "outlined");
    // Keeps Cancel from becoming the default button when it gets the focus; that role stays with
    // setButton_.
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, &ImageCropperDialog::reject);
    row->addWidget(cancelButton_);
    setButton_ = new ProgressButton(labels_.accept, this);
    setButton_->setObjectName(QStringLiteral("setPhotoButton"));
    setButton_->setProperty("variant", "filled");
    setButton_->setIdleIcon(
        MaterialIcons::icon(labels_.cropIcon ? u"crop" : u"check", c.onPrimary, 18));
    setButton_->setBusyText(labels_.busy);
    setButton_->setDefault(true);
    connect(setButton_, &QPushButton::clicked, this, &ImageCropperDialog::startCrop);
    row->addWidget(setButton_);
    layout->addLayout(row);

    connect(view_, &ImageCropView::cropped, this, [this](const QByteArray& png) { finishCrop(png); });
    // The view sends the same signal for a missing picture and a failed encoding, so hasImage()
    // picks the reason.
    connect(view_, &ImageCropView::cropFailed, this, [this] {
        finishCrop(std::nullopt, view_->hasImage() ? tr("The framed picture could not be encoded.")
                                                   : tr("The picture could not be read."));
    });

    // The close button was created first and would lead the Tab order; here it comes last. The
    // view starts with the focus so that the arrow keys work at once.
    setTabOrder(view_, zoomSlider_);
    setTabOrder(zoomSlider_, cancelButton_);
    setTabOrder(cancelButton_, setButton_);
    setTabOrder(setButton_, closeButton_);
    view_->setFocus();
    resize(kMaxWidth, kMaxHeight);
}

// Gives no value when the user cancels, when a crop fails and labels has no failurePrefix, or when
// the dialog is destroyed while open. Without a context the dialog has no parent and keeps the
// size set in its constructor.
QCoro::Task<std::optional<QByteArray>> ImageCropperDialog::crop(QWidget* context, QByteArray imageBytes, QString title,
                                                                Labels labels) {
    QWidget* window = context ? context->window() : nullptr;
    QPointer<ImageCropperDialog> dialog = new ImageCropperDialog(imageBytes, title, window, labels);
    if (window) {
        // Fits the dialog into its window with 32 pixels to spare, but not below the minimum size
        // from the constructor: a window 340 wide leaves 308, which is raised to 320.
        dialog->resize(std::min(kMaxWidth, std::max(320, window->width() - 32)),
                       std::min(kMaxHeight, std::max(380, window->height() - 32)));
    }
    co_await openDialog(dialog.data());
    // The parent window may have been destroyed during the wait and the dialog with it; the
    // QPointer is null then.
    if (!dialog) co_return std::nullopt;
    std::optional<QByteArray> bytes = dialog->croppedBytes();
    dialog->deleteLater();
    co_return bytes;
}

// The view encodes before its crop() returns but answers on a later turn of the event loop, so
// busy_ is set first and lasts until finishCrop().
void ImageCropperDialog::startCrop() {
    if (busy_) return;
    setBusy(true);
    view_->crop();
}

// With a failurePrefix a failure keeps the dialog open, its buttons enabled again for another try
// or a cancel. Without one the reason is dropped and the dialog closes as if cancelled.
void ImageCropperDialog::finishCrop(std::optional<QByteArray> bytes, const QString& reason) {
    setBusy(false);
    if (!bytes && !labels_.failurePrefix.isEmpty()) {
        failure_->setText(labels_.failurePrefix + reason);
        failure_->show();
        return;
    }
    // Stored before accept() closes the dialog, as crop() reads the bytes once its wait is over.
    result_ = std::move(bytes);
    if (result_) {
        accept();
    } else {
        QDialog::reject();
    }
}

// The view and slider stay usable; moving the picture now cannot change the result, which was cut
// before the view's crop() returned.
void ImageCropperDialog::setBusy(bool busy) {
    busy_ = busy;
    setButton_->setBusy(busy);
    cancelButton_->setEnabled(!busy);
    closeButton_->setEnabled(!busy);
}

// Cancel, the close button, Escape and closing the window all come through here, the last two by
// way of QDialog, which calls this override.
void ImageCropperDialog::reject() {
    // While the picture is being cropped the dialog cannot be left.
    if (busy_) return;
    result_.reset();
    QDialog::reject();
}

void ImageCropperDialog::keyPressEvent(QKeyEvent* event) {
    if (busy_ && event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

// Ignoring the event keeps the window open while a crop is pending; otherwise QDialog turns the
// close into reject().
void ImageCropperDialog::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
