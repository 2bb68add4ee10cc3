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

std::string shown(const std::optional<QString>& value) {
    return value ? "'" + value->toStdString() + "'" : std::string("(absent)");
}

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

struct ListCase {
    const char* what;
    QStringList texts;
    const char* dob; // nullptr: absent
};

std::ostream& operator<<(std::ostream& os, const ListCase& c) {
    return os << c.what;
}

// The day the dates are judged on.
const QDate TODAY(2026, 12, 15);

class FindDobInTextList : public ::testing::TestWithParam<ListCase> {};

TEST_P(FindDobInTextList, PicksTheDateBesideTheLabel) {
    EXPECT_EQ(shown(find_dob_in_text_list(GetParam().texts, TODAY)), shown(GetParam().dob));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FindDobInTextList,
    ::testing::Values(
        // The worked examples.
        ListCase{"value before its accelerated label",
                 list_of({u"Patient", u"Sample, Olivia", u"12/03/1980", u"D.&O.B.", u"Age", u"45"}),
                 "12/03/1980"},
        ListCase{"label and date in one text", list_of({u"DOB: 5-7-82"}), "05/07/1982"},
        ListCase{"equal distance: forward wins", list_of({u"01/01/2024", u"DOB", u"15/06/1975"}),
                 "15/06/1975"},
        ListCase{"label only, date three ahead, blanks as separators",
                 list_of({u"Date of Birth:", u"Sample", u"Olivia", u"12 3 1980"}), "12/03/1980"},
        ListCase{"a neighbour with a date among other words ends the search that way",
                 list_of({u"DOB", u"Visit 01/02/2024", u"x", u"12/03/1980"}), nullptr},
        ListCase{"accelerators cleaned, a two-digit year not in the future",
                 list_of({u"Fa&ct Sheets", u"R&&D", u"DOB:", u"3.4.29"}), "03/04/1929"},
        // Reach.
        ListCase{"five ahead is in reach", list_of({u"DOB", u"a", u"b", u"c", u"d", u"12/03/1980"}),
                 "12/03/1980"},
        ListCase{"six ahead is out of reach",
                 list_of({u"DOB", u"a", u"b", u"c", u"d", u"e", u"12/03/1980"}), nullptr},
        ListCase{"five behind is in reach",
                 list_of({u"12/03/1980", u"a", u"b", u"c", u"d", u"Born"}), "12/03/1980"},
        ListCase{"six behind is out of reach",
                 list_of({u"12/03/1980", u"a", u"b", u"c", u"d", u"e", u"Born"}), nullptr},
        ListCase{"a nearer date behind beats a farther one ahead",
                 list_of({u"12/03/1980", u"DOB", u"x", u"01/01/2024"}), "12/03/1980"},
        ListCase{"empty texts keep their positions",
                 list_of({u"DOB", u"", u"", u"", u"", u"", u"12/03/1980"}), nullptr},
        // Which texts are labels.
        ListCase{"a long label text is no label",
                 list_of({u"Date of birth (dd/mm/yyyy):", u"12/03/1980"}), nullptr},
        ListCase{"a label text under 25 characters is one",
                 list_of({u"Date of birth (dd/mm/yy):", u"12/03/1980"}), "12/03/1980"},
        ListCase{"DOB:: through the second test", list_of({u"DOB::", u"12/03/1980"}), "12/03/1980"},
        ListCase{"spaced letters and birth date", list_of({u"d . o . b", u"7/3/80"}), "07/03/1980"},
        ListCase{"birth date label", list_of({u"Birth Date -", u"1-2-2003"}), "01/02/2003"},
        ListCase{"a label word inside a longer text counts with a date",
                 list_of({u"Patient born 12/03/1980"}), "12/03/1980"},
        ListCase{"a label word inside a longer text is no label entry",
                 list_of({u"Patient was born here", u"12/03/1980"}), nullptr},
        ListCase{"stage 1 wins over a label entry before it",
                 list_of({u"DOB", u"01/01/2024", u"Date of birth 02/02/1990"}), "02/02/1990"},
        // Dates.
        ListCase{"mixed separators", list_of({u"DOB", u"12-3.1980"}), "12/03/1980"},
        ListCase{"a digit run past four year digits is no date", list_of({u"DOB", u"12/03/19801"}),
                 nullptr},
        ListCase{"thirty is in the 1900s", list_of({u"DOB 1/2/30"}), "01/02/1930"},
        ListCase{"twenty-nine is in the future in the 2000s", list_of({u"DOB 1/2/29"}),
                 "01/02/1929"},
        ListCase{"this year's past date", list_of({u"DOB 1/2/26"}), "01/02/2026"},
        ListCase{"a date without a label is not taken", list_of({u"12/03/1980", u"Age 45"}),
                 nullptr},
        // The first label entry with a date in reach decides.
        ListCase{"first label decides",
                 list_of({u"DOB", u"a", u"b", u"c", u"01/01/2000", u"Born", u"02/02/2002"}),
                 "01/01/2000"},
        ListCase{"a label without a date in reach passes to the next",
                 list_of({u"DOB", u"a", u"b", u"c", u"d", u"e", u"f", u"Born", u"02/02/2002"}),
                 "02/02/2002"},
        ListCase{"empty list", QStringList(), nullptr}));

