#pragma once

#include "core/widgets/placeholder_screen.h"

// The public page on which an invited doctor reads and answers an engagement offer; opened by an
// offer link whatever the session.
class DoctorOfferResponseScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    // token: the offer token of the link (not empty).
    DoctorOfferResponseScreen(ServiceRegistry& services, QString token, QWidget* parent = nullptr);
    const QString& token() const { return token_; }

private:
    QString token_;
};
