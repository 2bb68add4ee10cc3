/*
 * Runs find_zedmed_patient_window against a fake desktop and checks both the window it returns and
 * the diagnostic lines it writes. A shared base puts a foreground window on the desktop and
 * switches F12_AVAILABLE on; a test adds its own windows and then searches, mostly through find().
 * A DiagCapture sees only what is written after its construction, so it is made before the search
 * whose lines are compared. One table judges single titles; the other tests cover order, process,
 * disagreement, descendants and failures.
 */
#include "capture/zedmed_window.h"

#include "common/diagnostics.h"
#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tw::capture {
namespace {

using Lines = std::vector<std::string>;

constexpr std::uint32_t kZedmedPid = 4242;
constexpr std::uint32_t kOtherPid = 77;
const QDate TODAY(2026, 12, 15);

// Has no gtest base of its own, because the suites below bring ::testing::Test in themselves; a
// second one here would make that base ambiguous.
class ZedmedWindowTest {
protected:
    // saved_ takes the flag's value before the body overwrites it. The window added here is
    // top-level and visible too, so its title must not pass as a patient's.
    ZedmedWindowTest() : saved_(F12_AVAILABLE) {
        F12_AVAILABLE = true;
        foreground_ = fakes_.desktop->add({"Zedmed Clinical", true, kZedmedPid, 0, {}, false});
    }
    ~ZedmedWindowTest() { F12_AVAILABLE = saved_; }

    std::optional<WindowCandidate> find(platform::WindowHandle set_aside = 0) {
        return find_zedmed_patient_window(fakes_.platform(), foreground_, TODAY, set_aside);
    }

    fakes::FakePlatform fakes_;
    platform::WindowHandle foreground_ = 0;

private:
    bool saved_;
};

// One more top-level window of the foreground's process; is it the patient window?
struct WindowCase {
    const char* title;
    bool visible;
    bool title_fails;
    const char* found; // the candidate's title, or nullptr for none
};

// gtest prints a parameter through this operator when a case fails; without it the struct would
// appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const WindowCase& c) {
    return os << "'" << c.title << "'" << (c.visible ? "" : " invisible")
              << (c.title_fails ? " failing" : "");
}

class ConsideredWindow : public ZedmedWindowTest, public ::testing::TestWithParam<WindowCase> {};

TEST_P(ConsideredWindow, IsACandidateOnlyWhenItsTitleNamesAPatient) {
    const WindowCase& c = GetParam();
    const auto window = fakes_.desktop->add({c.title, c.visible, kZedmedPid, 0, {}, c.title_fails});
    fakes::DiagCapture diag;
    const auto found = find();
    if (c.found == nullptr) {
        // The text after << is evaluated only when the expectation fails, which is when found
        // holds a value, so an empty optional is not dereferenced.
        EXPECT_FALSE(found) << found->title.toStdString();
        EXPECT_EQ(diag.lines, Lines{"[Zedmed] No patient window found in Zedmed process"});
    } else {
        ASSERT_TRUE(found);
        EXPECT_EQ(found->title.toStdString(), c.found);
        EXPECT_EQ(found->handle, window);
        // The quotes depend on the title: SAMPLE, Olivia is logged in single quotes, O'SAMPLE, Mia
        // in double ones, so the expected line is built with the same function.
        EXPECT_EQ(diag.lines, Lines{"[Zedmed] Patient window found: " +
                                    diag::quoted(QString::fromUtf8(c.found)).toStdString()});
    }
}

// Rows three and four repeat the first title with only visible or title_fails changed, so that
// flag alone accounts for the rejection.
INSTANTIATE_TEST_SUITE_P(
    Titles, ConsideredWindow,
    ::testing::Values(WindowCase{"SAMPLE, Olivia", true, false, "SAMPLE, Olivia"},
                      WindowCase{"  O'SAMPLE, Mia  ", true, false, "O'SAMPLE, Mia"},
                      WindowCase{"SAMPLE, Olivia", false, false, nullptr},
                      WindowCase{"SAMPLE, Olivia", true, true, nullptr},
                      // A comma is enough whenever the parser reads a name.
                      WindowCase{"Settings, Printer", true, false, "Settings, Printer"},
                      // Neither comma nor date, even though the parser reads a name.
                      WindowCase{"Olivia Sample", true, false, nullptr},
                      WindowCase{"Olivia Sample 12/03/1980", true, false,
                                 "Olivia Sample 12/03/1980"},
                      // A comma, but no name.
                      WindowCase{"Zedmed - Patient Record, 45 yrs", true, false, nullptr},
                      // The skip list, in any case.
                      WindowCase{"ZEDMED", true, false, nullptr},
                      WindowCase{"Reception", true, false, nullptr},
                      WindowCase{"message of the DAY", true, false, nullptr},
                      WindowCase{"", true, false, nullptr}));

class FindZedmedPatientWindow : public ZedmedWindowTest, public ::testing::Test {};

