// A notice through the desktop's notification service.
#pragma once
#include <QString>

// Sent to org.freedesktop.Notifications on the session bus without waiting for its answer;
// nothing when no session bus runs or no service has that name on it (none is started for it).
void ShowDesktopNotice(const QString &summary, const QString &body);
