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
                testButton.Material.background: Material.Red
            }
        }
    ]

    function indexOfKey(records, key) {
        for (let i = 0; i < records.length; ++i) {
            if (records[i].key === key)
                return i;
        }
        return -1;
    }

    function selectVoice(key) {
        voiceBox.currentIndex = indexOfKey(voiceBox.model, key);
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

    // Device names come from the audio library and voice labels from the
    // service: the lists show them as plain text.
    component PlainDelegate: ItemDelegate {
        id: plainItem

        property string label

        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: ListView.isCurrentItem
        contentItem: Label {
            text: plainItem.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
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
        font.pixelSize: 12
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
        color: "#f7f7f7"
    }

    ToolButton {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 4
        enabled: !page.testRunning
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
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 44
        anchors.bottomMargin: 8
        spacing: 8

        GroupPanel {
            objectName: "audioGroup"
            Layout.fillWidth: true
            Layout.preferredHeight: audioColumn.implicitHeight + 16

            GridLayout {
                id: audioColumn

                anchors.fill: parent
                anchors.margins: 8
                columns: 2
                columnSpacing: 6
                rowSpacing: 0

                Label {
                    objectName: "audioTitle"
                    Layout.columnSpan: 2
                    text: qsTr("Audio settings")
                    textFormat: Text.RichText
                    font.pixelSize: 14
                    font.bold: true
                }

                Label {
                    objectName: "inputLabel"
                    text: qsTr("Input device: ")
                    textFormat: Text.RichText
                    font.pixelSize: 12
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
                    font.pixelSize: 12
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
                    font.pixelSize: 12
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

                RoundButton {
                    id: testButton

                    objectName: "testButton"
                    Layout.columnSpan: 2
                    Layout.alignment: Qt.AlignHCenter
                    leftPadding: 20
                    rightPadding: 20
                    checkable: true
                    text: qsTr("Test microphone")
                    font.pixelSize: 14
                    font.bold: true
                    font.capitalization: Font.MixedCase
                    Material.background: Material.LightBlue
                    Material.foreground: "white"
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
            Layout.preferredHeight: voiceColumn.implicitHeight + 16

            GridLayout {
                id: voiceColumn

                anchors.fill: parent
                anchors.margins: 8
                columns: 3
                columnSpacing: 6
                rowSpacing: 0

                Label {
                    objectName: "voiceTitle"
                    Layout.columnSpan: 3
                    text: qsTr("Voice settings")
                    textFormat: Text.RichText
                    font.pixelSize: 14
                    font.bold: true
                }

                Label {
                    objectName: "languageLabel"
                    text: qsTr("Language:")
                    textFormat: Text.RichText
                    font.pixelSize: 12
                }
                RowLayout {
                    Layout.columnSpan: 2
                    spacing: 0

                    RadioButton {
                        id: englishButton

                        objectName: "englishButton"
                        text: qsTr("English")
                        font.pixelSize: 12
                        onClicked: {
                            banner.visible = false;
                            backend.language = "english";
                        }
                    }
                    RadioButton {
                        id: multilingualButton

                        objectName: "multilingualButton"
                        text: qsTr("Multilingual")
                        font.pixelSize: 12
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
                    font.pixelSize: 12
                }
                ComboBox {
                    id: voiceBox

                    objectName: "voiceBox"
                    Layout.fillWidth: true
                    model: backend.voice_list
                    textRole: "label"
                    valueRole: "key"
                    font.pixelSize: 12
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
                    icon.color: "#0e0e0e"
                    ToolTip.text: qsTr("Listen")
                    ToolTip.delay: 2000
                    ToolTip.visible: hovered
                    onClicked: backend.listen_voice_template()
                }
            }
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

        Item {
            Layout.fillHeight: true
        }

        Label {
            objectName: "deleteLink"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Delete account ")
            textFormat: Text.RichText
            color: "#0078d7"
            font.pixelSize: 14

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: page.deleteRequested()
            }
        }
    }
}