TEST_F(FindZedmedPatientWindow, OnlyWindowsOfTheForegroundProcessInEnumerationOrder) {
    // First in order after the foreground and named like a patient, so only the process test keeps
    // it from being taken.
    fakes_.desktop->add({"OTHER, Person", true, kOtherPid, 0, {}, false});
    const auto first = fakes_.desktop->add({"EXAMPLE, Ruby", true, kZedmedPid, 0, {}, false});
    fakes_.desktop->add({"EXAMPLE, Ruby - Notes 12/03/1980", true, kZedmedPid, 0, {}, false});
    // A descendant candidate is not looked at while a top-level one exists.
    fakes_.desktop->add({"TESTER, Mia", true, kZedmedPid, foreground_, {}, false});
    const auto found = find();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->handle, first);
    EXPECT_EQ(found->title, QStringLiteral("EXAMPLE, Ruby"));
    EXPECT_EQ(found->name, QStringLiteral("Ruby Example"));
}

// Neither window wins by coming first: with two names in play the answer is empty, and one line
// naming both replaces the usual not-found line.
TEST_F(FindZedmedPatientWindow, WindowsNamingDifferentPatientsGiveNone) {
    fakes_.desktop->add({"EXAMPLE, Ruby", true, kZedmedPid, 0, {}, false});
    fakes_.desktop->add({"SAMPLE, Noah", true, kZedmedPid, 0, {}, false});
    fakes::DiagCapture diag;
    EXPECT_FALSE(find());
    EXPECT_EQ(diag.lines, Lines{"[Zedmed] Patient windows name different patients: 'EXAMPLE, "
                                "Ruby' and 'SAMPLE, Noah'; none taken"});
}

// Left in, the first window would clash with the second as in the test above; set aside, it causes
// neither a clash nor a mention in the log.
TEST_F(FindZedmedPatientWindow, AWindowSetAsideIsNeverACandidateNorNamed) {
    const auto front = fakes_.desktop->add({"SAMPLE, Noah", true, kZedmedPid, 0, {}, false});
    const auto other = fakes_.desktop->add({"EXAMPLE, Ruby", true, kZedmedPid, 0, {}, false});
    fakes::DiagCapture diag;
    const auto found = find(front);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->handle, other);
    EXPECT_EQ(diag.lines, Lines{"[Zedmed] Patient window found: 'EXAMPLE, Ruby'"});
}

// quoted() writes the break as a backslash and an n, which keeps the rest of the title inside the
// same log line.
TEST_F(FindZedmedPatientWindow, ATitleWithALineBreakCannotForgeALine) {
    fakes_.desktop->add(
        {"EXAMPLE, Ruby\n[BPreg] Using registry patient: 'X Y'", true, kZedmedPid, 0, {}, false});
    fakes::DiagCapture diag;
    ASSERT_TRUE(find());
    ASSERT_EQ(diag.lines.size(), 1u);
    EXPECT_EQ(diag.lines[0].find('\n'), std::string::npos);
}

TEST_F(FindZedmedPatientWindow, DescendantsOnlyWhenNoTopLevelWindowIsACandidate) {
    fakes_.desktop->add({"OTHER, Person", true, kOtherPid, 0, {}, false});
    fakes_.desktop->add({"Reception", true, kZedmedPid, 0, {}, false});
    const auto panel = fakes_.desktop->add({"Panel", true, kZedmedPid, foreground_, {}, false});
    // Descendants are taken without a process test, children of children included.
    const auto form = fakes_.desktop->add({"TESTER, Mia", true, kOtherPid, panel, {}, false});
    const auto found = find();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->handle, form);
}

// The fake hands over its window list along with the error, so TESTER, Mia is still found among
// the descendants. Both errors come out ahead of the result, in the order the two searches run.
TEST_F(FindZedmedPatientWindow, FailingEnumerationsAreReportedAndTheSearchGoesOn) {
    fakes_.desktop->top_level_error = "Access is denied.";
    fakes_.desktop->descendants_error = "Invalid window handle.";
    fakes_.desktop->add({"TESTER, Mia", true, kZedmedPid, foreground_, {}, false});
    fakes::DiagCapture diag;
    const auto found = find();
    ASSERT_TRUE(found);
    // The outer parentheses keep the commas in the braces from being read as macro argument
    // separators.
    EXPECT_EQ(diag.lines, (Lines{"[Zedmed] EnumWindows error: Access is denied.",
                                 "[Zedmed] EnumChildWindows error: Invalid window handle.",
                                 "[Zedmed] Patient window found: 'TESTER, Mia'"}));
}

TEST_F(FindZedmedPatientWindow, NothingToSearchGivesAbsentSilently) {
    fakes_.desktop->add({"SAMPLE, Olivia", true, kZedmedPid, 0, {}, false});
    fakes::DiagCapture diag;
    // No foreground window.
    EXPECT_FALSE(find_zedmed_patient_window(fakes_.platform(), 0, TODAY));
    // A foreground window whose process id cannot be read.
    const auto orphan = fakes_.desktop->add({"Orphan", true, 0, 0, {}, false});
    EXPECT_FALSE(find_zedmed_patient_window(fakes_.platform(), orphan, TODAY));
    // No Win32 window functions.
    F12_AVAILABLE = false;
    EXPECT_FALSE(find());
    EXPECT_TRUE(diag.lines.empty());
}

} // namespace
} // namespace tw::capture
