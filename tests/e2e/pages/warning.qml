import QtQuick
import QtQuick.Window

// A root window that makes Qt print a warning, then ends the event loop.
Window {
    visible: true
    title: "TalveroAI"
    Component.onCompleted: {
        console.warn("probe warning")
        Qt.quit()
    }
}
