// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

#include <QString>

namespace service {

// What the Web Connector's application file (.qwc) says about the service.
struct QwcSettings
{
    QString url;      // the service's address, ending in /qbwc
    QString userName; // the user the Web Connector signs in as
    int runEveryMinutes = 5;
};

// Whether the Web Connector accepts the address: HTTPS, or HTTP on localhost only.
common::Status checkServiceUrl(const QString &url);

// Writes the .qwc file the Web Connector loads: application Corvix, the address, its support page
// (on the same host, as the Web Connector requires), the user name, a fresh OwnerID and FileID,
// QuickBooks Desktop (QBFS) and a run schedule.
common::Status writeQwcFile(const QString &path, const QwcSettings &settings);

} // namespace service