// Only the patient's date of birth is taken.
INSTANTIATE_TEST_SUITE_P(
    BirthDates, FindDobInTextList,
    ::testing::Values(
        ListCase{"another date beside the label", list_of({u"DOB", u"Last seen 02/03/2024"}),
                 nullptr},
        ListCase{"a text of another date ends the search that way",
                 list_of({u"DOB", u"Next appt", u"3/4/25"}), nullptr},
        ListCase{"another date behind, the birth date ahead",
                 list_of({u"Next appt 3/4/25", u"DOB", u"12/03/1980"}), "12/03/1980"},
        ListCase{"another person's label", list_of({u"Mother's DOB", u"12/03/1960"}), nullptr},
        ListCase{"another person's label and date in one text",
                 list_of({u"Mother\u2019s DOB: 12/03/1960"}), nullptr},
        ListCase{"next of kin", list_of({u"NOK D.O.B.", u"1/2/1950"}), nullptr},
        ListCase{"a label naming another person is no label",
                 list_of({u"DOB (partner)", u"12/03/1960"}), nullptr},
        ListCase{"the patient's label after a partner's",
                 list_of({u"Partner DOB", u"12/03/1960", u"DOB", u"01/02/1990"}), "01/02/1990"},
        ListCase{"in the future", list_of({u"DOB", u"16/12/2026"}), nullptr},
        ListCase{"not a calendar date", list_of({u"DOB: 30/02/1975"}), nullptr},
        ListCase{"month and day swapped", list_of({u"DOB: 1/13/1980"}), nullptr},
        ListCase{"more than 130 years ago", list_of({u"DOB", u"01/01/1890"}), nullptr},
        ListCase{"a label word inside another word", list_of({u"Adobe Reader 12/03/2020"}),
                 nullptr},
        ListCase{"a date inside a longer run", list_of({u"DOB", u"1.12/03/1980"}), nullptr},
        ListCase{"a date in a label's text after another date",
                 list_of({u"DOB: last seen 02/03/2024"}), nullptr}));

struct DateCase {
    const char16_t* raw;
    const char* normalised; // nullptr: absent
};

std::ostream& operator<<(std::ostream& os, const DateCase& c) {
    return os << QString::fromUtf16(c.raw).toStdString();
}

class NormaliseDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(NormaliseDate, WritesDdMmYyyy) {
    EXPECT_EQ(shown(_normalise_date(QString::fromUtf16(GetParam().raw), TODAY)),
              shown(GetParam().normalised));
}

INSTANTIATE_TEST_SUITE_P(
    Dates, NormaliseDate,
    ::testing::Values(DateCase{u"12/03/1980", "12/03/1980"}, DateCase{u"5-7-82", "05/07/1982"},
                      DateCase{u"3.4.29", "03/04/1929"}, DateCase{u"1/2/30", "01/02/1930"},
                      DateCase{u"1/2/00", "01/02/2000"}, DateCase{u"12 3 1980", "12/03/1980"},
                      // Only dates of birth: none of these is one.
                      DateCase{u"31/02/1980", nullptr}, DateCase{u"1/13/80", nullptr},
                      DateCase{u"1/2/345", nullptr}, DateCase{u" 12/03 ", nullptr},
                      DateCase{u"1/2/3/4", nullptr}, DateCase{u"", nullptr},
                      DateCase{u"   ", nullptr}, DateCase{u"\u0661/\u0662/\u0663\u0660", nullptr}));

class ScrapeDob : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = F12_AVAILABLE;
        F12_AVAILABLE = true;
    }
    void TearDown() override { F12_AVAILABLE = saved_; }

    void set_child_texts(std::vector<std::string> texts, std::string error = {}) {
        fakes_.desktop->texts[window_] = {std::move(texts), std::move(error)};
    }
    void set_uia(platform::AutomationTexts answer) {
        fakes_.automation->answers[window_] = std::move(answer);
    }

    fakes::FakePlatform fakes_;
    const platform::WindowHandle window_ = 0x200;

private:
    bool saved_ = false;
};

using Lines = std::vector<std::string>;

TEST_F(ScrapeDob, NoWindowGivesNothingAndWritesNothing) {
    fakes::DiagCapture diag;
    EXPECT_FALSE(scrape_dob_from_window(fakes_.platform(), 0, TODAY));
    EXPECT_TRUE(diag.lines.empty());
    EXPECT_TRUE(fakes_.desktop->texts_asked.empty());
    EXPECT_TRUE(fakes_.automation->asked.empty());
}

