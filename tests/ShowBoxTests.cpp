// The progress window's procedure and the centring of both dialogs.
#include "double/TestDouble.h"
#include "installer/InstallerState.h"
#include "ui/CenterOnDesktop.h"
#include "ui/ShowBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

// A window's rectangle now, edge by edge: left, top, right, bottom.
std::tuple<LONG, LONG, LONG, LONG> Edges(HWND window)
{
    // Reads the rectangle the double holds for the window now.
    RECT rect = Double::WindowRect(window);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace

TEST(ShowBox, OpensCentredAndPublishesItsStatusControl)
{
    Double::Start({});
    HWND window = Double::MakeDialog("ShowBox", ShowBoxProc);

    // Returning 1, unlike the setup dialog, leaves the focus to the platform.
    EXPECT_EQ(ShowBoxProc(window, WM_INITDIALOG, 0, 0), 1);

    // 250 x 40 in the middle of the 640 x 480 desktop.
    EXPECT_EQ(Edges(window), std::make_tuple(195, 220, 445, 260));
    EXPECT_EQ(Double::WindowText(window), "Zarquel Software Installation Status");
    // Control 201 is published in the shared state, so other code can write progress lines into
    // it.
    EXPECT_EQ(InstallerState.StatusLine, Double::Window("ShowBox.201"));
    EXPECT_EQ(Double::WindowText(InstallerState.StatusLine), "  Please wait...");
}

TEST(ShowBox, CloseDestroysTheWindowAndForgetsTheStatusControl)
{
    Double::Start({});
    HWND window = Double::MakeDialog("ShowBox", ShowBoxProc);
    ShowBoxProc(window, WM_INITDIALOG, 0, 0);
    // The number of calls made during opening, so that only the calls made by the close are
    // compared.
    size_t opened = Double::Calls().size();

    EXPECT_EQ(ShowBoxProc(window, WM_CLOSE, 0, 0), 1);

    EXPECT_THAT(std::vector<std::string>(Double::Calls().begin() + static_cast<long>(opened),
                                         Double::Calls().end()),
                ElementsAre("DestroyWindow(ShowBox)"));
    // The handle is cleared together with the destroyed window, so no later write reaches a
    // vanished control.
    EXPECT_EQ(InstallerState.StatusLine, nullptr);
    EXPECT_EQ(Double::Window("ShowBox"), nullptr);
}

TEST(ShowBox, LeavesOtherMessagesToThePlatform)
{
    Double::Start({});
    HWND window = Double::MakeDialog("ShowBox", ShowBoxProc);
    // Each message returns 0 with no platform call, since the window is never initialised here.
    for (UINT message : {WM_COMMAND, WM_SETTEXT, EM_LIMITTEXT})
        EXPECT_EQ(ShowBoxProc(window, message, IDOK, 0), 0) << message;
    EXPECT_THAT(Double::Calls(), IsEmpty());
}

TEST(CenterOnDesktop, CentresKeepingTheSizeWithHalvesRoundedTowardZero)
{
    const struct {
        RECT desktop;
        RECT window;
        std::tuple<LONG, LONG, LONG, LONG> centred;
    } cases[] = {
        {{0, 0, 640, 480}, {0, 0, 301, 150}, {169, 165, 470, 315}},
        // Wider than the desktop: half of -5 is -2, not -3.
        {{0, 0, 640, 480}, {10, 10, 655, 160}, {-2, 165, 643, 315}},
        {{0, 0, 640, 480}, {0, 0, 640, 485}, {0, -2, 640, 483}},
        // A desktop that does not start at the origin.
        {{100, 50, 740, 530}, {0, 0, 300, 150}, {270, 215, 570, 365}},
        {{-1024, 0, 0, 768}, {5, 5, 105, 55}, {-562, 359, -462, 409}},
    };
    for (const auto &c : cases) {
        Double::Scenario scenario;
        scenario.desktop = c.desktop;
        // Only the window's size is kept; its starting position, such as 10,10, is replaced.
        scenario.setupBoxRect = c.window;
        Double::Start(scenario);
        HWND window = Double::MakeDialog("SetupBox", nullptr);

        CenterOnDesktop(window);

        EXPECT_EQ(Edges(window), c.centred);
        // Moved without a repaint: the window is not shown yet.
        EXPECT_THAT(Double::CallsTo("MoveWindow"), ElementsAre(testing::EndsWith(", 0)")));
    }
}
