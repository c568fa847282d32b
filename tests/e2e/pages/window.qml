import QtQuick
import QtQuick.Window

// A root window that stays open.
Window {
    visible: true
    width: 350
    height: 520
    title: "TalveroAI"
}
