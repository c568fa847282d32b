import QtQuick
import QtQuick.Window

// A root window that ends the event loop as soon as it runs.
Window {
    visible: true
    title: "TalveroAI"
    Component.onCompleted: Qt.quit()
}
