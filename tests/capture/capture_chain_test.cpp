/*
 * Runs the capture chain against a fake desktop, registry, screen and OCR, and checks which
 * patient name and birth date it takes, from which source, and what it tells the user. A table of
 * situations carries the main part: each row's setup shapes a Desk built for the row's title, then
 * one parameterised test compares the whole result and the chain's own log lines with the row.
 * Separate tests cover a null handle, a record or window that changes after the key press, and
 * two-digit years. Two small tables at the end test the Best Practice title check and the name
 * comparison directly, with no desktop.
 */
#include "capture/capture_chain.h"

#include "capture/bp_registry.h"
#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tw::capture {
namespace {

using fakes::FakePlatform;
using fakes::FakeWindow;
using platform::WindowHandle;

// Desk writes and fails its registry value under the first path of the list. The read-failure row
// spells that path out in its expected log line, so the two must change together.
const std::string BP_KEY = _BP_REGISTRY_PATHS[0];

// The lines the chain writes itself (the sources write their own details around them).
bool chain_line(const std::string& line) {
    // Lines that start otherwise are dropped before the comparison, so a new kind of chain message
    // stays untested until its prefix is added here. A prefix may end inside a word: "[Zedmed]
    // Patient window" also admits "[Zedmed] Patient windows name different patients".
    for (const char* prefix : {"[BPreg]", "[Zedmed] Using", "[Zedmed] Patient window",
                               "[Zedmed] patient-window search failed", "[OCR] Using",
                               "[OCR] capture failed", "[F12] DOB scrape", "[F12] Conflict"}) {
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test: a prefix further along the line does not count.
        if (line.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// A desktop with the clinical program in front: its window and, when a test adds one, a
// patient form of the same process.
struct Desk {
    FakePlatform fp;
    WindowHandle front = 0;
    // Stays 0 unless a setup stores the handle of the window it adds; rows with form_in_popup set
    // must do so, since the result's handle is compared with it.
    WindowHandle form = 0;

    explicit Desk(const std::string& front_title) {
        // Added first, so it is windows[0], which is how rows change its title or image name
        // later. The patient windows that rows add repeat these arguments apart from the title,
        // and so belong to the same program.
        front = fp.desktop->add(FakeWindow{front_title, true, 42, 0, std::nullopt, false});
        // A blank picture is enough: the text that OCR reports is set by screen_reads, not drawn
        // here.
        fp.screen->image = QImage(200, 100, QImage::Format_RGB32);
        fp.screen->image.fill(Qt::white);
    }
    // Passing "" stores a value that is present but empty, which the chain must treat differently
    // from no value at all: with none the title stands, with an empty one Best Practice's title is
    // dropped.
    void registry(const std::string& value) { fp.registry->set_text(BP_KEY, BP_VALUE_NAME, value); }
    // Gives both OCR engines the same text, one as a list and one as a single string with a line
    // break after each line, so that a row's result does not depend on which engine answers.
    void screen_reads(const std::vector<std::string>& lines) {
        fp.windows_ocr->lines = lines;
        std::string text;
        for (const auto& l : lines) {
            text += l + "\n";
        }
        fp.tesseract->text = text;
    }
    // The texts stand in reading order, a label before its value, as in {"DOB", "01/01/1971"}. A
    // second call for the same window replaces the first.
    void controls(WindowHandle window, const std::vector<std::string>& texts) {
        fp.desktop->texts[window] = platform::TextWalk{texts, {}};
    }
};

// Rows fill the members by position, so a new member belongs at the end with a default; put
// elsewhere, it would shift the values of the existing rows.
struct ChainCase {
    const char* label;
    const char* title;
    std::function<void(Desk&)> setup;
    bool null_handle;
    const char* name;   // nullptr: absent
    const char* dob;    // nullptr: absent
    bool form_in_popup; // the popup shows the patient form window instead of the front one
    // The chain's own log lines, complete and in order. A line starting with "[F12] Conflict" also
    // makes the test expect a conflict in the result.
    std::vector<std::string> lines;
    Source name_from = Source::None;
    Source dob_from = Source::None;
    const char* offered = nullptr; // Best Practice's record offered, not filled in
    // Compared as a whole list, so a row that leaves this out asserts that the user is told
    // nothing.
    std::vector<const char*> notices = {};
};

// Plain titles whose name and date any reading of titles agrees on.
const char* const BP_TITLE = "Best Practice - SAMPLE, Olivia Grace  DOB: 12/03/1980";
const char* const BP_JOAN = "Best Practice - CITIZEN, Joan  DOB: 07/08/1961";
// Expected in the rows that end with a name but no date. Rows that end with no name expect no such
// line, because there is nobody to find a date for.
const std::string SKIPPED =
    "[F12] DOB scrape skipped: the window in front may show another patient";
const char* const CHANGED = "The window changed after the key press: check the patient.";
const char* const NOT_IN_FRONT =
    "Best Practice is not in front, so its open record was not filled in.";
const char* const NO_RECORD =
    "Best Practice has no record open: the name in its title was not used.";

// Ordinary captures of each program first, then the shapes that must give nothing.
std::vector<ChainCase> cases() {
    // A row's position becomes its test's name (case0, case1, ...), so a row inserted in the
    // middle renames those after it. Many setups plant a wrong answer in a source that must not be
    // used, so that reading it by mistake shows up in the result.
    return {
        // --- ordinary captures: name and date ---
        {"Best Practice in front, its record the title's patient in other case",
         "Best Practice - DESOUZA, Alex  DOB: 01/02/1990",
         [](Desk& d) { d.registry("Dr. Alex deSouza"); },
         false,
         "Alex DeSouza",
         "01/02/1990",
         false,
         {"[BPreg] Using registry patient: 'Alex DeSouza'"},
         Source::BestPractice,
         Source::WindowTitle},
        {"Best Practice's record and the title differ only by a title word and a middle name",
         "Best Practice - CITIZEN, Joan Mary  DOB: 07/08/1961",
         [](Desk& d) { d.registry("Mrs Joan CITIZEN"); },
         false,
         "Joan Citizen",
         "07/08/1961",
         false,
         {"[BPreg] Using registry patient: 'Joan Citizen'"},
         Source::BestPractice,
         Source::WindowTitle},
        {"no registry value: the title stands in Best Practice",
         BP_TITLE,
         [](Desk&) {},
         false,
         "Olivia Grace Sample",
         "12/03/1980",
         false,
         {},
         Source::WindowTitle,
         Source::WindowTitle},
        {"Genie: a title date is kept exactly as written",
         "Genie - CITIZEN, Joanne  5-6-71",
         [](Desk& d) {
             // A different date, planted to show that the title's own date wins; the fields must
             // not even be read.
             d.controls(d.front, {"DOB", "01/01/2000"});
         },
         false,
         "Joanne Citizen",
         "5-6-71",
         false,
         {},
         Source::WindowTitle,
         Source::WindowTitle},
        {"a title that names the patient without a date: the date from its own window's fields",
         "Genie - CITIZEN, Joanne",
         [](Desk& d) {
             // This date may be used because the name came from the title of the same window,
             // which ties the fields to that patient.
             d.controls(d.front, {"DOB", "01/01/1971"});
         },
         false,
         "Joanne Citizen",
         "01/01/1971",
         false,
         {},
         Source::WindowTitle,
         Source::WindowFields},
        {"Zedmed: the patient form of the same program gives the name, its controls the date",
         "Zedmed Clinical 12/03/1980",
         [](Desk& d) {
             d.form = d.fp.desktop->add(
                 FakeWindow{"SAMPLE, Olivia Grace - Patient Details", true, 42, 0, {}, false});
             // Three dates compete, and each differs so that the result shows its origin:
             // 12/03/1980 in the front title, 01/01/2000 in the front window's fields and
             // 12/03/1981 in the form's. The name comes from the form, so only the form's date may
             // go with it.
             d.controls(d.front, {"DOB", "01/01/2000"});
             d.controls(d.form, {"D.O.B.", "12/03/1981"});
         },
         false,
         "Olivia Grace Sample",
         "12/03/1981",
         true,
         {"[Zedmed] Patient window found: 'SAMPLE, Olivia Grace - Patient Details'",
          "[Zedmed] Using patient form: name='Olivia Grace Sample'"},
         Source::PatientWindow,
         Source::WindowFields},
        {"OCR: the name and the date from one block",
         "Zedmed Clinical",
         [](Desk& d) {
             // The chain gets as far as the screen because the title names nobody and no patient
             // window was added.
             d.screen_reads({"CITIZEN, Joanne", "DOB: 02/03/1975"});
         },
         false,
         "Joanne Citizen",
         "02/03/1975",
         false,
         {"[OCR] Using OCR capture: name='Joanne Citizen' dob='02/03/1975'"},
         Source::Ocr,
         Source::Ocr},
        {"registry read failure is reported and the title stands",
         BP_TITLE,
         [](Desk& d) { d.fp.registry->set_other(BP_KEY, BP_VALUE_NAME, false); },
         false,
         "Olivia Grace Sample",
         "12/03/1980",
         false,
         {"[BPreg] registry read failed: CurrentPatient under Software\\Best Practice "
          "Software\\Best Practice\\General is REG_DWORD, not text"},
         Source::WindowTitle,
         Source::WindowTitle},
        // --- Best Practice's record against the window in front ---
        {"Best Practice in front names another patient than its record: no date, a conflict",
         BP_TITLE,
         [](Desk& d) {
             // The record gives the name, but the title and the fields belong to a window that
             // names Olivia. Their date, 12/03/1980, must not be joined to Joanne, so the result
             // has no date.
             d.registry("Ms JOANNE CITIZEN");
             d.controls(d.front, {"D.O.B.", "12/03/1980"});
         },
         false,
         "Joanne Citizen",
         nullptr,
         false,
         {"[BPreg] Overriding title name 'Olivia Grace Sample' with registry name 'Joanne "
          "Citizen'",
          "[BPreg] Using registry patient: 'Joanne Citizen'", SKIPPED,
          "[F12] Conflict: 'Joanne Citizen' from Best Practice's open record, 'Olivia Grace "
          "Sample' from the window title"},
         Source::BestPractice},
        {"another program shows another patient: its name and date stand, the record is offered",
         "Genie - TESTER, Noah  7-3-80",
         [](Desk& d) { d.registry("Ms Kate EXAMPLE"); },
         false,
         "Noah Tester",
         "7-3-80",
         false,
         {"[BPreg] Best Practice not in front: offering registry patient 'Kate Example', not "
          "filling it in",
          "[F12] Conflict: 'Noah Tester' from the window title, 'Kate Example' from Best "
          "Practice's open record"},
         Source::WindowTitle,
         Source::WindowTitle,
         "Kate Example",
         {NOT_IN_FRONT}},
        {"another program shows the record's patient: nothing to offer",
         "Genie - CITIZEN, Joan  07/08/1961",
         [](Desk& d) { d.registry("Mrs Joan CITIZEN"); },
         false,
         "Joan Citizen",
         "07/08/1961",
         false,
         {"[BPreg] Registry patient 'Joan Citizen' is the window's patient"},
         Source::WindowTitle,
         Source::WindowTitle},
        {"a window naming nobody while Best Practice has a record: offered, no fields read",
         "2025 (3)",
         [](Desk& d) {
             // The apostrophe in the name is why the expected log line puts it in double quotes,
             // where other names have single ones.
             d.registry("MR JOHN O'BRIEN");
             d.controls(d.front, {"D.O.B.", "12/03/1980"});
         },
         false,
         nullptr,
         nullptr,
         false,
         {"[BPreg] Best Practice not in front: offering registry patient \"John O'Brien\", not "
          "filling it in"},
         Source::None,
         Source::None,
         "John O'Brien",
         {NOT_IN_FRONT}},
        {"Word with Best Practice in its title is not Best Practice",
         BP_JOAN,
         [](Desk& d) {
             // The title alone would pass as Best Practice; the program behind the window decides
             // against it. The record is therefore only offered, and the title keeps both name and
             // date.
             d.fp.desktop->windows[0].second.image_name = "WINWORD.EXE";
             d.registry("Ms Kate EXAMPLE");
         },
         false,
         "Joan Citizen",
         "07/08/1961",
         false,
         {"[BPreg] Best Practice not in front: offering registry patient 'Kate Example', not "
          "filling it in",
          "[F12] Conflict: 'Joan Citizen' from the window title, 'Kate Example' from Best "
          "Practice's open record"},
         Source::WindowTitle,
         Source::WindowTitle,
         "Kate Example",
         {NOT_IN_FRONT}},
        {"Best Practice's inbox names nobody: the record's name, and no date from its fields",
         "Best Practice - Inbox",
         [](Desk& d) {
             d.registry("Ms Kate EXAMPLE");
             // Nothing on this window says that it shows Kate Example, so a date in its fields
             // could be another patient's and must be left alone.
             d.controls(d.front, {"D.O.B.", "12/03/1980"});
         },
         false,
         "Kate Example",
         nullptr,
         false,
         {"[BPreg] Using registry patient: 'Kate Example'", SKIPPED},
         Source::BestPractice},
        {"Best Practice in front with an empty value drops the title, OCR still runs",
         BP_TITLE,
         [](Desk& d) {
             // An empty value means that no record is open, so the title's name may be left over
             // from an earlier patient. Its date, 12/03/1980, goes with it, and the later sources
             // are tried.
             d.registry("");
             d.screen_reads({"Zedmed Clinical", "CITIZEN, Joanne", "DOB: 02/03/1975"});
         },
         false,
         "Joanne Citizen",
         "02/03/1975",
         false,
         {"[BPreg] BP focused, CurrentPatient cleared; discarding possibly-stale title name "
          "'Olivia Grace Sample'",
          "[OCR] Using OCR capture: name='Joanne Citizen' dob='02/03/1975'"},
         Source::Ocr,
         Source::Ocr,
         nullptr,
         {NO_RECORD}},
        {"BP Premier's title form counts as Best Practice in front",
         "BP Premier - Clinical - EXAMPLE, Ruby  DOB: 01/02/2003",
         [](Desk& d) { d.registry(""); },
         false,
         nullptr,
         nullptr,
         false,
         {"[BPreg] BP focused, CurrentPatient cleared; discarding possibly-stale title name "
          "'Ruby Example'"},
         Source::None,
         Source::None,
         nullptr,
         {NO_RECORD}},
        {"a dropped title leaves its window out; a second patient window is still found",
         BP_TITLE,
         [](Desk& d) {
             d.registry("");
             // The front title still names Olivia. Were it counted among the patient windows, the
             // two names would disagree and neither would be taken; finding Joanne proves that it
             // was left out.
             d.form = d.fp.desktop->add(FakeWindow{"CITIZEN, Joanne", true, 42, 0, {}, false});
             d.controls(d.form, {"DOB", "02/03/1975"});
         },
         false,
         "Joanne Citizen",
         "02/03/1975",
         true,
         {"[BPreg] BP focused, CurrentPatient cleared; discarding possibly-stale title name "
          "'Olivia Grace Sample'",
          "[Zedmed] Patient window found: 'CITIZEN, Joanne'",
          "[Zedmed] Using patient form: name='Joanne Citizen'"},
         Source::PatientWindow,
         Source::WindowFields,
         nullptr,
         {NO_RECORD}},
        // --- the window's other texts ---
        {"the window changed after the press: the press's title stands, nothing more is read",
         "Genie - CITIZEN, Joanne",
         [](Desk& d) {
             // The test hands the chain the row's title as the one seen at the key press, so
             // altering the fake window here makes it look changed since. The fields, a second
             // window and the screen then all hold answers that must not appear.
             d.fp.desktop->windows[0].second.title = "Genie - TESTER, Noah";
             d.controls(d.front, {"DOB", "01/01/1971"});
             d.fp.desktop->add(FakeWindow{"TESTER, Noah  DOB: 07/03/1980", true, 42, 0, {}, false});
             d.screen_reads({"TESTER, Noah", "DOB: 07/03/1980"});
         },
         false,
         "Joanne Citizen",
         nullptr,
         false,
         {SKIPPED},
         Source::WindowTitle,
         Source::None,
         nullptr,
         {CHANGED}},
        {"the window changed and named nobody at the press: no form, no OCR, nothing",
         "Zedmed Clinical",
         [](Desk& d) {
             d.fp.desktop->windows[0].second.title = "Zedmed Clinical - Appointments";
             // Both this window and the screen name a patient, so the empty result shows that
             // neither was consulted after the change.
             d.fp.desktop->add(FakeWindow{"SAMPLE, Olivia", true, 42, 0, {}, false});
             d.screen_reads({"SAMPLE, Olivia", "DOB: 07/03/1980"});
         },
         false,
         nullptr,
         nullptr,
         false,
         {},
         Source::None,
         Source::None,
         nullptr,
         {CHANGED}},
        {"an OCR name without a date takes no date from the window's fields",
         "Zedmed Clinical",
         [](Desk& d) {
             // "Results, Summary" has the comma form of a name but is a heading; the patient must
             // come from the line below it.
             d.screen_reads({"Results, Summary", "CITIZEN, Joanne"});
             // A name read off the screen is not tied to the front window, so the date in that
             // window's fields may not be added to it.
             d.controls(d.front, {"Date of birth", "2/3/1975"});
         },
         false,
         "Joanne Citizen",
         nullptr,
         false,
         {"[OCR] Using OCR capture: name='Joanne Citizen' dob=(none)", SKIPPED},
         Source::Ocr},
        {"patient windows naming different patients give no name, and say so",
         "Zedmed Clinical",
         [](Desk& d) {
             // Two names and no way to choose between them. The log quotes the window titles,
             // while the user's notice shows the names as they would have been filled in.
             d.fp.desktop->add(FakeWindow{"SAMPLE, Olivia", true, 42, 0, {}, false});
             d.fp.desktop->add(FakeWindow{"TESTER, Noah", true, 42, 0, {}, false});
         },
         false,
         nullptr,
         nullptr,
         false,
         {"[Zedmed] Patient windows name different patients: 'SAMPLE, Olivia' and 'TESTER, "
          "Noah'; none taken"},
         Source::None,
         Source::None,
         nullptr,
         {"Windows of the program in front show different patients (Olivia Sample, Noah "
          "Tester): neither was used."}},
        {"failing window sources are reported and the chain goes on",
         "2025 (3)",
         [](Desk& d) {
             // The text set here comes back in the log line for the failed search. The failure
             // must not end the capture: OCR still supplies the name, though no date is scraped
             // for it.
             d.fp.desktop->failure = "access denied";
             d.screen_reads({"CITIZEN, Joanne"});
         },
         false,
         "Joanne Citizen",
         nullptr,
         false,
         {"[Zedmed] patient-window search failed: access denied",
          "[OCR] Using OCR capture: name='Joanne Citizen' dob=(none)", SKIPPED},
         Source::Ocr},
        {"nothing anywhere", "", [](Desk&) {}, false, nullptr, nullptr, false, {}},
    };
}

// The window sources answer only where the desktop facilities exist; the fakes stand in for them.
class WithDesktop {
protected:
    // The flag is global and outlives a test, so the old value is saved before it is set and put
    // back by the destructor, which also runs when an ASSERT leaves the test early.
    WithDesktop() : saved_(F12_AVAILABLE) { F12_AVAILABLE = true; }
    ~WithDesktop() { F12_AVAILABLE = saved_; }

private:
    bool saved_;
};

// GoogleTest builds a new fixture object for each test, so the desktop flag is set and restored
// around every row.
class CaptureChain : public ::testing::TestWithParam<ChainCase>, WithDesktop {};
class CaptureChainHandle : public ::testing::Test, WithDesktop {};

// The title is passed to the chain separately from the fake window that carries it: the argument
// is what the key press saw, the fake is what the desktop shows now. They differ only where a
// setup changes the window.
TEST_P(CaptureChain, DecidesNameDateAndWindow) {
    const ChainCase& c = GetParam();
    Desk desk(c.title);
    c.setup(desk);
    const WindowHandle handle = c.null_handle ? 0 : desk.front;

    // Must exist before the chain runs, or the log lines would not be collected.
    fakes::DiagCapture diag;
    const CaptureResult r =
        run_capture_chain(desk.fp.platform(), QString::fromUtf8(c.title), handle);

    // Presence is checked first and the value only when both sides have one, so a missing name is
    // reported as a failure instead of an empty optional being read.
    EXPECT_EQ(r.name.has_value(), c.name != nullptr);
    if (c.name && r.name) {
        EXPECT_EQ(r.name->toStdString(), c.name);
    }
    EXPECT_EQ(r.dob.has_value(), c.dob != nullptr);
    if (c.dob && r.dob) {
        EXPECT_EQ(r.dob->toStdString(), c.dob);
    }
    EXPECT_EQ(source_text(r.name_from).toStdString(), source_text(c.name_from).toStdString());
    EXPECT_EQ(source_text(r.dob_from).toStdString(), source_text(c.dob_from).toStdString());
    const bool conflict = std::any_of(c.lines.begin(), c.lines.end(), [](const std::string& l) {
        return l.rfind("[F12] Conflict", 0) == 0;
    });
    ASSERT_EQ(r.conflict.has_value(), conflict);
    if (r.conflict) {
        // Whatever the conflict reports as kept must be the very name that is filled in.
        EXPECT_EQ(r.conflict->kept, r.name.value_or(QString()));
    }
    EXPECT_EQ(r.offered_name.has_value(), c.offered != nullptr);
    if (c.offered && r.offered_name) {
        EXPECT_EQ(r.offered_name->toStdString(), c.offered);
    }
    QStringList notices;
    for (const char* n : c.notices) {
        notices.append(QString::fromUtf8(n));
    }
    EXPECT_EQ(r.notices, notices);
    // Holds for every row, so a title date here may have a two-digit year only if one century
    // fits, as in 7-3-80 or 5-6-71. Years that fit two belong in the TwoDigitYear table.
    EXPECT_FALSE(r.dob_year_in_doubt);
    if (c.form_in_popup) {
        // The popup must move to the form, with the form's current title rather than the front
        // window's, and the form's fields must be the only ones read, once.
        EXPECT_EQ(r.handle, desk.form);
        EXPECT_EQ(r.title.toStdString(), desk.fp.desktop->window_title(desk.form));
        EXPECT_EQ(desk.fp.desktop->texts_asked, std::vector<WindowHandle>{desk.form});
    } else if (c.dob_from != Source::WindowFields) {
        // A date from any other source, or none, means that no fields may have been read. This is
        // what catches a chain that reads the planted controls and then ignores them.
        EXPECT_TRUE(desk.fp.desktop->texts_asked.empty()) << "no window's fields were read";
        EXPECT_EQ(r.handle, handle);
        EXPECT_EQ(r.title.toStdString(), c.title);
    } else {
        EXPECT_EQ(r.handle, handle);
        EXPECT_EQ(r.title.toStdString(), c.title);
    }
    // Only the chain's own lines are kept, in their order. The lists must then be equal, so an
    // extra, missing or moved line fails the row.
    std::vector<std::string> own;
    for (const auto& l : diag.lines) {
        if (chain_line(l)) {
            own.push_back(l);
        }
    }
    EXPECT_EQ(own, c.lines);
}

// Test names may hold only letters, digits and underscores, so the label with its spaces cannot
// serve and the index is used.
INSTANTIATE_TEST_SUITE_P(Sources, CaptureChain, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(CaptureChainHandle, NullHandleReadsTheWholeScreenAndNoWindow) {
    Desk desk("");
    desk.screen_reads({"SAMPLE, Olivia Grace", "DOB: 12/03/1980"});
    // The front window exists and has a date, but with handle 0 the chain was given no window, so
    // these fields must stay unread.
    desk.controls(desk.front, {"DOB", "01/01/2000"});

    const CaptureResult r = run_capture_chain(desk.fp.platform(), QString(), 0);

    ASSERT_TRUE(r.name.has_value());
    EXPECT_EQ(r.name->toStdString(), "Olivia Grace Sample");
    EXPECT_EQ(r.handle, 0u);
    // Exactly one picture is taken; an empty box stands for no cropping to a window.
    ASSERT_EQ(desk.fp.screen->boxes.size(), 1u);
    EXPECT_FALSE(desk.fp.screen->boxes[0].has_value()); // the whole screen
    EXPECT_TRUE(desk.fp.desktop->texts_asked.empty());  // no date scrape without a window
}

TEST_F(CaptureChainHandle, ARecordChangedWhileThePressWaitedIsNotUsedAndTheUserIsTold) {
    Desk desk("Genie - TESTER, Noah  7-3-80");
    desk.registry("Ms Kate EXAMPLE");
    // Made by hand to differ from the registry, which now holds Kate Example. With two records in
    // question neither is offered, and Noah's name and date from the title stand.
    const BpCurrentPatient at_press{true, QStringLiteral("Ruby Sample")};

    fakes::DiagCapture diag;
    const CaptureResult r = run_capture_chain(
        desk.fp.platform(), QStringLiteral("Genie - TESTER, Noah  7-3-80"), desk.front, at_press);

    EXPECT_EQ(r.name, QStringLiteral("Noah Tester"));
    EXPECT_EQ(r.dob, QStringLiteral("7-3-80"));
    EXPECT_FALSE(r.conflict);
    EXPECT_FALSE(r.offered_name) << "neither record is offered";
    EXPECT_EQ(r.notices, QStringList{"Best Practice's open record changed after the key press: "
                                     "check the patient."});
    EXPECT_NE(std::find(diag.lines.begin(), diag.lines.end(),
                        "[BPreg] Open record changed after the key press ('Ruby Sample', now "
                        "'Kate Example'); not used"),
              diag.lines.end());
}

TEST_F(CaptureChainHandle, TheRecordAtThePressIsUsedWhenItStands) {
    Desk desk(BP_JOAN);
    desk.registry("Mrs Joan CITIZEN");
    // Read from the same fake that the chain checks later, so the two agree. The record also
    // matches the title's patient, which lets the title's date stay.
    const std::optional<BpCurrentPatient> at_press = read_registry_at_press(*desk.fp.registry);

    const CaptureResult r =
        run_capture_chain(desk.fp.platform(), QString::fromUtf8(BP_JOAN), desk.front, at_press);

    EXPECT_EQ(r.name, QStringLiteral("Joan Citizen"));
    EXPECT_EQ(r.dob, QStringLiteral("07/08/1961"));
    EXPECT_TRUE(r.notices.isEmpty());
}

// What the press saw is gone: no patient form, no OCR, no fields, no UI Automation.
TEST_F(CaptureChainHandle, AWindowThatChangedOrClosedIsNotReadAgain) {
    // Each pass builds a new Desk, so the lists of what was read start empty; the value streamed
    // into each check tells which pass failed.
    for (const bool closed : {false, true}) {
        Desk desk("Zedmed Clinical");
        if (closed) {
            // A title that can no longer be read stands for a closed window, and must lead to the
            // same notice as a changed one.
            desk.fp.desktop->windows[0].second.title_fails = true;
        } else {
            // The new title holds a full name and date, which must not replace what the press saw.
            desk.fp.desktop->windows[0].second.title = "SAMPLE, Olivia  DOB: 12/03/1980";
        }
        desk.fp.desktop->add(FakeWindow{"TESTER, Noah", true, 42, 0, {}, false});
        desk.screen_reads({"TESTER, Noah", "DOB: 07/03/1980"});
        desk.controls(desk.front, {"DOB", "07/03/1980"});

        const CaptureResult r =
            run_capture_chain(desk.fp.platform(), QStringLiteral("Zedmed Clinical"), desk.front);

        EXPECT_FALSE(r.name) << closed;
        EXPECT_FALSE(r.dob) << closed;
        EXPECT_EQ(r.notices, QStringList{CHANGED}) << closed;
        EXPECT_TRUE(desk.fp.screen->boxes.empty()) << closed;
        EXPECT_TRUE(desk.fp.desktop->texts_asked.empty()) << closed;
        EXPECT_TRUE(desk.fp.automation->asked.empty()) << closed;
    }
}

// The press's title has blanks that the window's lacks. Taken as a change, that would stop the
// fields from being read, so the date 01/01/1971 shows that the two titles were held equal.
TEST_F(CaptureChainHandle, TitleBlanksAtTheEndsAreNoChange) {
    Desk desk("Genie - CITIZEN, Joanne");
    desk.controls(desk.front, {"DOB", "01/01/1971"});
    const CaptureResult r = run_capture_chain(
        desk.fp.platform(), QStringLiteral("  Genie - CITIZEN, Joanne "), desk.front);
    EXPECT_TRUE(r.notices.isEmpty());
    EXPECT_EQ(r.dob, QStringLiteral("01/01/1971"));
}

// The date is expected exactly as the title writes it, even when its century is unclear: the doubt
// is reported beside it, never settled by rewriting the year.
struct YearCase {
    const char* title;
    const char* dob;
    bool in_doubt;
};

class TwoDigitYear : public ::testing::TestWithParam<YearCase>, WithDesktop {};

// The clock says 4 March 2025: '20 may be 1920 or 2020, '80 only 1980 (1880 is too long ago).
TEST_P(TwoDigitYear, IsShownAsWrittenAndMarkedWhenBothCenturiesAreBirthYears) {
    const YearCase& c = GetParam();
    Desk desk(c.title);
    const CaptureResult r =
        run_capture_chain(desk.fp.platform(), QString::fromUtf8(c.title), desk.front);
    EXPECT_EQ(r.dob, QString::fromUtf8(c.dob));
    EXPECT_EQ(r.dob_year_in_doubt, c.in_doubt);
}

// 1-2-25 is in doubt because 1 February 2025 lies just before the clock's day, so a newborn fits
// as well as someone born in 1925. 07/08/2020 names its century, so the same day that is doubtful
// as 07/08/20 is not doubtful here.
INSTANTIATE_TEST_SUITE_P(
    Titles, TwoDigitYear,
    ::testing::Values(YearCase{"Genie - CITIZEN, Joan  07/08/20", "07/08/20", true},
                      YearCase{"Genie - CITIZEN, Joan  1-2-25", "1-2-25", true},
                      YearCase{"Genie - CITIZEN, Joan  07/08/80", "07/08/80", false},
                      YearCase{"Genie - CITIZEN, Joan  07/08/2020", "07/08/2020", false}));

// An empty program name leaves the decision to the title alone.
struct FrontCase {
    const char* title;
    const char* program;
    bool best_practice;
};

class BestPracticeInFront : public ::testing::TestWithParam<FrontCase> {};

// The name must fill a whole part of the title. "Best Practice - Inbox" has it as its first part,
// but "Best Practice-CITIZEN, Joan" has no blanks around the hyphen and is one part, and "Best
// Practices in Diabetes Care" merely begins alike.
TEST_P(BestPracticeInFront, OnlyByAWholeSegmentOfItsOwnProgram) {
    const FrontCase& c = GetParam();
    EXPECT_EQ(is_best_practice_window(QString::fromUtf8(c.title), QString::fromUtf8(c.program)),
              c.best_practice);
}

// Letter case, an en dash and brackets make no difference. Another program's name overrules even a
// perfect part, as with "Best Practice - Word" under winword.exe, and it counts without ".exe"
// too, as "firefox" shows.
INSTANTIATE_TEST_SUITE_P(
    Titles, BestPracticeInFront,
    ::testing::Values(FrontCase{BP_TITLE, "", true}, FrontCase{"Best Practice", "BP.exe", true},
                      FrontCase{"Best Practice - Inbox", "", true},
                      FrontCase{"BP Premier - Clinical - EXAMPLE, Ruby", "", true},
                      FrontCase{"CITIZEN, Joan (Best Practice)", "", true},
                      FrontCase{"Clinical \u2013 best practice", "", true},
                      FrontCase{"Referral best practice.docx - Word", "WINWORD.EXE", false},
                      FrontCase{"Referral best practice.docx - Word", "", false},
                      FrontCase{"Best Practice - Word", "winword.exe", false},
                      FrontCase{"Best Practice | Microsoft Edge", "msedge.exe", false},
                      FrontCase{"Best Practice - Mozilla Firefox", "firefox", false},
                      FrontCase{"Best Practice - Inbox - Outlook", "OUTLOOK.EXE", false},
                      FrontCase{"Best Practices in Diabetes Care", "", false},
                      FrontCase{"Best Practice-CITIZEN, Joan", "", false},
                      FrontCase{"", "", false}));

struct SameNameCase {
    const char* a;
    const char* b;
    bool same;
};

class SamePatientName : public ::testing::TestWithParam<SameNameCase> {};

// A middle name is forgiven when only one side has it; when both do, it must agree, so Joan Mary
// and Joan Anne stay two people.
TEST_P(SamePatientName, ToleratesCaseTitleWordsAndAOneSidedMiddleName) {
    const SameNameCase& c = GetParam();
    EXPECT_EQ(same_patient_name(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same);
    // Asked again with the sides swapped, because the answer must not depend on which source is
    // named first.
    EXPECT_EQ(same_patient_name(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), c.same);
}

// Equal texts are not enough: "Mrs" against "Mrs" is false because no name is left once the title
// word is gone, and two empty names do not match either. A surname alone does not match a full
// name.
INSTANTIATE_TEST_SUITE_P(
    Names, SamePatientName,
    ::testing::Values(SameNameCase{"Mrs Joan CITIZEN", "CITIZEN, Joan Mary", true},
                      SameNameCase{"Joan Citizen", "Joan Mary Citizen", true},
                      SameNameCase{"JOAN CITIZEN", "joan citizen", true},
                      SameNameCase{"Renée O\u2019Brien", "RENÉE O'BRIEN", true},
                      SameNameCase{"Dr. Alex deSouza", "Alex Desouza", true},
                      SameNameCase{"Joan Mary Citizen", "Joan Anne Citizen", false},
                      SameNameCase{"Joan Citizen", "John Citizen", false},
                      SameNameCase{"Joan Citizen", "Joan Citizens", false},
                      SameNameCase{"Citizen", "Joan Citizen", false},
                      SameNameCase{"Mrs", "Mrs", false}, SameNameCase{"", "", false}));

} // namespace
} // namespace tw::capture
