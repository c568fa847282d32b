/*
 * Finds controls on the page on top of the stack by object name and sends mouse and key events to
 * the window itself. Each call looks the page up afresh, from stack() to page() to control(), so
 * no item pointer is kept from one call to the next while pages come and go. click, type_into and
 * choose share click_item, which waits until the control can be used. The waits keep the event
 * loop running, so transitions and focus changes go on meanwhile.
 */
#include "page_driver.h"

#include <QPointF>
#include <QTest>

namespace talvero::test {
namespace {

int milliseconds(std::chrono::milliseconds limit)
{
    return static_cast<int>(limit.count());
}

QObject* object_property(const QObject& object, const char* name)
{
    return object.property(name).value<QObject*>();
}

} // namespace

QObject* PageDriver::stack() const
{
    return window_.findChild<QObject*>(QStringLiteral("mystackview"));
}

QQuickItem* PageDriver::page() const
{
    const QObject* const pages = stack();
    // A missing stack, an empty one and a current item of another type all give null, which
    // callers take as "not there yet".
    return pages == nullptr ? nullptr : qobject_cast<QQuickItem*>(object_property(*pages, "currentItem"));
}

bool PageDriver::wait_for_page(const QString& name, std::chrono::milliseconds limit) const
{
    return QTest::qWaitFor(
        [&] {
            const QQuickItem* const top = page();
            // The stack is busy while a transition runs; a click sent then could miss a control
            // that is still moving. A non-null page proves that stack() was found.
            return top != nullptr && top->objectName() == name && !stack()->property("busy").toBool();
        },
        milliseconds(limit));
}

QQuickItem* PageDriver::control(const QString& name) const
{
    QQuickItem* const top = page();
    return top == nullptr ? nullptr : top->findChild<QQuickItem*>(name);
}

bool PageDriver::is_enabled(const QString& name) const
{
    const QQuickItem* const item = control(name);
    return item != nullptr && item->isEnabled();
}

bool PageDriver::click(const QString& name) const
{
    QQuickItem* const item = control(name);
    return item != nullptr && click_item(*item);
}

bool PageDriver::click_item(QQuickItem& item) const
{
    // A control may still be fading in or waiting for its page's state.
    if (!QTest::qWaitFor([&] { return item.isVisible() && item.isEnabled(); }, milliseconds(timeout))) {
        return false;
    }
    // Taken after the wait, as the item may have moved meanwhile. The event goes to the window, so
    // the point must be in scene coordinates: an unscaled 100 by 40 item at (20, 10) is clicked at
    // (70, 30).
    const QPointF middle = item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
    QTest::mouseClick(&window_, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    return true;
}

bool PageDriver::type_into(const QString& name, const QString& text) const
{
    QQuickItem* const field = control(name);
    if (field == nullptr || !click_item(*field)
        || !QTest::qWaitFor([&] { return field->hasActiveFocus(); }, milliseconds(timeout))) {
        return false;
    }
    if (!field->property("text").toString().isEmpty()) {
        QMetaObject::invokeMethod(field, "selectAll");
        QTest::keyClick(&window_, Qt::Key_Backspace);
    }
    for (const QChar character : text) {
        QTest::keyClick(&window_, character.toLatin1());
    }
    // Reading the text back catches input that the field refused: "12a" typed into a field for
    // digits leaves "12" and gives false.
    return field->property("text").toString() == text;
}

bool PageDriver::choose(const QString& box_name, const QString& text) const
{
    QQuickItem* const box = control(box_name);
    if (box == nullptr || !click_item(*box)) {
        return false;
    }
    QObject* const popup = object_property(*box, "popup");
    if (popup == nullptr
        || !QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, milliseconds(timeout))) {
        return false;
    }
    // Stays -1 when no entry matches or the call itself fails.
    int index = -1;
    QMetaObject::invokeMethod(box, "find", Q_RETURN_ARG(int, index), Q_ARG(QString, text));
    QObject* const list = object_property(*popup, "contentItem");
    QQuickItem* entry = nullptr;
    if (index < 0 || list == nullptr
        || !QMetaObject::invokeMethod(
            list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index))
        || entry == nullptr || !click_item(*entry)) {
        return false;
    }
    // Picking an entry starts the popup's closing; waiting until it is gone keeps it from covering
    // the next control to be clicked.
    return QTest::qWaitFor(
        [&] {
            return !popup->property("visible").toBool() && box->property("currentText").toString() == text;
        },
        milliseconds(timeout));
}

QString PageDriver::text_of(const QString& control_name, const char* property) const
{
    const QQuickItem* const item = control(control_name);
    return item == nullptr ? QString() : item->property(property).toString();
}

} // namespace talvero::test
