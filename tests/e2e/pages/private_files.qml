import QtQuick
import QtQuick.Window

// A root window that makes the program write each of its per-user files (a
// stored setting, the voice-template cache folder, the log) and then ends the
// event loop.
Window {
    visible: true
    title: "TalveroAI"
    Component.onCompleted: {
        backend.hear_myself = true;
        backend.listen_voice_template();
        Qt.quit();
    }
}
