#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <optional>

class ImageCropView;
class ProgressButton;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

// What the dialog says; the defaults suit a profile photo.
struct ImageCropperLabels {
    QString accept = QStringLiteral("Set Profile Photo");
    QString busy;            // shown beside the ring while cropping; empty: the ring alone
    bool cropIcon = false;   // a crop mark on the main button instead of a tick
    // Empty: a failed crop closes the dialog without a result. Otherwise the dialog stays
    // open and shows this text followed by the reason.
    QString failurePrefix;
};

// A modal dialog in which the user frames a picked photo before it is uploaded. It ends with the
// framed square as PNG bytes, or with nothing when the user cancels or the picture cannot be
// cropped.
class ImageCropperDialog : public QDialog {
    Q_OBJECT
public:
    using Labels = ImageCropperLabels;

    ImageCropperDialog(const QByteArray& imageBytes, const QString& title, QWidget* parent = nullptr,
                       const Labels& labels = {});

    // Shows the dialog over context's window and completes when it closes.
    static QCoro::Task<std::optional<QByteArray>> crop(QWidget* context, QByteArray imageBytes, QString title,
                                                       Labels labels = {});

    const std::optional<QByteArray>& croppedBytes() const { return result_; }
    bool isBusy() const { return busy_; }
    ImageCropView* cropView() const { return view_; }

    // Closes without a result, except while the picture is being cropped.
    void reject() override;

    static constexpr int kMaxWidth = 520;
    static constexpr int kMaxHeight = 600;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startCrop();
    void finishCrop(std::optional<QByteArray> bytes, const QString& reason = {});
    void setBusy(bool busy);

    ImageCropView* view_ = nullptr;
    QSlider* zoomSlider_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    ProgressButton* setButton_ = nullptr;
    QLabel* failure_ = nullptr;
    Labels labels_;
    bool busy_ = false;
    std::optional<QByteArray> result_;
};
