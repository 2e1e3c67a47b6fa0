/*
 * Opens the crop dialog over a shown window, feeds it pictures made in memory and checks the
 * square PNG that comes back. One helper builds the dialog directly, so a case can reach its view,
 * slider and buttons; the other goes through the awaited crop() call and looks up the dialog it
 * opened. In both, a click on the set button only starts the work, and the result is there once
 * the dialog has closed in a later turn of the event loop. A cancelled dialog or an unreadable
 * picture gives an empty optional.
 */
#include "core/widgets/image_cropper_dialog.h"

#include "core/widgets/image_crop_view.h"
#include "core/widgets/progress_button.h"
#include "support/async_test.h"
#include "support/png_bytes.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// 400 × 200: the left half red, the right half blue.
QByteArray twoColourPng() {
    QImage image(400, 200, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the image is encoded.
    QPainter(&image).fillRect(0, 0, 200, 200, Qt::red);
    return pngBytes(image);
}

// The checksum PNG uses, worked out bit by bit. 0u - (crc & 1u) is all ones when the low bit is
// set and zero otherwise, so the polynomial is mixed in without a branch. The cast to quint8
// matters where char is signed: a negative byte would otherwise spread into the upper bits.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= static_cast<quint8>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG whose header claims 40000 × 40000 pixels: far beyond what Qt agrees to allocate.
QByteArray oversizePng() {
    QByteArray bytes = solidPng(1, 1, Qt::green);
    // Writes four bytes with the highest first, as PNG stores numbers: 40000 becomes 00 00 9C 40.
    auto put32 = [&bytes](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    };
    // After the 8-byte signature, 4 bytes of length and 4 of chunk type, the width starts at 16
    // and the height at 20.
    put32(16, 40000);
    put32(20, 40000);
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12. It has
    // to be computed after both sizes are written, or the header would be rejected as damaged and
    // its size never tested.
    put32(29, crc32(bytes.mid(12, 17)));
    return bytes;
}

// Bytes that are not a PNG give a null image, so a size check on the result then fails.
QImage decode(const QByteArray& png) {
    QImage image;
    image.loadFromData(png, "PNG");
    return image;
}

struct Open {
    QWidget window;
    ImageCropperDialog* dialog;
    explicit Open(const QByteArray& bytes) {
        window.resize(1000, 800);
        window.show();
        dialog = new ImageCropperDialog(bytes, QStringLiteral("Adjust Doctor Profile Photo"), &window);
        // open() returns at once, unlike exec(), so the case can go on to drive the dialog.
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }
    ImageCropView* view() const { return dialog->cropView(); }
    template <typename T>
    T* child(const char* name) const {
        // Null when no child has both this name and this type.
        return dialog->findChild<T*>(QLatin1String(name));
    }
    // Presses "Set Profile Photo" and waits for the dialog to close.
    bool setPhoto() {
        QSignalSpy finished(dialog, &QDialog::finished);
        child<ProgressButton>("setPhotoButton")->click();
        // wait() counts only a signal that arrives after it starts, so this relies on the dialog
        // closing from the event loop, for unreadable pictures too.
        return finished.wait(2000);
    }
};

// The awaited crop of the two-colour picture over a shown window.
struct AwaitedCrop {
    // Starts the crop while the members are still being built. The window is declared before the
    // task and so exists by then; the dialog pointer is set to null afterwards and filled in by
    // shown().
    AwaitedCrop() : crop(start(window)) {}
    static QCoro::Task<std::optional<QByteArray>> start(QWidget& window) {
        window.resize(900, 700);
        window.show();
        return ImageCropperDialog::crop(&window, twoColourPng(), QStringLiteral("Crop"));
    }
    // Waits for the dialog the crop opened.
    bool shown() {
        // Looks the dialog up again on each try and keeps the pointer, so it is usable only after
        // this has returned true.
        return waitUntil([&] { return (dialog = window.findChild<ImageCropperDialog*>()) && dialog->isVisible(); });
    }
    QWidget window;
    QCoro::Task<std::optional<QByteArray>> crop;
    ImageCropperDialog* dialog = nullptr;
};

}  // namespace

class ImageCropperDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void returnsTheCentredSquareAsPng() {
        Open o(twoColourPng());
        QCOMPARE(o.dialog->findChild<QLabel*>("cropperTitle")->text(), QStringLiteral("Adjust Doctor Profile Photo"));
        QVERIFY(o.dialog->width() <= 520 && o.dialog->height() <= 600);
        // The largest square in 400 × 200 has a side of 200, and centring it leaves (400 - 200) /
        // 2 = 100 on the left.
        QCOMPARE(o.view()->cropRect(), QRectF(100, 0, 200, 200));
        QVERIFY(o.setPhoto());
        QCOMPARE(o.dialog->result(), int(QDialog::Accepted));
        const QImage out = decode(o.dialog->croppedBytes().value());
        QCOMPARE(out.size(), QSize(200, 200));
        // Output column 5 is picture column 105, in the red half; column 195 is 295, in the blue
        // half.
        QCOMPARE(out.pixelColor(5, 100), QColor(Qt::red));
        QCOMPARE(out.pixelColor(195, 100), QColor(Qt::blue));
    }

    void dragMovesThePictureUnderTheFrame() {
        Open o(twoColourPng());
        const double perPixel = 200.0 / o.view()->frameRect().width();  // picture pixels per screen pixel
        const QPoint start = o.view()->frameRect().center().toPoint();
        QTest::mousePress(o.view(), Qt::LeftButton, {}, start);
        QTest::mouseMove(o.view(), start + QPoint(40, 0));
        QTest::mouseRelease(o.view(), Qt::LeftButton, {}, start + QPoint(40, 0));
        // The picture follows the mouse to the right, so the crop moves left in it. With a frame
        // 400 pixels wide, for example, 40 screen pixels would be 20 picture pixels and x would be
        // 80.
        QVERIFY(std::abs(o.view()->cropRect().x() - (100 - 40 * perPixel)) < 0.01);
        // Dragging far keeps the frame inside the picture.
        QTest::mousePress(o.view(), Qt::LeftButton, {}, start);
        QTest::mouseMove(o.view(), start + QPoint(900, 300));
        QTest::mouseRelease(o.view(), Qt::LeftButton, {}, start + QPoint(900, 300));
        // The crop stops at x = 0. It already has the full height of the picture, so the downward
        // part of the drag changes nothing.
        QCOMPARE(o.view()->cropRect(), QRectF(0, 0, 200, 200));
        QVERIFY(o.setPhoto());
        const QImage out = decode(o.dialog->croppedBytes().value());
        QCOMPARE(out.pixelColor(195, 100), QColor(Qt::red));  // all of it from the red half
    }

    void arrowsNudgeAndWheelAndSliderZoom() {
        Open o(twoColourPng());
        const double perPixel = 200.0 / o.view()->frameRect().width();
        QTest::keyClick(o.view(), Qt::Key_Right);
        // The Right key acts like a drag to the right: the picture moves right and the crop's x
        // goes down.
        QVERIFY(std::abs(o.view()->cropRect().x() - (100 - ImageCropView::kNudgePx * perPixel)) < 0.01);
        QTest::keyClick(o.view(), Qt::Key_Left);
        QVERIFY(std::abs(o.view()->cropRect().x() - 100) < 0.01);

        auto* slider = o.child<QSlider>("zoomSlider");
        const QPointF at = o.view()->frameRect().center();
        // An angle delta of 120 is one notch of a common wheel; it takes the zoom from 1 to 1.1,
        // which the slider shows as 110.
        QWheelEvent up(at, o.view()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(o.view(), &up);
        QVERIFY(std::abs(o.view()->zoom() - 1.1) < 1e-9);
        QCOMPARE(slider->value(), 110);

        slider->setValue(200);
        QCOMPARE(o.view()->zoom(), 2.0);
        // Zoom 2 halves the side to 100 and keeps the centre at (200, 100), so the corner is at
        // 200 - 50 = 150 and 100 - 50 = 50.
        QCOMPARE(o.view()->cropRect(), QRectF(150, 50, 100, 100));
        slider->setValue(10000);  // clamped to the top of the range
        QCOMPARE(o.view()->zoom(), ImageCropView::kMaxZoom);
        slider->setValue(200);
        QVERIFY(o.setPhoto());
        // The output has the size of the crop in picture pixels; it is not scaled back up to 200.
        QCOMPARE(decode(o.dialog->croppedBytes().value()).size(), QSize(100, 100));
    }

    void whileCroppingNothingLeavesTheDialog() {
        Open o(twoColourPng());
        QSignalSpy finished(o.dialog, &QDialog::finished);
        auto* set = o.child<ProgressButton>("setPhotoButton");
        set->click();
        // The dialog is busy as soon as click() returns, so the attempts to leave below fall while
        // the crop is running.
        QVERIFY(o.dialog->isBusy());
        QVERIFY(set->isBusy());
        QVERIFY(!o.child<QPushButton>("cancelButton")->isEnabled());
        QVERIFY(!o.child<QToolButton>("closeButton")->isEnabled());
        QTest::keyClick(o.dialog, Qt::Key_Escape);
        // Calls reject() directly as well, since Escape covers only the keyboard's way out.
        o.dialog->reject();
        QVERIFY(finished.wait(2000));
        QCOMPARE(o.dialog->result(), int(QDialog::Accepted));
        QVERIFY(o.dialog->croppedBytes().has_value());
    }

    void unreadableOrOversizePicturesGiveNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a picture") << QByteArray("<html>not a picture</html>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("40000 x 40000") << oversizePng();
    }
    void unreadableOrOversizePicturesGiveNothing() {
        QFETCH(QByteArray, bytes);
        Open o(bytes);
        QVERIFY(!o.view()->hasImage());
        // The dialog still opens and its button still works without a picture; pressing it closes
        // the dialog as rejected.
        QVERIFY(o.setPhoto());
        QCOMPARE(o.dialog->result(), int(QDialog::Rejected));
        QVERIFY(!o.dialog->croppedBytes().has_value());
    }

    void cancelCloseAndEscapeGiveNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("close") << "close";
        QTest::newRow("escape") << "escape";
    }
    void cancelCloseAndEscapeGiveNothing() {
        QFETCH(QString, how);
        AwaitedCrop c;
        QVERIFY(c.shown());
        ImageCropperDialog* d = c.dialog;
        if (how == "cancel") d->findChild<QPushButton*>("cancelButton")->click();
        if (how == "close") d->findChild<QToolButton*>("closeButton")->click();
        if (how == "escape") QTest::keyClick(d, Qt::Key_Escape);
        const auto result = runTask(std::move(c.crop));
        // Two layers: ok() says that the awaited call finished, and the optional inside says
        // whether a picture was chosen.
        QVERIFY(result.ok());
        QVERIFY(!result.value->has_value());
    }

    void cropAwaitsTheChosenSquare() {
        AwaitedCrop c;
        QVERIFY(c.shown());
        ImageCropperDialog* d = c.dialog;
        d->findChild<ProgressButton*>("setPhotoButton")->click();
        const auto result = runTask(std::move(c.crop));
        QVERIFY(result.ok() && result.value->has_value());
        // The first star opens the result of the finished task, the second the optional picture
        // bytes in it; both were checked above.
        QCOMPARE(decode(**result.value).size(), QSize(200, 200));
    }
};

QTEST_MAIN(ImageCropperDialogTest)
#include "image_cropper_dialog_test.moc"
