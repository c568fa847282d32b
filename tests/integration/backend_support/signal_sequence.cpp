/*
 * Records the signals of an object as text without knowing its class at compile time. The
 * constructor walks the sender's meta-object and connects each chosen signal to a slot number that
 * no real method has; Qt then delivers each emission to qt_metacall, which turns the number back
 * into an index into signals_ and appends the text to events_. The queries only read that list.
 */
#include "backend_support/signal_sequence.h"

#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace talvero::test {

namespace {

// A list of records with the keys "a" and "b" becomes "[a,b]"; a record without a key leaves an
// empty place.
std::string text_of(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? "true" : "false";
    case QMetaType::QStringList: return value.toStringList().join(QStringLiteral(",")).toStdString();
    case QMetaType::QVariantList: {
        QStringList keys;
        for (const QVariant& entry : value.toList()) {
            keys.append(entry.toMap().value(QStringLiteral("key")).toString());
        }
        return "[" + keys.join(QStringLiteral(",")).toStdString() + "]";
    }
    default: return value.toString().toStdString();
    }
}

} // namespace

SignalSequence::SignalSequence(QObject& sender)
{
    const QMetaObject& meta = *sender.metaObject();
    // Starting at methodOffset leaves out inherited signals, such as QObject's destroyed.
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        // The busy state comes and goes around every flow: tests of it watch it alone.
        if (method.methodType() != QMetaMethod::Signal || method.name() == "signalBusyChanged") {
            continue;
        }
        // Numbers start after QObject's own methods, and the size is read before push_back, so the
        // first signal gets index 0.
        const int slot = QObject::staticMetaObject.methodCount() + static_cast<int>(signals_.size());
        signals_.push_back(method);
        // A direct connection runs during the emission, which keeps the order and the argument
        // pointers valid.
        QMetaObject::connect(&sender, index, this, slot, Qt::DirectConnection);
    }
}

int SignalSequence::qt_metacall(QMetaObject::Call call, int id, void** arguments)
{
    // The base class handles its own methods and subtracts their count, which leaves the index
    // into signals_.
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod) {
        return id;
    }
    const QMetaMethod& method = signals_.at(static_cast<std::size_t>(id));
    std::string event = method.name().toStdString() + "(";
    for (int parameter = 0; parameter < method.parameterCount(); ++parameter) {
        // arguments[0] is kept for the return value, so the parameters start at 1.
        event += (parameter > 0 ? ", " : "")
            + text_of(QVariant(method.parameterMetaType(parameter), arguments[parameter + 1]));
    }
    events_.push_back(event + ")");
    return -1;
}

std::vector<std::string> SignalSequence::only(std::initializer_list<const char*> names) const
{
    std::vector<std::string> chosen;
    for (const std::string& event : events_) {
        const std::string name = event.substr(0, event.find('('));
        if (std::any_of(names.begin(), names.end(), [&](const char* wanted) { return name == wanted; })) {
            chosen.push_back(event);
        }
    }
    return chosen;
}

bool SignalSequence::wait_for(const char* name, int timeout_ms) const
{
    // The bracket ends the name: "signalLogin(" does not match "signalLoginError(".
    const std::string prefix = std::string(name) + "(";
    return QTest::qWaitFor(
        [&] {
            return std::any_of(events_.begin(), events_.end(),
                [&](const std::string& event) { return event.starts_with(prefix); });
        },
        timeout_ms);
}

} // namespace talvero::test
