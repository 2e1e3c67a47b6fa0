// The support tickets of the local platform, shared by the clinics' support screens (which raise
// and list their own) and the platform console's support desk (which answers all of them).

#pragma once

#include "local_platform.h"

#include <QByteArray>
#include <QHash>
#include <QString>

struct SupportDesk {
    QHash<QString, Json> clinicTickets;      // clinic id -> list, newest first
    QHash<QString, QByteArray> attachments;  // ticket id -> the file raised with it
};
