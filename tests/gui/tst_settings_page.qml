import QtQuick
import QtTest

PagesTestCase {
    name: "SettingsPage"

    readonly property string errorText: "<p align=\"center\">Connection error occurred</p>"

    function openSettings(prepare) {
        openWindow(prepare);
        backend.signalLogin(true);
        waitForPage("starting_page");
        click("settingsButton");
        waitForPage("second_page");
    }

    function choose(boxName, index) {
        const box = openList(boxName);
        const item = box.popup.contentItem.itemAtIndex(index);
        verify(item, boxName + " entry " + index);
        mouseClick(item);
        tryVerify(() => !box.popup.visible);
        return item;
    }

    function test_created_with_the_backend_values_data() {
        return [
            {
                tag: "first entries, English",
                input: 0,
                output: 0,
                voice: "anna",
                language: "english"
            },
            {
                tag: "second entries, multilingual",
                input: 1,
                output: 1,
                voice: "bruno",
                language: "multi_language"
            }
        ];
    }

    function test_created_with_the_backend_values(data) {
        openSettings(() => {
                         backend.device_name_in = backend.device_list_in[data.input];
                         backend.device_name_out = backend.device_list_out[data.output];
                         backend.voice = data.voice;
                         backend.language = data.language;
                     });
        compare(control("inputBox").currentIndex, data.input);
        compare(control("outputBox").currentIndex, data.output);
        compare(control("voiceBox").currentValue, data.voice);
        compare(control("englishButton").checked, data.language === "english");
        compare(control("multilingualButton").checked, data.language !== "english");
        verify(!control("banner").visible);
    }

    function test_microphone_test() {
        openSettings();
        const button = click("testButton");
        compare(page().state, "off");
        compare(button.text, "Stop test");
        compare(backend.calls, ["start_test_devices()"]);
        for (const name of ["backButton", "inputBox", "outputBox"])
            verify(!control(name).enabled, name);
        for (const name of ["englishButton", "multilingualButton", "voiceBox", "speakerButton", "deleteLink"])
            verify(control(name).enabled, name);

        backend.signalInputVoiceLevelChanged(42);
        compare(control("levelBar").value, 42);

        click("testButton");
        compare(page().state, "on");
        compare(button.text, "Test microphone");
        compare(backend.calls, ["start_test_devices()", "stop_test_devices()"]);
        for (const name of ["backButton", "inputBox", "outputBox"])
            verify(control(name).enabled, name);
        // The bar keeps the last level.
        compare(control("levelBar").value, 42);
    }

    // A failure shows the banner until a device, the language or the voice
    // is changed.
    function test_banner_hidden_by_a_change_data() {
        return [
            {
                tag: "input device",
                change: () => choose("inputBox", 1),
                check: () => compare(backend.device_name_in, backend.device_list_in[1])
            },
            {
                tag: "output device",
                change: () => choose("outputBox", 1),
                check: () => compare(backend.device_name_out, backend.device_list_out[1])
            },
            {
                tag: "language",
                change: () => click("multilingualButton"),
                check: () => compare(backend.language, "multi_language")
            },
            {
                tag: "voice",
                change: () => choose("voiceBox", 1),
                check: () => compare(backend.voice, "bruno")
            }
        ];
    }

    function test_banner_hidden_by_a_change(data) {
        openSettings();
        const banner = control("banner");
        verify(!banner.visible);
        backend.signalSettingsError(errorText);
        verify(banner.visible);
        compare(banner.text, errorText);
        data.change();
        data.check();
        verify(!banner.visible);
    }

    function test_speaker_plays_the_voice() {
        openSettings();
        click("speakerButton");
        compare(backend.calls, ["listen_voice_template()"]);
    }

    function test_voice_follows_the_backend() {
        openSettings();
        backend.signalVoiceChanged("bruno");
        compare(control("voiceBox").currentValue, "bruno");

        // A new list after a language change selects the voice it fell back to.
        backend.voice = "carla";
        backend.voice_list = [{
                "label": "Dora",
                "key": "dora",
                "gender": "female"
            }, {
                "label": "Carla",
                "key": "carla",
                "gender": "female"
            }];
        compare(control("voiceBox").currentValue, "carla");
    }

    // Device names come from the audio library and voice labels from the
    // service: markup in them is shown as it is written.
    TextMetrics {
        id: metrics
    }

    function test_names_shown_as_text_data() {
        return [
            {
                tag: "input device",
                box: "inputBox",
                prepare: () => backend.set_device_lists(["  Mic", "  <b>Mic</b> &amp; more"], ["  Out"])
            },
            {
                tag: "voice",
                box: "voiceBox",
                prepare: () => backend.voice_list = [{
                        "label": "Anna",
                        "key": "anna",
                        "gender": "female"
                    }, {
                        "label": "  <b>Mic</b> &amp; more",
                        "key": "b",
                        "gender": "male"
                    }]
            }
        ];
    }

    function test_names_shown_as_text(data) {
        openSettings(data.prepare);
        const box = openList(data.box);
        const label = box.popup.contentItem.itemAtIndex(1).contentItem;
        metrics.font = label.font;
        metrics.text = "  <b>Mic</b> &amp; more";
        verify(Math.abs(label.contentWidth - metrics.advanceWidth) < 2, label.contentWidth + " vs " + metrics.advanceWidth);
    }

    function test_delete_link_opens_the_deletion_page() {
        openSettings();
        click("deleteLink");
        waitForPage("delete_page");
        click("yesButton");
        compare(backend.calls, ["delete_user()"]);
    }

    function test_a_long_device_name_is_elided_and_shown_whole_in_the_tooltip_data() {
        return [
            {
                tag: "input device",
                box: "inputBox"
            },
            {
                tag: "output device",
                box: "outputBox"
            }
        ];
    }

    function test_a_long_device_name_is_elided_and_shown_whole_in_the_tooltip(data) {
        const longName = "  Speakers and microphone of the docking station in the meeting room, USB Audio";
        openSettings(() => {
                         backend.set_device_lists([longName], [longName]);
                         backend.device_name_in = longName;
                         backend.device_name_out = longName;
                     });
        const box = control(data.box);
        compare(box.displayText, longName);
        const shown = box.contentItem;
        compare(shown.elide, Text.ElideRight);
        verify(shown.truncated, "the name fits the box: no elision to see");
        verify(box.nameCut);
        // The page comes without a transition: the pointer is moved once it
        // has been drawn, or the tooltip never learns of the hover.
        waitForRendering(box);
        mouseMove(box, box.width / 2, box.height / 2);
        tryVerify(() => box.toolTipShown);
    }

    function test_a_short_device_name_has_no_tooltip() {
        openSettings(() => {
                         backend.set_device_lists(["  Mic"], ["  Out"]);
                         backend.device_name_in = "  Mic";
                     });
        const box = control("inputBox");
        compare(box.displayText, "  Mic");
        verify(!box.contentItem.truncated);
        verify(!box.nameCut);
        mouseMove(box, box.width / 2, box.height / 2);
        verify(box.hovered);
        verify(!box.toolTipShown);
    }
}
