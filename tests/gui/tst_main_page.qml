import QtQuick
import QtTest

PagesTestCase {
    name: "MainPage"

    readonly property string errorText: "<p align=\"center\">The connection to the service was lost</p>"

    function signIn(prepare) {
        openWindow(prepare);
        backend.signalLogin(true);
        waitForPage("starting_page");
    }

    // What the page shows: main button, busy indicator, status label, banner
    // and whether the other controls can be used.
    function checkShows(button, busy, status, bannerShown, controlsEnabled) {
        const mainButton = control("mainButton");
        compare(mainButton.visible, button !== "", "main button shown");
        if (button !== "") {
            compare(mainButton.text, button);
            compare(mainButton.checked, button === "Stop");
        }
        compare(control("busyIndicator").visible, busy, "busy indicator");
        compare(control("statusLabel").visible, status !== "", "status shown");
        if (status !== "")
            compare(control("statusLabel").text, status);
        compare(control("banner").visible, bannerShown, "banner");
        for (const name of ["speechBox", "hearMyselfBox", "settingsButton", "logoutButton"])
            compare(control(name).enabled, controlsEnabled, name);
    }

    function test_starts_ready() {
        signIn();
        compare(page().state, "default");
        checkShows("Start", false, "Ready to start", false, true);
    }

    function test_start_warm_up_stop() {
        signIn();
        click("mainButton");
        compare(page().state, "loading");
        compare(backend.calls, ["start()"]);
        checkShows("", true, "Ready to start", false, false);

        backend.signalWarmedUp();
        compare(page().state, "on");
        checkShows("Stop", false, "Listening...", false, false);

        click("mainButton");
        compare(page().state, "off");
        compare(backend.calls, ["start()", "stop()"]);
        checkShows("Start", false, "Ready to start", false, true);
    }

    // Rows: whether the conversion had warmed up, and the signals that end it.
    function test_session_ends_data() {
        return [
            {
                tag: "error while loading",
                warmedUp: false,
                signals: ["error"],
                state: "error"
            },
            {
                tag: "error while listening",
                warmedUp: true,
                signals: ["finished", "error"],
                state: "error"
            },
            {
                tag: "session ended by the service",
                warmedUp: true,
                signals: ["finished"],
                state: "off"
            }
        ];
    }

    function test_session_ends(data) {
        signIn();
        click("mainButton");
        if (data.warmedUp)
            backend.signalWarmedUp();
        for (const name of data.signals) {
            if (name === "finished")
                backend.signalFinished();
            else
                backend.signalClientError(errorText);
        }
        compare(page().state, data.state);
        if (data.state === "error") {
            checkShows("Start", false, "", true, true);
            compare(control("banner").text, errorText);
        } else {
            checkShows("Start", false, "Ready to start", false, true);
        }

        // Start is pressed again and a new conversion begins.
        click("mainButton");
        compare(page().state, "loading");
        compare(backend.count("start"), 2);
        compare(backend.count("stop"), 0);
    }

    function test_session_end_elsewhere_changes_nothing_data() {
        return [
            {
                tag: "loading",
                steps: ["mainButton"],
                state: "loading"
            },
            {
                tag: "error",
                steps: ["mainButton", "error"],
                state: "error"
            },
            {
                tag: "default",
                steps: [],
                state: "default"
            }
        ];
    }

    function test_session_end_elsewhere_changes_nothing(data) {
        signIn();
        for (const step of data.steps) {
            if (step === "error")
                backend.signalClientError(errorText);
            else
                click(step);
        }
        backend.signalFinished();
        compare(page().state, data.state);
    }

    function test_created_with_the_backend_values_data() {
        return [
            {
                tag: "hear myself off",
                hearMyself: false,
                conversionType: "natural",
                index: 0
            },
            {
                tag: "hear myself on",
                hearMyself: true,
                conversionType: "expressive",
                index: 1
            }
        ];
    }

    function test_created_with_the_backend_values(data) {
        signIn(() => {
                   backend.hear_myself = data.hearMyself;
                   backend.conversion_type = data.conversionType;
               });
        compare(control("speechBox").currentIndex, data.index);
        compare(control("hearMyselfBox").checked, data.hearMyself);
        compare(control("volumeSlider").visible, data.hearMyself);
        compare(control("volumeLabel").visible, data.hearMyself);
        compare(control("volumeSlider").value, 1.0);
    }

    function test_hear_myself_box_shows_the_volume() {
        signIn();
        click("hearMyselfBox");
        verify(backend.hear_myself);
        verify(control("volumeSlider").visible);
        verify(control("volumeLabel").visible);
        click("hearMyselfBox");
        verify(!backend.hear_myself);
        verify(!control("volumeSlider").visible);
    }

    function test_coming_back_follows_hear_myself() {
        signIn(() => backend.hear_myself = true);
        verify(control("volumeSlider").visible);
        click("settingsButton");
        waitForPage("second_page");
        backend.hear_myself = false;
        click("backButton");
        waitForPage("starting_page");
        verify(!control("volumeSlider").visible);
        verify(!control("volumeLabel").visible);
    }

    function test_moving_the_slider_sends_its_value() {
        signIn(() => backend.hear_myself = true);
        const slider = control("volumeSlider");
        mousePress(slider, slider.leftPadding + 2, slider.height / 2);
        mouseRelease(slider, slider.leftPadding + 2, slider.height / 2);
        verify(slider.value < 0.2, String(slider.value));
        compare(backend.calls, ["slider_moved(" + slider.value + ")"]);
    }

    function test_choosing_a_speech_pattern_writes_its_key() {
        signIn();
        const box = openList("speechBox");
        const item = box.popup.contentItem.itemAtIndex(1);
        verify(item);
        mouseClick(item);
        compare(backend.conversion_type, "expressive");
    }
}
