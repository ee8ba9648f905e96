/*
 * Asks logind over the system bus to power the machine off and turns the reply into a result: 0
 * when accepted, -900 with a CP932 text when the bus or the call fails.
 */
#include "shell/UnitPowerOffQt.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

#include "platform/TextQt.h"

int TLogindPowerOff::PowerOff(std::string& message) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        message = QStringToCp932(bus.lastError().message());
        return -900;
    }
    QDBusInterface logind(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                          QStringLiteral("org.freedesktop.login1.Manager"), bus);
    // interactive = false: no authentication dialog may wait for a user who is not there.
    const QDBusReply<void> reply = logind.call(QStringLiteral("PowerOff"), false);
    if (!reply.isValid()) {
        // The D-Bus error name goes first, so a refused right can be told from an absent service.
        message = QStringToCp932(reply.error().name() + QStringLiteral(": ") + reply.error().message());
        return -900;
    }
    return 0;
}
