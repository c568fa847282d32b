import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Sign-up page. The buttons follow the consent box and the fields in a state
// group of their own, so that showing feedback never enables them.
Page {
    id: page

    signal back
    signal signedUp(string email)
    signal signedUpWithGoogle

    // The build fills in the company's addresses.
    readonly property url termsUrl: "@TALVERO_TERMS_URL@"
    readonly property url privacyUrl: "@TALVERO_PRIVACY_URL@"
    readonly property bool fieldsInError: state === "error"

    objectName: "sign_up_page"
    state: "success"

    states: [
        State {
            name: "success"
        },
        State {
            name: "error"
            PropertyChanges {
                banner.visible: true
                orLabel.visible: false
            }
        },
        State {
            name: "error_social"
            PropertyChanges {
                banner.visible: true
                orLabel.visible: false
            }
        }
    ]

    StateGroup {
        objectName: "enablement"
        states: [
            State {
                name: "disabled"
                when: !consentBox.checked
                PropertyChanges {
                    signUpButton.enabled: false
                    googleButton.enabled: false
                }
            },
            State {
                name: "enabled_half"
                when: consentBox.checked && (emailField.text === "" || passwordField.text === ""
                                             || confirmField.text === "")
                PropertyChanges {
                    signUpButton.enabled: false
                    googleButton.enabled: true
                }
            },
            State {
                name: "enabled"
                when: consentBox.checked && emailField.text !== "" && passwordField.text !== ""
                      && confirmField.text !== ""
                PropertyChanges {
                    signUpButton.enabled: true
                    googleButton.enabled: true
                }
            }
        ]
    }

    Connections {
        target: backend

        function onSignalSignUpError(text) {
            page.state = "error";
            banner.text = text;
        }
        function onSignalSocialSignUpError(text) {
            page.state = "error_social";
            banner.text = text;
        }
        function onSignalSignUp(done) {
            if (done)
                page.signedUp(emailField.text);
        }
        function onSignalSignUpGoogle(done) {
            if (done)
                page.signedUpWithGoogle();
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
        anchors.fill: parent
        anchors.leftMargin: 30
        anchors.rightMargin: 30
        anchors.topMargin: 44
        anchors.bottomMargin: 8
        spacing: 2

        Label {
            objectName: "heading"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Sign up")
            textFormat: Text.RichText
            font.pixelSize: 18
            font.bold: true
        }

        TextField {
            id: emailField

            objectName: "emailField"
            Layout.fillWidth: true
            placeholderText: qsTr("E-mail")
            color: page.fieldsInError ? Material.color(Material.Pink) : Material.foreground
            Material.accent: page.fieldsInError ? Material.Pink : Material.LightBlue
            onTextEdited: page.state = "success"
        }

        TextField {
            id: passwordField

            objectName: "passwordField"
            Layout.fillWidth: true
            placeholderText: qsTr("Password")
            echoMode: TextInput.Password
            color: page.fieldsInError ? Material.color(Material.Pink) : Material.foreground
            Material.accent: page.fieldsInError ? Material.Pink : Material.LightBlue
            onTextEdited: page.state = "success"
        }

        TextField {
            id: confirmField

            objectName: "confirmField"
            Layout.fillWidth: true
            placeholderText: qsTr("Confirm password")
            echoMode: TextInput.Password
            color: page.fieldsInError ? Material.color(Material.Pink) : Material.foreground
            Material.accent: page.fieldsInError ? Material.Pink : Material.LightBlue
            onTextEdited: page.state = "success"
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            CheckBox {
                id: consentBox

                objectName: "consentBox"
                Layout.leftMargin: -8
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                RowLayout {
                    spacing: 0

                    Label {
                        objectName: "consentLabel"
                        text: qsTr("I agree to the ")
                        // Plain text keeps the blank at its edge.
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                    }
                    Label {
                        objectName: "termsLink"
                        text: qsTr("Terms and Conditions")
                        textFormat: Text.RichText
                        color: "#0078d7"
                        font.pixelSize: 12

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: Qt.openUrlExternally(page.termsUrl)
                        }
                    }
                    Label {
                        objectName: "consentAndLabel"
                        text: qsTr(" and")
                        // Plain text keeps the blank at its edge.
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                    }
                }

                Label {
                    objectName: "privacyLink"
                    text: qsTr("Privacy Policy")
                    textFormat: Text.RichText
                    color: "#0078d7"
                    font.pixelSize: 12

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: Qt.openUrlExternally(page.privacyUrl)
                    }
                }
            }
        }

        RoundButton {
            id: signUpButton

            objectName: "signUpButton"
            Layout.fillWidth: true
            text: qsTr("Sign up")
            font.pixelSize: 14
            font.bold: true
            font.capitalization: Font.MixedCase
            Material.background: Material.LightBlue
            Material.foreground: "white"
            onClicked: backend.check_sign_up(emailField.text, passwordField.text, confirmField.text)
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
            text: qsTr("There is no user record corresponding to this identifier")
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            padding: 4
            background: Rectangle {
                color: "#ffffae"
            }
        }

        Label {
            id: orLabel

            objectName: "orLabel"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("or")
            textFormat: Text.RichText
            font.pixelSize: 12
        }

        RoundButton {
            id: googleButton

            objectName: "googleButton"
            Layout.fillWidth: true
            text: qsTr("Sign up with Google")
            font.pixelSize: 14
            font.capitalization: Font.MixedCase
            icon.source: "qrc:/images/logo_google.svg"
            icon.width: 22
            icon.height: 22
            icon.color: enabled ? "transparent" : "#8c8c8c"
            Material.background: "#FFFFFF"
            Material.foreground: "#757575"
            onClicked: backend.check_sign_up_google()
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 0

            Label {
                objectName: "logInLine"
                text: qsTr("Already have an account? ")
                // Plain text keeps the blank at its edge.
                textFormat: Text.PlainText
                font.pixelSize: 14
            }
            Label {
                objectName: "logInLink"
                text: qsTr("Log in")
                textFormat: Text.RichText
                color: "#0078d7"
                font.pixelSize: 14

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.back()
                }
            }
        }

        Label {
            objectName: "versionLabel"
            Layout.alignment: Qt.AlignHCenter
            text: backend.version
            font.pixelSize: 12
            color: "#757575"
        }
    }
}