TEST_F(ScrapeDob, Win32TextsFirstAndUiAutomationNotAsked) {
    set_child_texts({"Sample, Olivia", "D.&O.B.", "12/03/1980"});
    set_uia({platform::AutomationTexts::Outcome::Ok, {"DOB", "01/01/2001"}, {}});
    fakes::DiagCapture diag;
    EXPECT_EQ(shown(scrape_dob_from_window(fakes_.platform(), window_, TODAY)),
              shown("12/03/1980"));
    EXPECT_EQ(diag.lines, (Lines{"[DOB scrape] Found 3 child-window text entries",
                                 "   > Sample, Olivia", "   > D.&O.B.", "   > 12/03/1980",
                                 "[DOB scrape] Got DOB from EnumChildWindows: 12/03/1980"}));
    EXPECT_TRUE(fakes_.automation->asked.empty());
}

TEST_F(ScrapeDob, NoChildWindowsFallsToUiAutomation) {
    set_uia({platform::AutomationTexts::Outcome::Ok, {"Date of Birth", "  5/6/90 "}, {}});
    fakes::DiagCapture diag;
    EXPECT_EQ(shown(scrape_dob_from_window(fakes_.platform(), window_, TODAY)),
              shown("05/06/1990"));
    EXPECT_EQ(diag.lines, (Lines{"[DOB scrape] Found 0 child-window text entries",
                                 "[DOB scrape] UIA returned 2 text entries", "   > Date of Birth",
                                 "   > 5/6/90", "[DOB scrape] Got DOB from UIA: 05/06/1990"}));
    EXPECT_EQ(fakes_.automation->asked, std::vector<platform::WindowHandle>{window_});
}

TEST_F(ScrapeDob, NeitherSourceHasADate) {
    set_child_texts({"OK", "Cancel"});
    set_uia({platform::AutomationTexts::Outcome::Ok, {"12/03/1980"}, {}});
    fakes::DiagCapture diag;
    EXPECT_FALSE(scrape_dob_from_window(fakes_.platform(), window_, TODAY));
    EXPECT_EQ(diag.lines, (Lines{"[DOB scrape] Found 2 child-window text entries", "   > OK",
                                 "   > Cancel", "[DOB scrape] UIA returned 1 text entries",
                                 "   > 12/03/1980", "[DOB scrape] No DOB found on screen"}));
}

TEST_F(ScrapeDob, ListingShowsTheFirst25TextsCutTo80Characters) {
    // 30 texts; the first holds 100 characters outside the Basic Multilingual Plane, so a cut
    // by UTF-16 units would give 40 of them.
    QString wide;
    for (int i = 0; i < 100; ++i) {
        wide += QString::fromUcs4(U"\U0001D4D0");
    }
    std::vector<std::string> texts{wide.toStdString()};
    for (int i = 1; i < 30; ++i) {
        texts.push_back("text " + std::to_string(i));
    }
    set_child_texts(texts);
    fakes::DiagCapture diag;
    scrape_dob_from_window(fakes_.platform(), window_, TODAY);

    ASSERT_GE(diag.lines.size(), 27u);
    EXPECT_EQ(diag.lines[0], "[DOB scrape] Found 30 child-window text entries");
    QString cut;
    for (int i = 0; i < 80; ++i) {
        cut += QString::fromUcs4(U"\U0001D4D0");
    }
    EXPECT_EQ(diag.lines[1], "   > " + cut.toStdString());
    EXPECT_EQ(diag.lines[25], "   > text 24");
    EXPECT_EQ(diag.lines[26], "[DOB scrape] UIA returned 0 text entries");
}

TEST_F(ScrapeDob, FailedEnumerationKeepsWhatCameBefore) {
    set_child_texts({"DOB", "12/03/1980"}, "Access is denied.");
    fakes::DiagCapture diag;
    EXPECT_EQ(shown(scrape_dob_from_window(fakes_.platform(), window_, TODAY)),
              shown("12/03/1980"));
    EXPECT_EQ(diag.lines.front(), "[DOB scrape] EnumChildWindows error: Access is denied.");
    EXPECT_EQ(diag.lines[1], "[DOB scrape] Found 2 child-window text entries");
}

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
    set_uia({platform::AutomationTexts::Outcome::ComponentMissing, {}, {}});
    {
        fakes::DiagCapture diag;
        EXPECT_FALSE(scrape_dob_from_window(fakes_.platform(), window_, TODAY));
        EXPECT_EQ(diag.lines, (Lines{"[DOB scrape] Found 0 child-window text entries",
                                     "[DOB scrape] UIA returned 0 text entries",
                                     "[DOB scrape] No DOB found on screen"}));
    }
}

} // namespace
} // namespace tw::capture
