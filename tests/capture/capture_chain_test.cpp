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

const std::string BP_KEY = _BP_REGISTRY_PATHS[0];

// The lines the chain writes itself (the sources write their own details around them).
bool chain_line(const std::string& line) {
    for (const char* prefix : {"[BPreg]", "[Zedmed] Using", "[Zedmed] Patient window",
                               "[Zedmed] patient-window search failed", "[OCR] Using",
                               "[OCR] capture failed", "[F12] DOB scrape", "[F12] Conflict"}) {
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
    WindowHandle form = 0;

    explicit Desk(const std::string& front_title) {
        front = fp.desktop->add(FakeWindow{front_title, true, 42, 0, std::nullopt, false});
        fp.screen->image = QImage(200, 100, QImage::Format_RGB32);
        fp.screen->image.fill(Qt::white);
    }
    void registry(const std::string& value) { fp.registry->set_text(BP_KEY, BP_VALUE_NAME, value); }
    void screen_reads(const std::vector<std::string>& lines) {
        fp.windows_ocr->lines = lines;
        std::string text;
        for (const auto& l : lines) {
            text += l + "\n";
        }
        fp.tesseract->text = text;
    }
    void controls(WindowHandle window, const std::vector<std::string>& texts) {
        fp.desktop->texts[window] = platform::TextWalk{texts, {}};
    }
};

struct ChainCase {
    const char* label;
    const char* title;
    std::function<void(Desk&)> setup;
    bool null_handle;
    const char* name;   // nullptr: absent
    const char* dob;    // nullptr: absent
    bool form_in_popup; // the popup shows the patient form window instead of the front one
    std::vector<std::string> lines;
    Source name_from = Source::None;
    Source dob_from = Source::None;
};

const char* const BP_TITLE = "Best Practice - SAMPLE, Olivia Grace  DOB: 12/03/1980";
const std::string SKIPPED =
    "[F12] DOB scrape skipped: the window in front may show another patient";

std::vector<ChainCase> cases() {
    return {
        {"registry same name in other case: the title's date is the same patient's",
         "Best Practice - DESOUZA, Alex  DOB: 01/02/1990",
         [](Desk& d) { d.registry("Dr. Alex deSouza"); },
         false,
         "Alex DeSouza",
         "01/02/1990",
         false,
         {"[BPreg] Using registry patient: 'Alex DeSouza'"},
         Source::BestPractice,
         Source::WindowTitle},
        {"registry names another patient: the title's date is dropped, no fields read",
         BP_TITLE,
         [](Desk& d) {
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
        {"registry patient while another program shows another patient with a date",
         "Genie - TESTER, Noah  7-3-80",
         [](Desk& d) { d.registry("Ms Kate EXAMPLE"); },
         false,
         "Kate Example",
         nullptr,
         false,
         {"[BPreg] Overriding title name 'Noah Tester' with registry name 'Kate Example'",
          "[BPreg] Using registry patient: 'Kate Example'", SKIPPED,
          "[F12] Conflict: 'Kate Example' from Best Practice's open record, 'Noah Tester' from "
          "the window title"},
         Source::BestPractice},
        {"registry patient while another program is in front: its fields are not read",
         "2025 (3)",
         [](Desk& d) {
             d.registry("MR JOHN O'BRIEN");
             d.controls(d.front, {"D.O.B.", "12/03/1980"});
         },
         false,
         "John O'Brien",
         nullptr,
         false,
         {"[BPreg] Using registry patient: \"John O'Brien\"", SKIPPED},
         Source::BestPractice},
        {"a title's date without a name there goes to nobody",
         "12/03/1980",
         [](Desk& d) { d.registry("Ms Kate EXAMPLE"); },
         false,
         "Kate Example",
         nullptr,
         false,
         {"[BPreg] Using registry patient: 'Kate Example'", SKIPPED},
         Source::BestPractice},
        {"registry patient with Best Practice in front: the date from its fields",
         "Best Practice",
         [](Desk& d) {
             d.registry("Ms Kate EXAMPLE");
             d.controls(d.front, {"D.O.B.", "12/03/1980"});
         },
         false,
         "Kate Example",
         "12/03/1980",
         false,
         {"[BPreg] Using registry patient: 'Kate Example'"},
         Source::BestPractice,
         Source::WindowFields},
        {"Best Practice in front with an empty value drops the title, OCR still runs",
         BP_TITLE,
         [](Desk& d) {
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
         Source::Ocr},
        {"every Best Practice title form counts as Best Practice in front",
         "BP Premier - Clinical - EXAMPLE, Ruby 01.02.03",
         [](Desk& d) { d.registry(""); },
         false,
         nullptr,
         nullptr,
         false,
         {"[BPreg] BP focused, CurrentPatient cleared; discarding possibly-stale title name "
          "'Ruby Example'"}},
        {"a dropped title leaves its window out; a second patient window is still found",
         BP_TITLE,
         [](Desk& d) {
             d.registry("");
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
         Source::WindowFields},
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
        {"a title date is kept exactly as written",
         "Genie - CITIZEN, Joanne  5-6-71",
         [](Desk& d) {
             d.controls(d.front, {"DOB", "01/01/2000"});
         },
         false,
         "Joanne Citizen",
         "5-6-71",
         false,
         {},
         Source::WindowTitle,
         Source::WindowTitle},
        {"a title date that cannot be a birth date gives way to the window's fields",
         "Genie - CITIZEN, Joanne  30/02/1971",
         [](Desk& d) {
             d.controls(d.front, {"DOB", "01/01/1971"});
         },
         false,
         "Joanne Citizen",
         "01/01/1971",
         false,
         {},
         Source::WindowTitle,
         Source::WindowFields},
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
        {"patient form window of the same program supplies name, its controls the date",
         "Zedmed Clinical 12/03/1980",
         [](Desk& d) {
             d.form = d.fp.desktop->add(
                 FakeWindow{"SAMPLE, Olivia Grace - Patient Details", true, 42, 0, {}, false});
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
        {"patient windows naming different patients give no name",
         "Zedmed Clinical",
         [](Desk& d) {
             d.fp.desktop->add(FakeWindow{"SAMPLE, Olivia", true, 42, 0, {}, false});
             d.fp.desktop->add(FakeWindow{"TESTER, Noah", true, 42, 0, {}, false});
         },
         false,
         nullptr,
         nullptr,
         false,
         {"[Zedmed] Patient windows name different patients: 'SAMPLE, Olivia' and 'TESTER, "
          "Noah'; none taken"}},
        {"OCR name without a date, then the date from the window's controls",
         "Zedmed Clinical",
         [](Desk& d) {
             d.screen_reads({"Results, Summary", "CITIZEN, Joanne"});
             d.controls(d.front, {"Date of birth", "2/3/1975"});
         },
         false,
         "Joanne Citizen",
         "02/03/1975",
         false,
         {"[OCR] Using OCR capture: name='Joanne Citizen' dob=(none)"},
         Source::Ocr,
         Source::WindowFields},
        {"failing window sources are reported and the chain goes on",
         "2025 (3)",
         [](Desk& d) {
             d.fp.desktop->failure = "access denied";
             d.screen_reads({"CITIZEN, Joanne"});
         },
         false,
         "Joanne Citizen",
         nullptr,
         false,
         {"[Zedmed] patient-window search failed: access denied",
          "[OCR] Using OCR capture: name='Joanne Citizen' dob=(none)",
          "[F12] DOB scrape failed: access denied"},
         Source::Ocr},
        {"nothing anywhere", "", [](Desk&) {}, false, nullptr, nullptr, false, {}},
    };
}

// The window sources answer only where the desktop facilities exist; the fakes stand in for them.
class WithDesktop {
protected:
    WithDesktop() : saved_(F12_AVAILABLE) { F12_AVAILABLE = true; }
    ~WithDesktop() { F12_AVAILABLE = saved_; }

private:
    bool saved_;
};

class CaptureChain : public ::testing::TestWithParam<ChainCase>, WithDesktop {};
class CaptureChainHandle : public ::testing::Test, WithDesktop {};

TEST_P(CaptureChain, DecidesNameDateAndWindow) {
    const ChainCase& c = GetParam();
    Desk desk(c.title);
    c.setup(desk);
    const WindowHandle handle = c.null_handle ? 0 : desk.front;

    fakes::DiagCapture diag;
    const CaptureResult r =
        run_capture_chain(desk.fp.platform(), QString::fromUtf8(c.title), handle);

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
        EXPECT_EQ(r.conflict->kept, r.name.value_or(QString()));
        EXPECT_EQ(r.conflict->set_aside_from, Source::WindowTitle);
    }
    if (c.form_in_popup) {
        EXPECT_EQ(r.handle, desk.form);
        EXPECT_EQ(r.title.toStdString(), desk.fp.desktop->window_title(desk.form));
        EXPECT_EQ(desk.fp.desktop->texts_asked, std::vector<WindowHandle>{desk.form});
    } else {
        EXPECT_EQ(r.handle, handle);
        EXPECT_EQ(r.title.toStdString(), c.title);
    }
    std::vector<std::string> own;
    for (const auto& l : diag.lines) {
        if (chain_line(l)) {
            own.push_back(l);
        }
    }
    EXPECT_EQ(own, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Sources, CaptureChain, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(CaptureChainHandle, NullHandleReadsTheWholeScreenAndNoWindow) {
    Desk desk("");
    desk.screen_reads({"SAMPLE, Olivia Grace", "DOB: 12/03/1980"});
    desk.controls(desk.front, {"DOB", "01/01/2000"});

    const CaptureResult r = run_capture_chain(desk.fp.platform(), QString(), 0);

    ASSERT_TRUE(r.name.has_value());
    EXPECT_EQ(r.name->toStdString(), "Olivia Grace Sample");
    EXPECT_EQ(r.handle, 0u);
    ASSERT_EQ(desk.fp.screen->boxes.size(), 1u);
    EXPECT_FALSE(desk.fp.screen->boxes[0].has_value()); // the whole screen
    EXPECT_TRUE(desk.fp.desktop->texts_asked.empty());  // no date scrape without a window
}

TEST_F(CaptureChainHandle, ARecordChangedWhileThePressWaitedIsNotUsed) {
    Desk desk("Genie - TESTER, Noah  7-3-80");
    desk.registry("Ms Kate EXAMPLE");
    const BpCurrentPatient at_press{true, QStringLiteral("Ruby Sample")};

    fakes::DiagCapture diag;
    const CaptureResult r = run_capture_chain(
        desk.fp.platform(), QStringLiteral("Genie - TESTER, Noah  7-3-80"), desk.front, at_press);

    EXPECT_EQ(r.name, QStringLiteral("Noah Tester"));
    EXPECT_EQ(r.dob, QStringLiteral("7-3-80"));
    EXPECT_FALSE(r.conflict);
    EXPECT_NE(std::find(diag.lines.begin(), diag.lines.end(),
                        "[BPreg] Open record changed after the key press ('Ruby Sample', now "
                        "'Kate Example'); not used"),
              diag.lines.end());
}

TEST_F(CaptureChainHandle, TheRecordAtThePressIsUsedWhenItStands) {
    Desk desk("Best Practice");
    desk.registry("Ms Kate EXAMPLE");
    desk.controls(desk.front, {"DOB", "12/03/1980"});
    const std::optional<BpCurrentPatient> at_press = read_registry_at_press(*desk.fp.registry);

    const CaptureResult r = run_capture_chain(desk.fp.platform(), QStringLiteral("Best Practice"),
                                              desk.front, at_press);

    EXPECT_EQ(r.name, QStringLiteral("Kate Example"));
    EXPECT_EQ(r.dob, QStringLiteral("12/03/1980"));
}

} // namespace
} // namespace tw::capture
