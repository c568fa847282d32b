#pragma once

#include <QMetaMethod>
#include <QObject>

#include <initializer_list>
#include <string>
#include <vector>

namespace talvero::test {

// Every signal of an object but its busy state, recorded in the order of emission as
// "name(arguments)". Lists show the "key" of each record, or their texts.
class SignalSequence final : public QObject {
public:
    explicit SignalSequence(QObject& sender);

    [[nodiscard]] const std::vector<std::string>& all() const noexcept { return events_; }
    // The events of the named signals only, in their order.
    [[nodiscard]] std::vector<std::string> only(std::initializer_list<const char*> names) const;
    void clear() { events_.clear(); }
    // Whether an event of that name came; the event loop runs meanwhile.
    bool wait_for(const char* name, int timeout_ms = 30000) const;

    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

private:
    std::vector<QMetaMethod> signals_;
    std::vector<std::string> events_;
};

} // namespace talvero::test
