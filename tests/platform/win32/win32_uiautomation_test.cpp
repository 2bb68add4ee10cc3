#include "platform/win32/win32_uiautomation.h"
#include "platform/win32/win32_windows.h"

#include "test_windows.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <thread>

namespace tw::platform {
namespace {

// Wine has no CUIAutomation class: creating it fails, and the walk reports that failure with
// an empty list. On Windows the same call walks the window's elements.
TEST(Win32UiAutomation, ACreationFailureIsReportedWithNoTexts) {
    HWND window = fakes::make_top_level(L"SAMPLE, Olivia");
    ASSERT_NE(window, nullptr) << "no X display? run under xvfb-run";
    fakes::make_child(window, L"EDIT", L"12/03/1980");
    Win32UiAutomation automation;
    const AutomationTexts result = automation.element_texts(win32::from_hwnd(window));
    EXPECT_EQ(result.outcome, AutomationTexts::Outcome::Failed);
    EXPECT_TRUE(result.texts.empty());
    EXPECT_EQ(result.error.rfind("CoCreateInstance(CUIAutomation): ", 0), 0u) << result.error;
    EXPECT_NE(result.error.find("0x80040154"), std::string::npos) << result.error;
    DestroyWindow(window);
}

TEST(Win32UiAutomation, AThreadInTheOtherApartmentKeepsItAndStillGetsAnAnswer) {
    AutomationTexts result;
    HRESULT after = S_OK;
    std::thread([&] {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        result = Win32UiAutomation().element_texts(0);
        // The thread's apartment is untouched: asking for the same model again succeeds.
        after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize();
        CoUninitialize();
    }).join();
    EXPECT_EQ(result.outcome, AutomationTexts::Outcome::Failed);
    EXPECT_EQ(after, S_FALSE);
}

} // namespace
} // namespace tw::platform
