#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class Navigator;
class QApplication;
class ServiceRegistry;

// The application root: owns the tree of shared objects and the main window with its navigation
// stack. The root page is the router; it decides the first screen from the session.
class VelmoraApp : public QMainWindow {
    Q_OBJECT
public:
    using RootFactory = std::function<QWidget*(ServiceRegistry&)>;

    // The application: without a root factory the root page is the router.
    explicit VelmoraApp(std::unique_ptr<ServiceRegistry> services, RootFactory rootFactory = {},
                        QWidget* parent = nullptr);
    // Borrows a registry that outlives the window (tests and tools). These choose their root
    // page; without a factory it is an inert label, so that a tool showing one screen does not
    // also start the router's clinic loading and session handling.
    explicit VelmoraApp(ServiceRegistry& services, RootFactory rootFactory = {}, QWidget* parent = nullptr);

    // The factory of the real root page, the router.
    static RootFactory routerRoot();

    // What the application sets up once before its window: locale, names, theme and the
    // application-wide keyboard and wheel habits. The start-up benchmark runs it too, so that it
    // measures the start the user gets.
    static void prepare(QApplication& app);
    ~VelmoraApp() override;

    ServiceRegistry& services() { return *services_; }
    Navigator& navigator() { return *navigator_; }

    // Starts the check of the stored session without waiting for it.
    void start();

    // Where the window opens on a screen whose available geometry is `available`: the last
    // place it had when that still lies on the screen (its size bounded by it), else the default
    // size bounded by the screen and centred on it.
    static QRect initialGeometry(const QRect& available, const std::optional<QRect>& remembered);
    static constexpr QSize kDefaultSize{1280, 820};

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void placeOnScreen();
    void rememberGeometry() const;

    void build(const RootFactory& rootFactory);

    std::unique_ptr<ServiceRegistry> owned_;
    ServiceRegistry* services_ = nullptr;
    Navigator* navigator_ = nullptr;
};
