import QtQuick
import QtTest

PagesTestCase {
    name: "VerifyEmail"

    property var countdown: null

    function init() {
        openWindow();
        click("signUpLink");
        waitForPage("sign_up_page");
        typeInto("emailField", "new@example.com");
        backend.signalSignUp(true);
        waitForPage("verify_page");
        countdown = findChild(page(), "countdown");
        verify(countdown);
        verify(countdown.running);
        compare(countdown.interval, 1000);
        // The test keeps the clock: the timer stays armed but never fires by
        // itself, and each tick is played by hand.
        countdown.interval = 24 * 3600 * 1000;
        // Undo a tick that a busy machine let the real clock play meanwhile.
        page().remaining = 300;
    }

    // Once an object is destroyed, its properties read as undefined.
    function watchDestruction(object) {
        return {
            get done() {
                return object.objectName === undefined;
            }
        };
    }

    function tick() {
        countdown.triggered();
    }

    // Plays the ticks of a whole count and returns the remaining times (as
    // shown on the button) at which the page asked the backend.
    function playWholeCount() {
        const button = control("resendButton");
        const checkedAt = [];
        for (let i = 0; i < 300; ++i) {
            const before = backend.count("check_email_verified");
            tick();
            verify(!button.enabled);
            if (backend.count("check_email_verified") > before)
                checkedAt.push(button.text.replace("Resend e-mail in ", ""));
        }
        return checkedAt;
    }

    function expectedChecks() {
        const expected = [];
        for (let remaining = 294; remaining >= 0; remaining -= 7) {
            const minutes = Math.floor(remaining / 60);
            const seconds = remaining % 60;
            expected.push((minutes < 10 ? "0" : "") + minutes + ":" + (seconds < 10 ? "0" : "") + seconds);
        }
        return expected;
    }

    function test_first_check_comes_after_six_seconds() {
        const button = control("resendButton");
        verify(!button.enabled);
        compare(button.text, "Resend e-mail in 05:00");
        tick();
        compare(button.text, "Resend e-mail in 04:59");
        for (let i = 0; i < 4; ++i)
            tick();
        compare(backend.count("check_email_verified"), 0);
        tick();
        compare(button.text, "Resend e-mail in 04:54");
        compare(backend.count("check_email_verified"), 1);
    }

    function test_whole_count_and_resend() {
        const button = control("resendButton");
        const checkedAt = playWholeCount();
        compare(checkedAt, expectedChecks());
        compare(checkedAt.length, 43);
        compare(button.text, "Resend e-mail in 00:00");
        verify(countdown.running);

        // The tick that finds the count at zero ends it.
        tick();
        verify(!countdown.running);
        verify(button.enabled);
        compare(button.text, "Resend e-mail");
        compare(backend.count("check_email_verified"), 43);

        // Resending starts a new full count with its checks.
        click("resendButton");
        verify(!button.enabled);
        verify(countdown.running);
        countdown.interval = 24 * 3600 * 1000;
        compare(playWholeCount(), expectedChecks());
        compare(backend.count("check_email_verified"), 86);
    }

    function test_unverified_answer_changes_nothing() {
        for (let i = 0; i < 10; ++i)
            tick();
        backend.signalEMailVerified(false);
        verify(countdown.running);
        compare(page().objectName, "verify_page");
        tick();
        compare(control("resendButton").text, "Resend e-mail in 04:49");
    }

    function test_verified_answer_stops_the_count() {
        const destroyed = watchDestruction(page());
        backend.signalEMailVerified(true);
        verify(!countdown.running);
        waitForPage("starting_page");
        tryVerify(() => destroyed.done, 5000, "page destroyed");
    }

    function test_back_ends_the_count_and_a_new_sign_up_starts_afresh() {
        for (let i = 0; i < 60; ++i)
            tick();
        const destroyed = watchDestruction(page());
        click("backButton");
        waitForPage("sign_up_page");
        tryVerify(() => destroyed.done, 5000, "page destroyed");

        backend.signalSignUp(true);
        waitForPage("verify_page");
        // The new page's own clock runs: allow it a few ticks on a busy
        // machine, far from the old page's 04:00.
        const shown = control("resendButton").text.replace("Resend e-mail in ", "").split(":");
        verify(Number(shown[0]) * 60 + Number(shown[1]) >= 290, shown.join(":"));
    }

    function test_address_is_shown_as_typed() {
        click("backButton");
        waitForPage("sign_up_page");
        eraseAll("emailField");
        typeInto("emailField", "<i>ann</i>&co@example.com");
        backend.signalSignUp(true);
        waitForPage("verify_page");
        compare(control("helpLine2").text, "sent to <b>&lt;i&gt;ann&lt;/i&gt;&amp;co@example.com</b>");
    }
}
