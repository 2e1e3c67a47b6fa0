#include "core/config/app_config.h"

#include "velmora_build_config.h"

#include <QLocale>

namespace AppConfig {

void applyLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

QString withoutTrailingSlashes(QString url) {
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url;
}

const QString& apiBaseUrl() {
    static const QString kValue = withoutTrailingSlashes(QStringLiteral(VELMORA_API_BASE_URL));
    return kValue;
}

QString webAppBaseUrl() { return withoutTrailingSlashes(QStringLiteral(VELMORA_WEB_APP_URL)); }
QString websiteUrl() { return withoutTrailingSlashes(QStringLiteral(VELMORA_WEBSITE_URL)); }
QString downloadsUrl() { return withoutTrailingSlashes(QStringLiteral(VELMORA_DOWNLOADS_URL)); }
QString iosBetaUrl() { return QStringLiteral(VELMORA_IOS_BETA_URL); }
QString supportEmail() { return QStringLiteral(VELMORA_SUPPORT_EMAIL); }
QString supportWhatsApp() { return QStringLiteral(VELMORA_SUPPORT_WHATSAPP); }
QString whatsAppShareUrl() { return QStringLiteral(VELMORA_WHATSAPP_SHARE_URL); }
QString gatewayCheckoutScriptUrl() { return QStringLiteral(VELMORA_GATEWAY_CHECKOUT_SCRIPT_URL); }

}  // namespace AppConfig
