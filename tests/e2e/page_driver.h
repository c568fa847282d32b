#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <chrono>

namespace talvero::test {

// Drives the program's window as a user does: it finds the controls of the
// page on top of the stack by their object names, clicks their middle and
// types into them. Every wait is for a condition, bounded by `timeout`.
class PageDriver {
public:
    explicit PageDriver(QQuickWindow& window)
        : window_(window)
    {
    }

    static constexpr std::chrono::milliseconds timeout{10000};

    // The page on top of the stack.
    [[nodiscard]] QQuickItem* page() const;
    // Whether the named page comes on top of the stack, its transition done.
    [[nodiscard]] bool wait_for_page(const QString& name, std::chrono::milliseconds limit = timeout) const;
    // Whether the control is there and enabled.
    [[nodiscard]] bool is_enabled(const QString& name) const;
    // Whether the control was there, visible and enabled, and took the click.
    [[nodiscard]] bool click(const QString& name) const;
    // Clicks into the field, waits for its focus and replaces its text by
    // typing `text`.
    [[nodiscard]] bool type_into(const QString& name, const QString& text) const;
    // Opens the combo box and clicks the entry that shows `text`.
    [[nodiscard]] bool choose(const QString& box_name, const QString& text) const;

    // The control's `property` as text (empty without the control).
    [[nodiscard]] QString text_of(const QString& control_name, const char* property = "text") const;

private:
    [[nodiscard]] QObject* stack() const;
    // A control of the page on top, or null.
    [[nodiscard]] QQuickItem* control(const QString& name) const;
    [[nodiscard]] bool click_item(QQuickItem& item) const;

    QQuickWindow& window_;
};

} // namespace talvero::test
