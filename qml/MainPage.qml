import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// Conversion page: starts and stops the conversion, holds the speech pattern,
// the hear-myself switch and its volume.
Page {
    id: page

    signal loggedOut
    signal settingsRequested

    readonly property bool controlsEnabled: state !== "loading" && state !== "on"

    objectName: "starting_page"
    state: "default"

    states: [
        State {
            name: "default"
        },
        State {
            name: "off"
            PropertyChanges {
                mainButton.checked: false
            }
        },
        State {
            name: "loading"
            PropertyChanges {
                mainButton.visible: false
                busyIndicator.visible: true
            }
        },
        State {
            name: "on"
            PropertyChanges {
                mainButton.checked: true
                mainButton.text: qsTr("Stop")
                mainButton.Material.background: Theme.danger
                statusLabel.text: qsTr("Listening...")
            }
        },
        State {
            name: "error"
            PropertyChanges {
                mainButton.checked: false
                statusLabel.visible: false
                banner.visible: true
            }
        }
    ]

    function showVolume(shown) {
        volumeLabel.visible = shown;
        volumeSlider.visible = shown;
    }

    StackView.onActivated: showVolume(backend.hear_myself)

    Component.onCompleted: {
        speechBox.currentIndex = speechBox.indexOfValue(backend.conversion_type);
        hearMyselfBox.checked = backend.hear_myself;
    }

    Connections {
        target: backend

        function onSignalWarmedUp() {
            page.state = "on";
        }
        // The service or the network ended the session: nothing is converted
        // any more, so the page must not go on showing a running conversion.
        function onSignalFinished() {
            if (page.state === "on")
                page.state = "off";
        }
        function onSignalClientError(text) {
            banner.text = text;
            page.state = "error";
        }
    }

    Image {
        objectName: "logo"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 12
        anchors.topMargin: 10
        width: 140
        height: 40
        source: "qrc:/images/logo.png"
        fillMode: Image.PreserveAspectFit
    }

    ToolButton {
        objectName: "logoutButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 4
        anchors.topMargin: 6
        enabled: page.controlsEnabled
        text: qsTr(" Log out")
        font.pixelSize: Theme.textSize
        font.capitalization: Font.MixedCase
        icon.source: "qrc:/images/logout.svg"
        icon.width: 17
        icon.height: 17
        icon.color: enabled ? Theme.icon : Theme.disabledIcon
        onClicked: {
            backend.logout();
            page.loggedOut();
        }
    }

    Label {
        id: statusLabel

        objectName: "statusLabel"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 66
        text: qsTr("Ready to start")
        textFormat: Text.RichText
        font.pixelSize: Theme.largeTextSize
    }

    ErrorBanner {
        id: banner

        objectName: "banner"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 58
        text: qsTr("There is no user record corresponding to this identifier")
    }

    BusyIndicator {
        id: busyIndicator

        objectName: "busyIndicator"
        anchors.centerIn: mainButton
        width: 120
        height: 120
        running: true
        visible: false
    }

    PrimaryButton {
        id: mainButton

        objectName: "mainButton"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 126
        width: 150
        height: 150
        checkable: true
        text: qsTr("Start")
        font.pixelSize: Theme.largeTextSize
        onClicked: {
            if (page.state === "on") {
                page.state = "off";
                backend.stop();
            } else {
                page.state = "loading";
                backend.start();
            }
        }
    }

    Label {
        objectName: "speechLabel"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: mainButton.bottom
        anchors.topMargin: 14
        text: qsTr("Speech pattern: ")
        textFormat: Text.RichText
        font.pixelSize: Theme.textSize
    }

    ComboBox {
        id: speechBox

        objectName: "speechBox"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: mainButton.bottom
        anchors.leftMargin: 80
        anchors.rightMargin: 80
        anchors.topMargin: 34
        height: 48
        enabled: page.controlsEnabled
        model: backend.engine_list
        textRole: "label"
        valueRole: "key"
        delegate: PlainDelegate {
            required property var modelData

            label: modelData.label
        }
        onActivated: backend.conversion_type = currentValue
    }

    Label {
        id: volumeLabel

        objectName: "volumeLabel"
        anchors.left: parent.left
        anchors.bottom: volumeSlider.top
        anchors.leftMargin: 16
        text: qsTr("Volume: ")
        textFormat: Text.RichText
        font.pixelSize: Theme.smallTextSize
    }

    Slider {
        id: volumeSlider

        objectName: "volumeSlider"
        anchors.left: parent.left
        anchors.bottom: hearMyselfBox.top
        anchors.leftMargin: 6
        width: 115
        from: 0.0
        to: 1.0
        value: 1.0
        onMoved: backend.slider_moved(value)
    }

    CheckBox {
        id: hearMyselfBox

        objectName: "hearMyselfBox"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 4
        anchors.bottomMargin: 4
        enabled: page.controlsEnabled
        text: qsTr("Hear myself")
        font.pixelSize: Theme.textSize
        onToggled: {
            backend.hear_myself = checked;
            page.showVolume(checked);
        }
    }

    ToolButton {
        objectName: "settingsButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 6
        anchors.bottomMargin: 6
        enabled: page.controlsEnabled
        icon.source: "qrc:/images/settings.svg"
        icon.width: 25
        icon.height: 25
        icon.color: enabled ? Theme.icon : Theme.disabledIcon
        ToolTip.text: qsTr("Settings")
        ToolTip.delay: 2000
        ToolTip.visible: hovered
        onClicked: page.settingsRequested()
    }
}
