import QtQuick
import QtQuick.Controls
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
        anchors.leftMargin: Theme.formMargin
        anchors.rightMargin: Theme.formMargin
        anchors.topMargin: 20
        anchors.bottomMargin: Theme.bottomMargin
        spacing: Theme.spacingSmall

        Image {
            objectName: "logo"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 140
            Layout.preferredHeight: 40
            source: "qrc:/images/logo.png"
            fillMode: Image.PreserveAspectFit
        }

        Heading {
            objectName: "heading"
            Layout.topMargin: 6
            text: qsTr("Log in")
        }

        FormField {
            id: emailField

            objectName: "emailField"
            placeholderText: qsTr("E-mail")
            inError: page.fieldsInError
            onTextEdited: page.state = "success"
        }

        FormField {
            id: passwordField

            objectName: "passwordField"
            placeholderText: qsTr("Password")
            echoMode: TextInput.Password
            inError: page.fieldsInError
            onTextEdited: page.state = "success"
        }

        RowLayout {
            Layout.fillWidth: true

            CheckBox {
                id: rememberBox

                objectName: "rememberBox"
                Layout.leftMargin: -8
                text: qsTr("Remember me")
                font.pixelSize: Theme.smallTextSize
                onToggled: backend.save_password = checked
            }

            LinkLabel {
                objectName: "forgotLink"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: qsTr("Forgot your password?")
                font.pixelSize: Theme.smallTextSize
                onClicked: page.resetRequested()
            }
        }

        PrimaryButton {
            objectName: "loginButton"
            Layout.fillWidth: true
            text: qsTr("Log in")
            enabled: !backend.busy
            onClicked: backend.check_login(emailField.text, passwordField.text)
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

        Label {
            id: orLabel

            objectName: "orLabel"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("or")
            textFormat: Text.RichText
            font.pixelSize: Theme.smallTextSize
        }

        GoogleButton {
            objectName: "googleButton"
            Layout.fillWidth: true
            text: qsTr(" Log in with Google")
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
                font.pixelSize: Theme.textSize
            }
            LinkLabel {
                objectName: "signUpLink"
                text: qsTr("Sign up")
                onClicked: page.signUpRequested()
            }
        }

        Label {
            objectName: "versionLabel"
            Layout.alignment: Qt.AlignHCenter
            text: backend.version
            font.pixelSize: Theme.smallTextSize
            color: Theme.mutedText
        }
    }
}
