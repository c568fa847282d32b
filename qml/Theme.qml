pragma Singleton

import QtQuick
import QtQuick.Controls.Material

// The look that every page shares: text sizes, colours and spacing.
QtObject {
    readonly property string fontFamily: "Roboto"

    // Text sizes, in pixels.
    readonly property int smallTextSize: 12
    readonly property int textSize: 14
    readonly property int largeTextSize: 18

    // Material's colour names, for what the style shades itself.
    readonly property int accent: Material.LightBlue
    readonly property int error: Material.Pink
    readonly property int danger: Material.Red

    readonly property color accentText: "white"
    readonly property color link: "#0078d7"
    readonly property color mutedText: "#757575"
    readonly property color bannerBackground: "#ffffae"
    readonly property color panel: "#f7f7f7"
    readonly property color plainButton: "#ffffff"
    readonly property color icon: "#0e0e0e"
    readonly property color disabledIcon: "#9f9f9f"
    readonly property color disabledLogo: "#8c8c8c"

    // Spacing, in pixels: the side margins of a form, of a page of text and
    // of a page of panels; the room that the Back button takes at the top;
    // the gap below a page's last line.
    readonly property int formMargin: 30
    readonly property int pageMargin: 20
    readonly property int panelMargin: 10
    readonly property int belowBackButton: 44
    readonly property int bottomMargin: 8
    // Between the items of a column or a row, closest first.
    readonly property int spacingTight: 2
    readonly property int spacingSmall: 4
    readonly property int spacing: 8
    readonly property int spacingLarge: 12
    readonly property int spacingWide: 16
}
