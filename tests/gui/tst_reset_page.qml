import QtQuick
import QtTest

PagesTestCase {
    name: "ResetPage"

    function init() {
        openWindow();
        click("forgotLink");
        waitForPage("reset_page");
    }

    function test_request_passes_the_typed_address() {
        typeInto("emailField", "ann@example.com");
        click("resetButton");
        compare(backend.calls, ["reset_password(ann@example.com)"]);
    }

    function test_error_banner_and_field_feedback() {
        const text = "<p align=\"center\">There is no user record corresponding to this identifier.</p>";
        const field = control("emailField");
        const normalColour = String(field.color);
        backend.signalResetPasswordError(text);
        compare(page().state, "error");
        verify(control("banner").visible);
        compare(control("banner").text, text);
        verify(!Qt.colorEqual(field.color, normalColour));

        typeInto("emailField", "a");
        compare(page().state, "success");
        verify(!control("banner").visible);
        verify(Qt.colorEqual(field.color, normalColour));
    }

    function test_sent_request_empties_the_field_before_the_confirmation() {
        const resetPage = page();
        typeInto("emailField", "ann@example.com");
        backend.signalResetPassword(true);
        compare(findChild(resetPage, "emailField").text, "");
        waitForPage("reset_done_page");
    }

    function test_refused_request_keeps_the_field() {
        typeInto("emailField", "ann@example.com");
        backend.signalResetPassword(false);
        compare(control("emailField").text, "ann@example.com");
        compare(page().objectName, "reset_page");
    }
}
