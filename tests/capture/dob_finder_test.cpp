/*
 * Checks how a date of birth is picked out of the texts of a window and when none may be given.
 * Table-driven cases first try the choice on plain lists of texts, where only order counts, then
 * on controls whose rectangles say what stands beside or below a label. The last group runs the
 * whole scrape against a fake platform: Win32 child texts are read first, UI Automation is asked
 * when they give no date, and the diagnostic lines are compared as well as the result. Those tests
 * share the global flag F12_AVAILABLE, which the fixture sets before and restores after each test.
 * All dates are judged against a fixed day, so the results do not depend on the clock.
 */
#include "capture/dob_finder.h"

#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace tw::capture {
namespace {

// Both overloads turn a result into the same quoted form, so an optional result and an expected C
// string can be compared directly. The quotes keep an empty text ('') apart from an absent one,
// and a failed check prints readable values.
std::string shown(const std::optional<QString>& value) {
    return value ? "'" + value->toStdString() + "'" : std::string("(absent)");
}

// Null is tested before the std::string is built, because constructing one from a null pointer is
// undefined behaviour. A string literal picks this overload, as array to pointer ranks above the
// conversion to an optional.
std::string shown(const char* value) {
    return value ? "'" + std::string(value) + "'" : std::string("(absent)");
}

QStringList list_of(std::initializer_list<const char16_t*> texts) {
    QStringList out;
    for (const char16_t* t : texts) {
        out.append(QString::fromUtf16(t));
    }
    return out;
}

// The day the dates are judged on.
const QDate TODAY(2026, 12, 16);

// ---- texts in the system's order, no rectangles ----

struct ListCase {
    // Serves only as the description printed for a failing case; the check does not read it.
    const char* what;
    QStringList texts;
    // Expected as dd/mm/yyyy whatever the form of the input: 1961-08-07 and 7 Aug 1961 both become
    // 07/08/1961. The exception is a two-digit year that fits two centuries, which stays as it was
    // written.
    const char* dob; // nullptr: absent
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ListCase. Without it a failing parameter would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const ListCase& c) {
    return os << c.what;
}

// Two tables feed this one suite, one of cases that give a date and one of cases that must give
// none. A new case needs only a row in the table it belongs to.
class FindDobInTextList : public ::testing::TestWithParam<ListCase> {};

// The fixed day decides many rows. 07/08/1961 makes 65 years on 16/12/2026, so "(65 yrs)" fits and
// "(60 yrs)" rejects the date. 17/12/2026 is one day ahead and refused, and 01/01/1890 lies over
// 130 years back. For 3.4.29 the year 2029 is still to come, which leaves 1929, while 07/08/20
// could be 1920 or 2020 and is handed on unchanged. Changing TODAY means working these rows out
// again.
TEST_P(FindDobInTextList, TakesOnlyTheDateTheLabelOwns) {
    EXPECT_EQ(shown(find_dob_in_text_list(GetParam().texts, TODAY)), shown(GetParam().dob));
}

// Ordinary fields of the clinical programs: each still gives the date.
INSTANTIATE_TEST_SUITE_P(
    OrdinaryFields, FindDobInTextList,
    ::testing::Values(
        ListCase{
            "Best Practice: label, value, age and sex",
            list_of({u"Date of birth:", u"07/08/1961", u"Age:", u"65 yrs", u"Sex:", u"Female"}),
            "07/08/1961"},
        ListCase{"Medical Director: the header's own text with an age that fits",
                 list_of({u"CITIZEN, Joan", u"DOB: 07/08/1961 (65 yrs)", u"Medicare No"}),
                 "07/08/1961"},
        ListCase{"Genie: a month name after an accelerated label",
                 list_of({u"Surname", u"CITIZEN", u"D.&O.B.", u"07-Aug-1961", u"Sex", u"F"}),
                 "07/08/1961"},
        ListCase{"Zedmed: day, month name and year in the label's text",
                 list_of({u"D.O.B.: 7 Aug 1961", u"Age 65"}), "07/08/1961"},
        ListCase{"Communicare: an ISO date", list_of({u"Date of Birth", u"1961-08-07"}),
                 "07/08/1961"},
        ListCase{"another date's label before the patient's, colons on both",
                 list_of({u"Last visit:", u"02/12/2026", u"DOB:", u"07/08/1961 (65 yrs)"}),
                 "07/08/1961"},
        ListCase{"a value with an age in years and months",
                 list_of({u"DOB:", u"07/08/1961 65 years 4 months"}), "07/08/1961"},
        ListCase{"\"Patient\" before the label", list_of({u"Patient DOB", u"12 3 1980"}),
                 "12/03/1980"},
        ListCase{"a hint of the form in the label",
                 list_of({u"Date of birth (dd/mm/yyyy):", u"12/03/1980"}), "12/03/1980"},
        ListCase{"two labels with the same date in two forms",
                 list_of({u"DOB: 07/08/1961", u"Date of birth", u"7 August 1961"}), "07/08/1961"},
        ListCase{"another person's label first, then the patient's",
                 list_of({u"Mother's DOB", u"12/03/1960", u"Patient", u"DOB:", u"01/02/1990"}),
                 "01/02/1990"},
        ListCase{
            "a patient heading ends another person's part",
            list_of({u"Next of kin", u"BROWN, Amelia", u"Patient details", u"DOB:", u"07/08/1961"}),
            "07/08/1961"},
        ListCase{"the patient's label before a mother's",
                 list_of({u"DOB:", u"07/08/1961", u"Mother's DOB:", u"01/02/1940"}), "07/08/1961"},
        ListCase{"a two-digit year only one century allows", list_of({u"DOB: 3.4.29"}),
                 "03/04/1929"},
        // Handed on as written, for the popup to ask for the full year.
        ListCase{"a two-digit year both centuries allow", list_of({u"DOB:", u"07/08/20"}),
                 "07/08/20"}));

// Shapes a date may not be taken from.
INSTANTIATE_TEST_SUITE_P(
    UnsafeShapes, FindDobInTextList,
    ::testing::Values(
        ListCase{"a value before its label, dates on both sides",
                 list_of({u"07/08/1961", u"DOB", u"02/12/2026", u"Last visit"}), nullptr},
        ListCase{"the date after the label is followed by another label",
                 list_of({u"DOB", u"02/12/2026", u"Last visit"}), nullptr},
        ListCase{"a date before the label only", list_of({u"12/03/1980", u"DOB", u"Age", u"45"}),
                 nullptr},
        ListCase{"a date reached through another text",
                 list_of({u"DOB:", u"Visit 01/02/2024", u"12/03/1980"}), nullptr},
        ListCase{"a date after a text of another date", list_of({u"DOB:", u"Next appt", u"3/4/25"}),
                 nullptr},
        ListCase{"a date among other words", list_of({u"DOB:", u"Last seen 02/03/2024"}), nullptr},
        ListCase{"a date in the label's text after other words",
                 list_of({u"DOB: last seen 02/03/2024"}), nullptr},
        ListCase{"a policy holder's label", list_of({u"Policy holder DOB", u"12/03/1960"}),
                 nullptr},
        ListCase{"a cardholder's label with its date", list_of({u"Cardholder DOB: 12/03/1960"}),
                 nullptr},
        ListCase{"a mother's label with a curly apostrophe",
                 list_of({u"Mother\u2019s DOB: 12/03/1960"}), nullptr},
        ListCase{"next of kin", list_of({u"NOK D.O.B.", u"1/2/1950"}), nullptr},
        ListCase{"a label naming another person after it",
                 list_of({u"DOB (partner)", u"12/03/1960"}), nullptr},
        ListCase{"under a guardian's heading",
                 list_of({u"Guardian", u"SMITH, Paul", u"DOB:", u"12/03/1960"}), nullptr},
        ListCase{"under a mother's heading",
                 list_of({u"Mother", u"CITIZEN, Jane", u"Date of birth", u"01/02/1990"}), nullptr},
        ListCase{"under an emergency contact heading with a colon",
                 list_of({u"Emergency contact:", u"DOB:", u"12/03/1960"}), nullptr},
        ListCase{"under the cardholder of a Medicare card",
                 list_of({u"Medicare No", u"2123 45670 1", u"Cardholder", u"CITIZEN, John", u"DOB",
                          u"12/03/1960"}),
                 nullptr},
        ListCase{"under a referrer's heading",
                 list_of({u"Referrer", u"LEE, David", u"DOB:", u"01/02/1970"}), nullptr},
        ListCase{"a date of death after the value of a label without a colon",
                 list_of({u"D.O.B", u"07/08/1961", u"Date of death", u"01/12/2026"}), nullptr},
        ListCase{"a date followed by another person's word",
                 list_of({u"DOB:", u"07/08/1961 (Mother)"}), nullptr},
        ListCase{"a label's own date followed by another person's word",
                 list_of({u"DOB: 07/08/1961 NOK"}), nullptr},
        ListCase{"an age that does not fit the date", list_of({u"DOB: 07/08/1961 (60 yrs)"}),
                 nullptr},
        ListCase{"two labels with different dates",
                 list_of({u"DOB:", u"07/08/1961", u"Date of birth:", u"02/02/1990"}), nullptr},
        ListCase{"one label's date cannot be a birth date",
                 list_of({u"DOB:", u"07/08/1961", u"DOB:", u"30/02/1975"}), nullptr},
        ListCase{"in the future", list_of({u"DOB:", u"17/12/2026"}), nullptr},
        ListCase{"not a calendar date", list_of({u"DOB: 30/02/1975"}), nullptr},
        ListCase{"month and day swapped", list_of({u"DOB: 1/13/1980"}), nullptr},
        ListCase{"more than 130 years ago", list_of({u"DOB:", u"01/01/1890"}), nullptr},
        ListCase{"a label word inside another word", list_of({u"Adobe Reader 12/03/2020"}),
                 nullptr},
        ListCase{"a label word in a sentence", list_of({u"Patient was born here", u"12/03/1980"}),
                 nullptr},
        ListCase{"a date inside a longer run", list_of({u"DOB:", u"1.12/03/1980"}), nullptr},
        ListCase{"a digit run past four year digits", list_of({u"DOB:", u"12/03/19801"}), nullptr},
        ListCase{"a date without a label", list_of({u"12/03/1980", u"Age 45"}), nullptr},
        ListCase{"empty list", QStringList(), nullptr}));

// ---- controls with rectangles ----

ControlText at(const char16_t* text, long left, long top, long width = 80, long height = 20) {
    // Cases give a corner and a size, while the rectangle holds edges: at(text, 10, 40) with the
    // default size becomes left 10, top 40, right 90, bottom 60. A value placed at left 100 on the
    // same top therefore starts 10 units after its label ends.
    return {QString::fromUtf16(text), platform::WindowRect{left, top, left + width, top + height}};
}

struct FormCase {
    const char* what;
    // The order here stands for the order the system lists the controls in, and it may disagree
    // with their positions on purpose.
    std::vector<ControlText> controls;
    const char* dob; // nullptr: absent
};

// Needed separately from the ListCase operator, for the same reason: it makes GoogleTest print the
// description instead of bytes.
std::ostream& operator<<(std::ostream& os, const FormCase& c) {
    return os << c.what;
}

class FindDobInControls : public ::testing::TestWithParam<FormCase> {};

// A null expectation here means that the layout leaves the owner of a date unclear, or gives it to
// someone else, and the finder must then return nothing rather than the nearest date.
TEST_P(FindDobInControls, TakesTheValueBesideTheLabel) {
    EXPECT_EQ(shown(find_dob_in_controls(GetParam().controls, TODAY)), shown(GetParam().dob));
}

// Positions decide these cases. In the misleading order, the label covers 40 to 60 vertically and
// 07/08/1961 shares that row, while 02/12/2026, listed next, sits at 200. An automation element
// gives its name and value the same rectangle, so a date lying exactly on its label counts too.
// The next of kin box spans 100 to 200 and encloses the label at 120, which rules out that date
// although the box is listed last; the label at 30 lies outside the emergency contact box and
// keeps its date.
INSTANTIATE_TEST_SUITE_P(
    Forms, FindDobInControls,
    ::testing::Values(
        FormCase{"Best Practice: values to the right of their labels",
                 {at(u"Surname:", 10, 10), at(u"CITIZEN", 100, 10), at(u"Date of birth:", 10, 40),
                  at(u"07/08/1961", 100, 40), at(u"Last visit:", 10, 70),
                  at(u"02/12/2026", 100, 70)},
                 "07/08/1961"},
        FormCase{"Communicare: values below their labels",
                 {at(u"Date of Birth", 10, 10), at(u"Sex", 150, 10), at(u"1961-08-07", 10, 32),
                  at(u"Female", 150, 32)},
                 "07/08/1961"},
        FormCase{"the system's order misleads, the rectangles decide",
                 {at(u"DOB:", 10, 40), at(u"02/12/2026", 300, 200), at(u"07/08/1961", 100, 40)},
                 "07/08/1961"},
        FormCase{"UI Automation: an element named by its label with the date as its value",
                 {at(u"Date of birth", 100, 40, 90), at(u"07/08/1961", 100, 40, 90),
                  at(u"Medicare number", 100, 70, 90)},
                 "07/08/1961"},
        FormCase{"UI Automation: a text label beside an element of the same name",
                 {at(u"DOB:", 10, 40), at(u"DOB:", 100, 40), at(u"07/08/1961", 100, 40)},
                 "07/08/1961"},
        FormCase{"the label's own box is empty: the next on the row is another label",
                 {at(u"DOB:", 10, 10), at(u"Last visit:", 200, 10), at(u"02/12/2026", 290, 10)},
                 nullptr},
        FormCase{"values before their labels on one row",
                 {at(u"DOB", 100, 10), at(u"Last visit", 280, 10), at(u"07/08/1961", 10, 10),
                  at(u"02/12/2026", 190, 10)},
                 nullptr},
        FormCase{"a date to the right and a different one below",
                 {at(u"DOB", 10, 10), at(u"07/08/1961", 100, 10), at(u"02/12/2026", 10, 32)},
                 nullptr},
        FormCase{"a next of kin group box listed after the patient's heading",
                 {at(u"Patient details", 0, 0, 400, 20), at(u"DOB:", 10, 120),
                  at(u"12/03/1960", 100, 120), at(u"Next of kin", 0, 100, 400, 100)},
                 nullptr},
        FormCase{"the patient's date outside another person's group box",
                 {at(u"Emergency contact", 0, 100, 400, 100), at(u"Name:", 10, 120),
                  at(u"BROWN, Amelia", 100, 120), at(u"Patient", 0, 0, 400, 20),
                  at(u"DOB:", 10, 30), at(u"07/08/1961", 100, 30)},
                 "07/08/1961"},
        FormCase{"a control with no area is not on the screen",
                 {at(u"DOB:", 10, 10), at(u"02/12/2026", 100, 10, 0, 0), at(u"Sex:", 200, 10)},
                 nullptr}));

// ---- reading the window ----

class ScrapeDob : public ::testing::Test {
protected:
    // The flag is global and outlives the test, so its earlier value is kept for TearDown. It is
    // set to true because the Win32 texts are read only then, and most tests here start from them.
    void SetUp() override {
        saved_ = F12_AVAILABLE;
        F12_AVAILABLE = true;
    }
    // GoogleTest runs this even after a failed ASSERT, so a test that clears the flag in its body
    // cannot leak that into later tests.
    void TearDown() override { F12_AVAILABLE = saved_; }

