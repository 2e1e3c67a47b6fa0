#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDialog>
#include <QString>

class DietTrackerState;
class FileDialogs;
class QLineEdit;
class QWidget;

// "Confirm <MEAL> Photo": the chosen picture and the description sent with it. The picture is
// decoded within Qt's allocation limit; one it cannot decode shows a note instead.
class MealPhotoConfirmDialog : public QDialog {
    Q_OBJECT
public:
    MealPhotoConfirmDialog(const QString& slotKey, const QByteArray& bytes, QWidget* parent);
    QString description() const;
    QLineEdit* descriptionField() const { return description_; }
    bool showsPicture() const { return showsPicture_; }

private:
    QLineEdit* description_ = nullptr;
    bool showsPicture_ = false;
};

// A meal of today logged from a photo file (the desktop's stand-in for the camera).
namespace MealPhotoFlow {
// "Snap Meal Photo": the four slots; choosing one starts the capture for it.
QCoro::Task<void> openSlotSheet(QWidget* parent, DietTrackerState& state, FileDialogs& files);
// Picks the image file, asks for the description and hands the photo to the state.
QCoro::Task<void> capture(QWidget* parent, DietTrackerState& state, FileDialogs& files, QString slotKey);
}  // namespace MealPhotoFlow
