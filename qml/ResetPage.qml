import QtQuick
import QtQuick.Controls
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

    BackButton {
        objectName: "backButton"
        onClicked: page.back()
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin
        spacing: Theme.spacingLarge

        Heading {
            objectName: "heading"
            text: qsTr("Reset password")
        }

        Label {
            objectName: "helpLine1"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Enter your user account's verified e-mail ")
            textFormat: Text.RichText
            font.pixelSize: Theme.smallTextSize
        }

        Label {
            objectName: "helpLine2"
            Layout.fillWidth: true
            Layout.topMargin: -10
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("address and we will send you a password reset link.")
            textFormat: Text.RichText
            font.pixelSize: Theme.smallTextSize
        }

        FormField {
            id: emailField

            objectName: "emailField"
            placeholderText: qsTr("  E-mail")
            inError: page.fieldInError
            onTextEdited: page.state = "success"
        }

        PrimaryButton {
            objectName: "resetButton"
            Layout.fillWidth: true
            text: qsTr("Reset password")
            enabled: !backend.busy
            onClicked: backend.reset_password(emailField.text)
        }

        BusyIndicator {
            objectName: "busyIndicator"
            Layout.alignment: Qt.AlignHCenter
            running: backend.busy
            visible: running
        }

        ErrorBanner {
            id: banner

            objectName: "banner"
            Layout.fillWidth: true
            text: qsTr("The e-mail and/or password are incorrect.")
        }
    }
}
