import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Password-reset request page.
Page {
    id: page

    signal back
    signal resetSent

    readonly property bool fieldInError: state === "error"

    objectName: "reset_page"
    state: "success"

    states: [
        State {
            name: "success"
        },
        State {
            name: "error"
            PropertyChanges {
                banner.visible: true
            }
        }
    ]

    Connections {
        target: backend

        function onSignalResetPasswordError(text) {
            page.state = "error";
            banner.text = text;
        }
        function onSignalResetPassword(done) {
            if (!done)
                return;
            emailField.clear();
            page.resetSent();
        }
    }

    ToolButton {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 4
        text: qsTr("Back")
        font.pixelSize: 14
        font.capitalization: Font.MixedCase
        icon.source: "qrc:/images/arrow-back.svg"
        icon.width: 20
        icon.height: 20
        icon.color: "#0e0e0e"
        onClicked: page.back()
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 12

        Label {
            objectName: "heading"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Reset password")
            textFormat: Text.RichText
            font.pixelSize: 18
            font.bold: true
        }

        Label {
            objectName: "helpLine1"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Enter your user account's verified e-mail ")
            textFormat: Text.RichText
            font.pixelSize: 12
        }

        Label {
            objectName: "helpLine2"
            Layout.fillWidth: true
            Layout.topMargin: -10
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("address and we will send you a password reset link.")
            textFormat: Text.RichText
            font.pixelSize: 12
        }

        TextField {
            id: emailField

            objectName: "emailField"
            Layout.fillWidth: true
            placeholderText: qsTr("  E-mail")
            color: page.fieldInError ? Material.color(Material.Pink) : Material.foreground
            Material.accent: page.fieldInError ? Material.Pink : Material.LightBlue
            onTextEdited: page.state = "success"
        }

        RoundButton {
            objectName: "resetButton"
            Layout.fillWidth: true
            text: qsTr("Reset password")
            font.pixelSize: 14
            font.bold: true
            font.capitalization: Font.MixedCase
            Material.background: Material.LightBlue
            Material.foreground: "white"
            enabled: !backend.busy
            onClicked: backend.reset_password(emailField.text)
        }

        BusyIndicator {
            objectName: "busyIndicator"
            Layout.alignment: Qt.AlignHCenter
            running: backend.busy
            visible: running
        }

        Label {
            id: banner

            objectName: "banner"
            Layout.fillWidth: true
            visible: false
            text: qsTr("The e-mail and/or password are incorrect.")
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            padding: 4
            background: Rectangle {
                color: "#ffffae"
            }
        }
    }
}
