import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Sign-in page, the root of the stack.
Page {
    id: page

    signal signUpRequested
    signal resetRequested
    signal loggedIn

    readonly property bool fieldsInError: state === "error"

    objectName: "splash_screen"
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
        },
        State {
            name: "error_server"
            PropertyChanges {
                banner.visible: true
                orLabel.visible: false
            }
        }
    ]

    function rememberTypedCredentials() {
        if (backend.save_password)
            user_credentials.save(emailField.text, passwordField.text);
        else
            user_credentials.remove(emailField.text);
    }

    StackView.onActivated: {
        ApplicationWindow.window.title = qsTr("TalveroAI");
        if (backend.save_password) {
            const remembered = user_credentials.load();
            emailField.text = remembered[0];
            passwordField.text = remembered[1];
        }
    }
    // Whoever comes back to this page (after signing out, say) finds no
    // password but a remembered one, and no banner of an earlier attempt.
    StackView.onDeactivating: {
        rememberTypedCredentials();
        if (!backend.save_password)
            passwordField.text = "";
        page.state = "success";
        banner.text = "";
    }

    Component.onCompleted: rememberBox.checked = backend.save_password

    Connections {
        target: backend

        function onSignalLoginError(text) {
            page.state = "error";
            banner.text = text;
        }
        function onSignalSocialLoginError(text) {
            page.state = "error_social";
            banner.text = text;
        }
        function onSignalInitClientError(text) {
            page.state = "error_server";
            banner.text = text;
        }
        function onSignalLogin(logged) {
            if (!logged)
                return;
            page.loggedIn();
            page.ApplicationWindow.window.title = backend.username;
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 30
        anchors.rightMargin: 30
        anchors.topMargin: 20
        anchors.bottomMargin: 8
        spacing: 4

        Image {
            objectName: "logo"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 140
            Layout.preferredHeight: 40
            source: "qrc:/images/logo.png"
            fillMode: Image.PreserveAspectFit
        }

        Label {
            objectName: "heading"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            text: qsTr("Log in")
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

        RowLayout {
            Layout.fillWidth: true

            CheckBox {
                id: rememberBox

                objectName: "rememberBox"
                Layout.leftMargin: -8
                text: qsTr("Remember me")
                font.pixelSize: 12
                onToggled: backend.save_password = checked
            }

            Label {
                objectName: "forgotLink"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: qsTr("Forgot your password?")
                textFormat: Text.RichText
                color: "#0078d7"
                font.pixelSize: 12

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.resetRequested()
                }
            }
        }

        RoundButton {
            objectName: "loginButton"
            Layout.fillWidth: true
            text: qsTr("Log in")
            font.pixelSize: 14
            font.bold: true
            font.capitalization: Font.MixedCase
            Material.background: Material.LightBlue
            Material.foreground: "white"
            enabled: !backend.busy
            onClicked: backend.check_login(emailField.text, passwordField.text)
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

        Label {
            id: orLabel

            objectName: "orLabel"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("or")
            textFormat: Text.RichText
            font.pixelSize: 12
        }

        RoundButton {
            objectName: "googleButton"
            Layout.fillWidth: true
            text: qsTr(" Log in with Google")
            font.pixelSize: 14
            font.capitalization: Font.MixedCase
            icon.source: "qrc:/images/logo_google.svg"
            icon.width: 22
            icon.height: 22
            icon.color: "transparent"
            Material.background: "#FFFFFF"
            Material.foreground: "#757575"
            enabled: !backend.busy
            onClicked: backend.check_login_google()
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 0

            Label {
                objectName: "signUpLine"
                text: qsTr("Don't have an account? ")
                // Plain text keeps the blank at its edge.
                textFormat: Text.PlainText
                font.pixelSize: 14
            }
            Label {
                objectName: "signUpLink"
                text: qsTr("Sign up")
                textFormat: Text.RichText
                color: "#0078d7"
                font.pixelSize: 14

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.signUpRequested()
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
