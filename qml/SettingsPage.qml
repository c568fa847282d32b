import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Audio and voice settings: devices, microphone test, language, voice and its
// sample, and the way to account deletion.
Page {
    id: page

    signal back
    signal deleteRequested

    readonly property bool testRunning: state === "off"

    objectName: "second_page"
    state: "on"

    states: [
        State {
            name: "on"
        },
        State {
            name: "off"
            PropertyChanges {
                testButton.checked: true
                testButton.text: qsTr("Stop test")
                testButton.Material.background: Theme.danger
            }
        }
    ]

    function selectVoice(key) {
        voiceBox.currentIndex = voiceBox.indexOfValue(key);
    }

    Component.onCompleted: {
        inputBox.currentIndex = inputBox.model.indexOf(backend.device_name_in);
        outputBox.currentIndex = outputBox.model.indexOf(backend.device_name_out);
        selectVoice(backend.voice);
        if (backend.language === "english")
            englishButton.checked = true;
        else
            multilingualButton.checked = true;
    }

    Connections {
        target: backend

        function onSignalInputVoiceLevelChanged(level) {
            levelBar.value = level;
        }
        function onSignalVoiceChanged(key) {
            page.selectVoice(key);
        }
        function onSignalSettingsError(text) {
            banner.text = text;
            banner.visible = true;
        }
    }

    // A device box: a long name is elided in the closed box, and its tooltip
    // shows it whole.
    component DeviceBox: ComboBox {
        id: deviceBox

        // Whether the closed box shows the name cut short.
        property bool nameCut: false
        readonly property bool toolTipShown: ToolTip.visible

        Layout.fillWidth: true
        hoverEnabled: true
        font.pixelSize: Theme.smallTextSize
        delegate: Component {
            PlainDelegate {
                required property string modelData

                label: modelData
            }
        }
        contentItem: Label {
            leftPadding: 12
            rightPadding: deviceBox.indicator.width + deviceBox.spacing
            text: deviceBox.displayText
            textFormat: Text.PlainText
            font: deviceBox.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            onTruncatedChanged: deviceBox.nameCut = truncated
        }
        ToolTip.text: displayText
        ToolTip.visible: hovered && nameCut
        ToolTip.delay: 500
    }

    component GroupPanel: Rectangle {
        radius: 8
        color: Theme.panel
    }

    BackButton {
        objectName: "backButton"
        enabled: !page.testRunning
        onClicked: page.back()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.panelMargin
        anchors.rightMargin: Theme.panelMargin
        anchors.topMargin: Theme.belowBackButton
        anchors.bottomMargin: Theme.bottomMargin
        spacing: Theme.spacing

        GroupPanel {
            objectName: "audioGroup"
            Layout.fillWidth: true
            Layout.preferredHeight: audioColumn.implicitHeight + 2 * Theme.spacing

            GridLayout {
                id: audioColumn

                anchors.fill: parent
                anchors.margins: Theme.spacing
                columns: 2
                columnSpacing: 6
                rowSpacing: 0

                Label {
                    objectName: "audioTitle"
                    Layout.columnSpan: 2
                    text: qsTr("Audio settings")
                    textFormat: Text.RichText
                    font.pixelSize: Theme.textSize
                    font.bold: true
                }

                Label {
                    objectName: "inputLabel"
                    text: qsTr("Input device: ")
                    textFormat: Text.RichText
                    font.pixelSize: Theme.smallTextSize
                }
                DeviceBox {
                    id: inputBox

                    objectName: "inputBox"
                    enabled: !page.testRunning
                    model: backend.device_list_in
                    onActivated: {
                        banner.visible = false;
                        backend.device_name_in = currentText;
                    }
                }

                Label {
                    objectName: "levelLabel"
                    text: qsTr("Input level:")
                    textFormat: Text.RichText
                    font.pixelSize: Theme.smallTextSize
                }
                ProgressBar {
                    id: levelBar

                    objectName: "levelBar"
                    Layout.fillWidth: true
                    from: 0
                    to: 100
                    value: 0
                }

                Label {
                    objectName: "outputLabel"
                    Layout.topMargin: 6
                    text: qsTr("Output device: ")
                    textFormat: Text.RichText
                    font.pixelSize: Theme.smallTextSize
                }
                DeviceBox {
                    id: outputBox

                    objectName: "outputBox"
                    Layout.topMargin: 6
                    enabled: !page.testRunning
                    model: backend.device_list_out
                    onActivated: {
                        banner.visible = false;
                        backend.device_name_out = currentText;
                    }
                }

                PrimaryButton {
                    id: testButton

                    objectName: "testButton"
                    Layout.columnSpan: 2
                    Layout.alignment: Qt.AlignHCenter
                    leftPadding: 20
                    rightPadding: 20
                    checkable: true
                    text: qsTr("Test microphone")
                    onClicked: {
                        if (page.testRunning) {
                            page.state = "on";
                            backend.stop_test_devices();
                        } else {
                            page.state = "off";
                            backend.start_test_devices();
                        }
                    }
                }
            }
        }

        GroupPanel {
            objectName: "voiceGroup"
            Layout.fillWidth: true
            Layout.preferredHeight: voiceColumn.implicitHeight + 2 * Theme.spacing

            GridLayout {
                id: voiceColumn

                anchors.fill: parent
                anchors.margins: Theme.spacing
                columns: 3
                columnSpacing: 6
                rowSpacing: 0

                Label {
                    objectName: "voiceTitle"
                    Layout.columnSpan: 3
                    text: qsTr("Voice settings")
                    textFormat: Text.RichText
                    font.pixelSize: Theme.textSize
                    font.bold: true
                }

                Label {
                    objectName: "languageLabel"
                    text: qsTr("Language:")
                    textFormat: Text.RichText
                    font.pixelSize: Theme.smallTextSize
                }
                RowLayout {
                    Layout.columnSpan: 2
                    spacing: 0

                    RadioButton {
                        id: englishButton

                        objectName: "englishButton"
                        text: qsTr("English")
                        font.pixelSize: Theme.smallTextSize
                        onClicked: {
                            banner.visible = false;
                            backend.language = "english";
                        }
                    }
                    RadioButton {
                        id: multilingualButton

                        objectName: "multilingualButton"
                        text: qsTr("Multilingual")
                        font.pixelSize: Theme.smallTextSize
                        onClicked: {
                            banner.visible = false;
                            backend.language = "multi_language";
                        }
                    }
                }

                Label {
                    objectName: "voiceLabel"
                    text: qsTr("Voice:")
                    textFormat: Text.RichText
                    font.pixelSize: Theme.smallTextSize
                }
                ComboBox {
                    id: voiceBox

                    objectName: "voiceBox"
                    Layout.fillWidth: true
                    model: backend.voice_list
                    textRole: "label"
                    valueRole: "key"
                    font.pixelSize: Theme.smallTextSize
                    delegate: PlainDelegate {
                        required property var modelData

                        label: modelData.label
                    }
                    // A new list (after a language change) arrives after the
                    // voice it falls back to.
                    onModelChanged: page.selectVoice(backend.voice)
                    onActivated: {
                        banner.visible = false;
                        backend.voice = currentValue;
                    }
                }
                ToolButton {
                    objectName: "speakerButton"
                    icon.source: "qrc:/images/speaker.svg"
                    icon.width: 20
                    icon.height: 20
                    icon.color: Theme.icon
                    ToolTip.text: qsTr("Listen")
                    ToolTip.delay: 2000
                    ToolTip.visible: hovered
                    onClicked: backend.listen_voice_template()
                }
            }
        }

        ErrorBanner {
            id: banner

            objectName: "banner"
            Layout.fillWidth: true
            text: qsTr("There is no user record corresponding to this identifier")
        }

        Item {
            Layout.fillHeight: true
        }

        LinkLabel {
            objectName: "deleteLink"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Delete account ")
            onClicked: page.deleteRequested()
        }
    }
}