    // Replaces the whole answer for the window and leaves its rectangles empty, so only the order
    // of the texts can tie a date to a label. Tests that need positions fill the map entry
    // themselves.
    void set_child_texts(std::vector<std::string> texts, std::string error = {}) {
        fakes_.desktop->texts[window_] = {std::move(texts), std::move(error)};
    }
    // Must be called before the scrape. A test that skips it gets an automation answer without
    // texts, which is logged as 0 entries.
    void set_uia(platform::AutomationTexts answer) {
        fakes_.automation->answers[window_] = std::move(answer);
    }

    // GoogleTest builds a new fixture object for each test, so the prepared answers and the
    // records of what was asked start empty every time.
    fakes::FakePlatform fakes_;
    // Any non-zero value would do, as 0 stands for no window. The fakes look up their answers by
    // this handle, so the same one must be passed to the scrape.
    const platform::WindowHandle window_ = 0x200;

private:
    bool saved_ = false;
};

using Lines = std::vector<std::string>;

// A zero handle has to end the scrape before anything happens: neither source is asked and not
// even the line with the count is written.
TEST_F(ScrapeDob, NoWindowGivesNothingAndWritesNothing) {
    // Has to exist before the scrape is called, since it collects the diagnostic lines written
    // from then on.
    fakes::DiagCapture diag;
    EXPECT_FALSE(scrape_dob_from_window(fakes_.platform(), 0, TODAY));
    EXPECT_TRUE(diag.lines.empty());
    EXPECT_TRUE(fakes_.desktop->texts_asked.empty());
    EXPECT_TRUE(fakes_.automation->asked.empty());
}

TEST_F(ScrapeDob, Win32TextsFirstQuotedInTheListingAndUiAutomationNotAsked) {
    set_child_texts({"Sample, Olivia", "D.&O.B.", "12/03/1980"});
    // A different date from the Win32 one, so that the result shows which source it came from.
    set_uia({platform::AutomationTexts::Outcome::Ok, {"DOB", "01/01/2001"}, {}});
    fakes::DiagCapture diag;
    EXPECT_EQ(shown(scrape_dob_from_window(fakes_.platform(), window_, TODAY)),
              shown("12/03/1980"));
    // The order is fixed: the count, each text in quotes, then the source and the date. The
    // accelerator mark stays in the listed label although the label is recognised without it. The
    // extra parentheses are needed because the preprocessor would split the macro's arguments at
    // the commas inside the braces.
    EXPECT_EQ(diag.lines, (Lines{"[DOB scrape] Found 3 child-window text entries",
                                 "   > 'Sample, Olivia'", "   > 'D.&O.B.'", "   > '12/03/1980'",
                                 "[DOB scrape] Got DOB from EnumChildWindows: 12/03/1980"}));
    EXPECT_TRUE(fakes_.automation->asked.empty());
}

// The third part of the answer holds one rectangle per text, matched by index, so texts and
// rectangles must be kept in step. This covers the path from the walk to the finder, which the
// control cases above do not touch.
TEST_F(ScrapeDob, TheRectanglesOfTheWalkDecide) {
    // In the system's order the date after the label is the last visit; on the screen the
    // birth date stands to the label's right.
    fakes_.desktop->texts[window_] = {{"DOB:", "02/12/2026", "07/08/1961"},
                                      {},
                                      {platform::WindowRect{10, 40, 90, 60},
                                       platform::WindowRect{300, 200, 380, 220},
                                       platform::WindowRect{100, 40, 180, 60}}};
    fakes::DiagCapture diag;
    EXPECT_EQ(shown(scrape_dob_from_window(fakes_.platform(), window_, TODAY)),
              shown("07/08/1961"));
}

TEST_F(ScrapeDob, NoChildWindowsFallsToUiAutomationWithItsRectangles) {
    // Name and value of one element come as two texts with equal rectangles. The value has spaces
    // around it and a two-digit year: the listing shows it trimmed as 5/6/90, and the result is
    // 05/06/1990 because 2090 lies after TODAY.
    set_uia({platform::AutomationTexts::Outcome::Ok,
             {"Date of Birth", "  5/6/90 ", "Last visit", "02/12/2026"},
             {},
             {platform::WindowRect{10, 10, 90, 30}, platform::WindowRect{10, 10, 90, 30},
              platform::WindowRect{10, 40, 90, 60}, platform::WindowRect{10, 40, 90, 60}}});
    fakes::DiagCapture diag;
    EXPECT_EQ(shown(scrape_dob_from_window(fakes_.platform(), window_, TODAY)),
              shown("05/06/1990"));
    EXPECT_EQ(diag.lines, (Lines{"[DOB scrape] Found 0 child-window text entries",
                                 "[DOB scrape] UIA returned 4 text entries", "   > 'Date of Birth'",
                                 "   > '5/6/90'", "   > 'Last visit'", "   > '02/12/2026'",
                                 "[DOB scrape] Got DOB from UIA: 05/06/1990"}));
    // Exactly one request, for the window that was passed in.
    EXPECT_EQ(fakes_.automation->asked, std::vector<platform::WindowHandle>{window_});
}

// Here the Win32 walk does return texts, so it is the lack of a date, not an empty list, that
// leads on to UI Automation. The lone date found there has no label and is refused.
TEST_F(ScrapeDob, NeitherSourceHasADate) {
    set_child_texts({"OK", "Cancel"});
    set_uia({platform::AutomationTexts::Outcome::Ok, {"12/03/1980"}, {}});
    fakes::DiagCapture diag;
    EXPECT_FALSE(scrape_dob_from_window(fakes_.platform(), window_, TODAY));
    EXPECT_EQ(diag.lines, (Lines{"[DOB scrape] Found 2 child-window text entries", "   > 'OK'",
                                 "   > 'Cancel'", "[DOB scrape] UIA returned 1 text entries",
                                 "   > '12/03/1980'", "[DOB scrape] No DOB found on screen"}));
}

// Escaping keeps each text on a single diagnostic line, whatever breaks it contains. A text with
// an apostrophe is put in double quotes, so the end of the text stays clear.
TEST_F(ScrapeDob, ListedTextsHaveTheirLineBreaksAndQuotesEscaped) {
    set_child_texts({"Notes:\r\nLine two", "O'Brien"});
    fakes::DiagCapture diag;
    // The result is left unused because only the listing matters here.
    scrape_dob_from_window(fakes_.platform(), window_, TODAY);
    // ASSERT stops the test when lines are missing; EXPECT would go on and index past the end of
    // the vector.
    ASSERT_GE(diag.lines.size(), 3u);
    EXPECT_EQ(diag.lines[1], "   > 'Notes:\\r\\nLine two'");
    EXPECT_EQ(diag.lines[2], "   > \"O'Brien\"");
}

TEST_F(ScrapeDob, ListingShowsTheFirst25TextsCutTo80Characters) {
    // 30 texts; the first holds 100 characters outside the Basic Multilingual Plane, so a cut
    // by UTF-16 units would give 40 of them.
    QString wide;
    for (int i = 0; i < 100; ++i) {
        // One code point, stored as two UTF-16 units, so the finished text has 100 characters in
        // 200 units. A cut after 80 units would keep 40 characters, which the comparison below
        // would catch.
        wide += QString::fromUcs4(U"\U0001D4D0");
    }
    std::vector<std::string> texts{wide.toStdString()};
    // Starts at 1 because the wide text holds index 0; "text n" then sits at index n and is listed
    // on diagnostic line n + 1.
    for (int i = 1; i < 30; ++i) {
        texts.push_back("text " + std::to_string(i));
    }
    set_child_texts(texts);
    fakes::DiagCapture diag;
    scrape_dob_from_window(fakes_.platform(), window_, TODAY);

    // One line for the count, 25 for the texts and one for UI Automation make 27, the least that
    // the indexes below need.
    ASSERT_GE(diag.lines.size(), 27u);
    // The count covers all 30 texts, not just the 25 that are listed.
    EXPECT_EQ(diag.lines[0], "[DOB scrape] Found 30 child-window text entries");
    QString cut;
    for (int i = 0; i < 80; ++i) {
        cut += QString::fromUcs4(U"\U0001D4D0");
    }
    EXPECT_EQ(diag.lines[1], "   > '" + cut.toStdString() + "'");
    EXPECT_EQ(diag.lines[25], "   > 'text 24'");
    // Comes straight after the 25th text, so nothing is written about the five that were left out.
    EXPECT_EQ(diag.lines[26], "[DOB scrape] UIA returned 0 text entries");
}

// An error together with texts means that the walk broke off part way. The error is logged ahead
// of the count, and the texts read up to then are still searched.
TEST_F(ScrapeDob, FailedEnumerationKeepsWhatCameBefore) {
    set_child_texts({"DOB", "12/03/1980"}, "Access is denied.");
    fakes::DiagCapture diag;
    EXPECT_EQ(shown(scrape_dob_from_window(fakes_.platform(), window_, TODAY)),
              shown("12/03/1980"));
    EXPECT_EQ(diag.lines.front(), "[DOB scrape] EnumChildWindows error: Access is denied.");
    EXPECT_EQ(diag.lines[1], "[DOB scrape] Found 2 child-window text entries");
}

// Both sources hold a date, and they differ, so the result proves which one was used. With the
// flag off the desktop is not asked at all, yet the count is still logged, as 0.
TEST_F(ScrapeDob, WithoutWin32WindowFunctionsOnlyUiAutomationIsRead) {
    F12_AVAILABLE = false;
    set_child_texts({"DOB", "12/03/1980"});
    set_uia({platform::AutomationTexts::Outcome::Ok, {"DOB", "01/02/2003"}, {}});
    fakes::DiagCapture diag;
    EXPECT_EQ(shown(scrape_dob_from_window(fakes_.platform(), window_, TODAY)),
              shown("01/02/2003"));
    EXPECT_TRUE(fakes_.desktop->texts_asked.empty());
    EXPECT_EQ(diag.lines.front(), "[DOB scrape] Found 0 child-window text entries");
}

// The outcome is Ok although an error text is present: that pair stands for a partial read, whose
// texts are used while the error is logged. The error is at index 1 because the Win32 count comes
// first.
TEST_F(ScrapeDob, AUiAutomationWalkCutShortSaysSoAndKeepsWhatItRead) {
    set_uia({platform::AutomationTexts::Outcome::Ok,
             {"DOB", "12/03/1980"},
             "time is up after 2000 ms: the elements after the first 2 were not read"});
    fakes::DiagCapture diag;
    EXPECT_EQ(shown(scrape_dob_from_window(fakes_.platform(), window_, TODAY)),
              shown("12/03/1980"));
    EXPECT_EQ(diag.lines[1], "[DOB scrape] UIA error: time is up after 2000 ms: the elements "
                             "after the first 2 were not read");
}

TEST_F(ScrapeDob, UiAutomationFailureIsReportedMissingComponentIsNot) {
    // Texts are supplied on purpose with the Failed outcome. The expected count of 0 and the
    // absent result show that they are dropped, unlike those of a walk that ended Ok with an
    // error.
    set_uia({platform::AutomationTexts::Outcome::Failed,
             {"DOB", "12/03/1980"},
             "CoCreateInstance failed"});
    {
        fakes::DiagCapture diag;
        EXPECT_FALSE(scrape_dob_from_window(fakes_.platform(), window_, TODAY));
        EXPECT_EQ(diag.lines, (Lines{"[DOB scrape] Found 0 child-window text entries",
                                     "[DOB scrape] UIA error: CoCreateInstance failed",
                                     "[DOB scrape] UIA returned 0 text entries",
                                     "[DOB scrape] No DOB found on screen"}));
    }
    // Gives the same lines as the failure above except for the error line: a missing component is
    // treated as an empty answer. Each scrape has its own block and capture, so the lines of the
    // first do not show up in the second.
    set_uia({platform::AutomationTexts::Outcome::ComponentMissing, {}, {}});
    {
        fakes::DiagCapture diag;
        EXPECT_FALSE(scrape_dob_from_window(fakes_.platform(), window_, TODAY));
        EXPECT_EQ(diag.lines, (Lines{"[DOB scrape] Found 0 child-window text entries",
                                     "[DOB scrape] UIA returned 0 text entries",
                                     "[DOB scrape] No DOB found on screen"}));
    }
}

TEST_F(ScrapeDob, ASystemWithoutWindowFieldsSaysSoOnceAndNothingOfWindows) {
    // The false in the fourth place says that this system has no window fields to read. It must
    // replace the usual lines altogether: no count, no UI Automation line and no closing "No DOB
    // found".
    fakes_.desktop->texts[window_] = {{}, {}, {}, false};
    set_uia({platform::AutomationTexts::Outcome::Unsupported, {}, {}});
    fakes::DiagCapture diag;
    EXPECT_FALSE(scrape_dob_from_window(fakes_.platform(), window_, TODAY));
    EXPECT_EQ(diag.lines, Lines{"[DOB scrape] Window fields are not available on this system"});
}

} // namespace
} // namespace tw::capture
