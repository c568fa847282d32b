import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// E-mail verification page: a five-minute countdown that asks the backend
// every seventh second whether the address has been verified.
Page {
    id: page

    signal back
    signal verified

    property string username
    property int remaining: 300

    objectName: "verify_page"

    function minutesAndSeconds(seconds) {
        const minutes = Math.floor(seconds / 60);
        const rest = seconds % 60;
        return String(minutes).padStart(2, "0") + ":" + String(rest).padStart(2, "0");
    }

    // The address is typed by the user and goes into rich text.
    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
    }

    StackView.onActivated: countdown.start()

    Timer {
        id: countdown

        objectName: "countdown"
        interval: 1000
        repeat: true
        onTriggered: {
            if (page.remaining > 0) {
                page.remaining -= 1;
                if (page.remaining % 7 === 0)
                    backend.check_email_verified();
            } else {
                stop();
                resendButton.state = "enabled";
            }
        }
    }

    Connections {
        target: backend

        function onSignalEMailVerified(done) {
            if (!done)
                return;
            countdown.stop();
            page.verified();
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
            text: qsTr("Verify your e-mail")
        }

        Label {
            objectName: "helpLine1"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Please click on the verification link that has been")
            textFormat: Text.RichText
            font.pixelSize: Theme.smallTextSize
        }

        Label {
            objectName: "helpLine2"
            Layout.fillWidth: true
            Layout.topMargin: -10
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("sent to") + " <b>" + page.escaped(page.username) + "</b>"
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.smallTextSize
        }

        PrimaryButton {
            id: resendButton

            objectName: "resendButton"
            Layout.fillWidth: true
            state: "disabled"
            enabled: false
            text: qsTr("Resend e-mail in ") + page.minutesAndSeconds(page.remaining)
            states: [
                State {
                    name: "disabled"
                },
                State {
                    name: "enabled"
                    PropertyChanges {
                        resendButton.enabled: true
                        resendButton.text: qsTr("Resend e-mail")
                    }
                }
            ]
            onClicked: {
                page.remaining = 300;
                state = "disabled";
                countdown.start();
            }
        }
    }
}
