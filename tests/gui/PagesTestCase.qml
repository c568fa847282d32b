import QtQuick
import QtTest

// Opens the program's window from the resources against the stand-in
// backend, and drives it as a user does: clicks, typing, and the backend's
// signals.
TestCase {
    id: testCase

    property var window: null
    readonly property var stack: window ? findChild(window.contentItem, "mystackview") : null

    when: windowShown

    // `prepare` runs after the stand-ins are reset and before the window
    // exists, to give the backend the state that the pages find.
    function openWindow(prepare) {
        backend.reset();
        user_credentials.reset();
        if (prepare)
            prepare();
        const component = Qt.createComponent("qrc:/qt/qml/Talvero/Stackview.qml");
        compare(component.status, Component.Ready, component.errorString());
        window = createTemporaryObject(component, testCase);
        verify(window);
        // The pages change at once: the tests wait for the states that a
        // move leads to, never for its animation.
        for (const transition of ["pushEnter", "pushExit", "popEnter", "popExit", "replaceEnter", "replaceExit"])
            stack[transition] = null;
        window.requestActivate();
        tryVerify(() => window.active, 5000, "window active");
        waitForPage("splash_screen");
        return window;
    }

    function page() {
        return stack.currentItem;
    }

    function waitForPage(objectName) {
        tryVerify(() => stack.currentItem && stack.currentItem.objectName === objectName && !stack.busy, 5000,
                  "page " + objectName);
        waitForItemPolished(stack.currentItem);
    }

    function control(name) {
        const found = findChild(page(), name);
        verify(found, "control " + name);
        return found;
    }

    function click(name) {
        const target = control(name);
        mouseClick(target);
        return target;
    }

    // Opens the list of a combo box, without its animation; returns the box.
    function openList(name) {
        const box = control(name);
        box.popup.enter = null;
        box.popup.exit = null;
        mouseClick(box);
        tryVerify(() => box.popup.opened, 5000, "list of " + name);
        return box;
    }

    function typeInto(name, text) {
        const field = control(name);
        mouseClick(field);
        tryVerify(() => field.activeFocus, 5000, "focus on " + name);
        for (const character of text)
            keyClick(character);
        return field;
    }

    function eraseAll(name) {
        const field = control(name);
        mouseClick(field);
        tryVerify(() => field.activeFocus, 5000, "focus on " + name);
        field.selectAll();
        keyClick(Qt.Key_Backspace);
        return field;
    }
}
