#include "core/api/api_errors.h"

QString errorText(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->text();
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
}

QString errorText(std::exception_ptr e) {
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return errorText(ex);
    } catch (...) {
        return QStringLiteral("Exception: unknown error");
    }
}

QString errorTextWithoutPrefix(std::exception_ptr e) {
    QString t = errorText(e);
    static const QString kPrefix = QStringLiteral("Exception: ");
    if (t.startsWith(kPrefix)) t.remove(0, kPrefix.size());
    return t;
}
