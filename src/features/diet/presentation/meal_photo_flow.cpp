/*
 * Takes a meal photo from slot choice to saved record in three awaited steps: a bottom sheet
 * yields a slot key, a file picker yields the bytes, and a dialog yields the description. The
 * coroutines share no globals; each keeps weak pointers to its parent widget and to the state, and
 * checks them after a wait before using them again. Any step that is cancelled or refused ends the
 * flow before the state is asked to log anything.
 */
#include "features/diet/presentation/meal_photo_flow.h"

#include "core/app/async.h"
#include "core/platform/platform_services.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/dialog_fit.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/diet/data/meal_photo.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/diet_widgets.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text format keeps characters such as < in a label from being read as markup.
QLabel* plain(const QString& text, int weight = 400) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}

}  // namespace

// Builds the whole dialog but does not show it; capture() opens it and reads description()
// afterwards.
MealPhotoConfirmDialog::MealPhotoConfirmDialog(const QString& slotKey, const QByteArray& bytes, QWidget* parent)
    : QDialog(parent) {
    const QString label = meal_photo::label(slotKey);
    setObjectName(QStringLiteral("mealPhotoConfirm"));
    setWindowTitle(QStringLiteral("Confirm ") + label + QStringLiteral(" Photo"));
    auto* column = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    auto* camera = new QLabel;
    MaterialIcons::setOn(camera, u"photo_camera", QColor(0x00695C), 22);
    titleRow->addWidget(camera);
    titleRow->addWidget(plain(QStringLiteral("Confirm ") + label + QStringLiteral(" Photo"), 700), 1);
    column->addLayout(titleRow);

    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("mealPhotoPreview"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumHeight(160);
    picture->setStyleSheet(QStringLiteral("background: #F1F5F9; border-radius: 10px;"));
    // The buffer must outlive the reader, which pulls the bytes from it only when read() runs
    // below.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the photo, so a picture taken with the camera turned is
    // shown upright.
    reader.setAutoTransform(true);
    // A strip as wide as the dialog: the picture is decoded at the size it is shown.
    const QSize size = reader.size();
    // The scaled size must be set before read(). A 4000 x 3000 photo fits 440 x 220 as 293 x 220.
    // When the size is not known in advance, the picture is decoded unscaled.
    if (size.isValid() && size.width() > 0) reader.setScaledSize(size.scaled(440, 220, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (!image.isNull()) {
        picture->setPixmap(QPixmap::fromImage(image));
        showsPicture_ = true;
    } else {
        picture->setText(QStringLiteral("The picture cannot be shown here; it will still be sent."));
    }
    picture->setAccessibleName(QStringLiteral("Meal photo"));
    column->addWidget(picture);

    column->addWidget(plain(QStringLiteral("Meal Description *"), 600));
    // The prefilled text means that accepting without typing still sends a description, the slot's
    // label followed by "nutritious meal".
    description_ = new QLineEdit(label + QStringLiteral(" nutritious meal"));
    description_->setObjectName(QStringLiteral("mealPhotoDescription"));
    description_->setAccessibleName(QStringLiteral("Meal Description"));
    description_->setPlaceholderText(QStringLiteral("e.g. 2 Moong Dal Cheelas + Curd"));
    column->addWidget(description_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = diet_ui::outlinedButton(QStringLiteral("Cancel"), this, QStringLiteral("mealPhotoCancel"));
    // Buttons in a QDialog are auto-default unless told otherwise; with this off, Enter goes to
    // the upload button rather than to a focused Cancel.
    cancel->setAutoDefault(false);
    // A button reads a single & as a shortcut marker, so it is doubled to be shown; the accessible
    // name keeps the single one.
    auto* upload = new QPushButton(QStringLiteral("Upload & Verify 📸").replace(QLatin1Char('&'), QStringLiteral("&&")));
    upload->setObjectName(QStringLiteral("mealPhotoUpload"));
    upload->setAccessibleName(QStringLiteral("Upload & Verify"));
    upload->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(upload);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(upload, &QPushButton::clicked, this, &QDialog::accept);
    setFocusProxy(description_);
    DialogFit::apply(this);
}

QString MealPhotoConfirmDialog::description() const {
    return description_->text();
}

namespace MealPhotoFlow {

// The file dialogs are held by plain reference and passed on to a capture that is not awaited, so
// they must outlive both coroutines.
QCoro::Task<void> openSlotSheet(QWidget* parent, DietTrackerState& state, FileDialogs& files) {
    QPointer<QWidget> owner = parent;
    QPointer<DietTrackerState> guard = &state;
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("mealPhotoSlots"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 16);
    auto* heading = new QHBoxLayout;
    auto* camera = new QLabel;
    MaterialIcons::setOn(camera, u"photo_camera", QColor(0x00695C), 22);
    heading->addWidget(camera);
    heading->addWidget(plain(QStringLiteral("Snap Meal Photo"), 700), 1);
    column->addLayout(heading);
    column->addWidget(plain(QStringLiteral("Select which meal you would like to photograph:")));
    auto* row = new QHBoxLayout;
    QPushButton* first = nullptr;
    for (const meal_photo::Slot& slot : meal_photo::slots()) {
        const QString key = QString::fromLatin1(slot.key);
        auto* option = new QPushButton(QString::fromUtf8(slot.emoji) + QLatin1Char('\n') + QString::fromLatin1(slot.text));
        option->setObjectName(QStringLiteral("mealPhotoSlot_") + key);
        option->setAccessibleName(QString::fromLatin1(slot.text));
        option->setMinimumHeight(64);
        // The key given to close() is the value that the co_await below receives.
        QObject::connect(option, &QPushButton::clicked, content, [content, key] { BottomSheet::close(content, key); });
        row->addWidget(option, 1);
        if (!first) first = option;
    }
    column->addLayout(row);
    if (first) content->setFocusProxy(first);
    const QVariant chosen = co_await BottomSheet::open(parent, content, 0.35);
    // The parent or the state may be destroyed while the sheet is open, and an invalid value means
    // that no slot was chosen.
    if (!owner || !guard || !chosen.isValid()) co_return;
    // Started without waiting: the sheet is gone, the capture runs on its own.
    fireAndForget(capture(owner, *guard, files, chosen.toString()));
}

// The slot key is taken by value because the caller passes a temporary and does not wait; the
// coroutine needs its own copy after the first suspension.
QCoro::Task<void> capture(QWidget* parent, DietTrackerState& state, FileDialogs& files, QString slotKey) {
    QPointer<QWidget> owner = parent;
    QPointer<DietTrackerState> guard = &state;
    const QList<PickedFile> picked = co_await files.pickFiles(parent, QStringLiteral("Snap Meal Photo"),
                                                              {QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
                                                               QStringLiteral("jpg"), QStringLiteral("png")},
                                                              false);
    if (!owner || !guard || picked.isEmpty()) co_return;
    const PickedFile file = picked.first();
    // Refused bytes stop here, before the dialog tries to decode them for the preview.
    if (const std::optional<QString> why = meal_photo::refusal(file.bytes)) {
        MessageBar::showError(owner, QStringLiteral("Error uploading meal photo: ") + *why);
        co_return;
    }
    // The dialog is a child of the owner and dies with it, hence the weak pointer across the wait.
    QPointer<MealPhotoConfirmDialog> dialog = new MealPhotoConfirmDialog(slotKey, file.bytes, owner);
    const int result = co_await openDialog(dialog);
    if (!dialog) co_return;
    // The text is read before the dialog is scheduled for deletion, which happens whether it was
    // accepted or rejected.
    const QString typed = dialog->description();
    dialog->deleteLater();
    if (result != QDialog::Accepted || !guard) co_return;
    co_await guard->logMealPhoto(slotKey, file.bytes, typed);
}

}  // namespace MealPhotoFlow
