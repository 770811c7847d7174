#include "Platform/ATSPI/AccessibilityStatus.hpp"

#include <dbus/dbus.h>

namespace accessibility {

namespace {

constexpr const char* launcherName = "org.a11y.Bus";
constexpr const char* launcherPath = "/org/a11y/bus";
constexpr const char* statusInterface = "org.a11y.Status";
constexpr const char* enabledProperty = "IsEnabled";

// The process's shared session connection, which libatspi uses too; by default libdbus ends
// the process when that connection drops.
DBusConnection* sessionBus() {
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, nullptr);
    if (bus) dbus_connection_set_exit_on_disconnect(bus, FALSE);
    return bus;
}

DBusMessage* propertyCall(const char* method) {
    DBusMessage* message = dbus_message_new_method_call(launcherName, launcherPath, DBUS_INTERFACE_PROPERTIES, method);
    if (!message) return nullptr;
    DBusMessageIter arguments;
    dbus_message_iter_init_append(message, &arguments);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &statusInterface);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &enabledProperty);
    return message;
}

// The reply, or null on any failure; takes the message.
DBusMessage* callLauncher(DBusMessage* message, int timeoutMilliseconds) {
    if (!message) return nullptr;
    DBusConnection* bus = sessionBus();
    DBusMessage* reply = nullptr;
    if (bus) {
        DBusError error;
        dbus_error_init(&error);
        reply = dbus_connection_send_with_reply_and_block(bus, message, timeoutMilliseconds, &error);
        dbus_error_free(&error);
        dbus_connection_unref(bus);
    }
    dbus_message_unref(message);
    return reply;
}

}  // namespace

std::optional<bool> readAccessibilityEnabled(int timeoutMilliseconds) {
    DBusMessage* reply = callLauncher(propertyCall("Get"), timeoutMilliseconds);
    if (!reply) return std::nullopt;
    std::optional<bool> enabled;
    DBusMessageIter arguments;
    DBusMessageIter variant;
    if (dbus_message_iter_init(reply, &arguments) && dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&arguments, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t value = FALSE;
            dbus_message_iter_get_basic(&variant, &value);
            enabled = value != FALSE;
        }
    }
    dbus_message_unref(reply);
    return enabled;
}

bool writeAccessibilityEnabled(bool enabled, int timeoutMilliseconds) {
    DBusMessage* message = propertyCall("Set");
    if (!message) return false;
    DBusMessageIter arguments;
    DBusMessageIter variant;
    dbus_message_iter_init_append(message, &arguments);
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
    dbus_bool_t value = enabled ? TRUE : FALSE;
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &value);
    dbus_message_iter_close_container(&arguments, &variant);
    DBusMessage* reply = callLauncher(message, timeoutMilliseconds);
    if (!reply) return false;
    const bool taken = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    dbus_message_unref(reply);
    return taken;
}

}  // namespace accessibility
