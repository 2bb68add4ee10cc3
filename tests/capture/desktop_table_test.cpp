// Realistic desktops a clinic shows when the capture key is pressed, each with the patient the
// capture may take from it. A value is expected only where the screen says positively whose it
// is; every other case expects nothing, for the nurse to type. Where the capture rules leave a
// case open, `safe_because` says why the expected result is the safe one. Names are invented.

#include "capture/birth_date.h"
#include "capture/dob_finder.h"
#include "capture/ocr_capture.h"
#include "capture/title_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tw::capture {
namespace {

// The day every date is judged on.
const QDate TODAY(2026, 12, 16);

// A name as compared: case, runs of white space and the apostrophe's form do not matter (they
// are checked where names are cased); which words, in which order, do.
std::string name_shown(const std::optional<QString>& name) {
    // An absent name is written without quotes, while a name that is present is quoted further
    // down. The two can therefore not be confused: a parser that returned an empty string instead
    // of no value would show as '' and fail against a row that expects (none). Returning here also
    // keeps the dereferences below from touching an empty optional.
    if (!name) {
        return "(none)";
    }
    // simplified() trims both ends and turns each inner run of white space, non-breaking spaces
    // included, into one space; case folding then makes "CITIZEN" and "Citizen" equal. Accents are
    // left alone, so "Renee" does not match "Renée". Neither call composes characters: an e
    // followed by U+0301 differs from a ready-made é, which is why the row with a decomposed
    // accent writes its expected name in the same decomposed form.
    QString folded = name->simplified().toCaseFolded();
    // Only U+2019 is mapped to the plain apostrophe. Both sides of a comparison pass through here,
    // so "O’Brien" in a title matches an expected "O'Brien" and the other way round. Other
    // look-alikes, such as U+2018, stay different characters and would make a row fail.
    folded.replace(QChar(0x2019), QChar('\''));
    // Word order survives to this point, so it is compared. "  Joan   CITIZEN " becomes 'joan
    // citizen', which equals the expected "Joan Citizen", while "Citizen Joan" becomes 'citizen
    // joan' and fails. The result is UTF-8 text, which GoogleTest can print as it stands when a
    // comparison fails.
    return "'" + folded.toStdString() + "'";
}

// The table's side of the comparison. It hands over to the overload above, so that expected and
// actual names are folded by the same code; a folding rule added there then holds for both. A null
// pointer has to be caught before a QString is made from it, because it would otherwise become a
// name that is present but empty, shown as '' instead of (none).
std::string name_shown(const char* name) {
    // The explicit optional in one branch gives the conditional expression its type, and
    // std::nullopt converts to it. The expected names are narrow literals with letters such as é
    // and ễ and are decoded as UTF-8, so the compiler must store narrow literals as UTF-8. In
    // another character set "Renée Example" would decode to other letters and its rows would fail.
    return name_shown(name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt);
}

// A date as compared: the calendar date it writes, so that "7 Aug 1961" and "07/08/1961" agree;
// a text that writes no date is compared as written.
std::string date_shown(const std::optional<QString>& date) {
    // As with names, a missing date has its own unquoted form. A date that could be read is also
    // unquoted but written in the normalised form, and a text that could not be read is quoted, so
    // the three outcomes stay apart both in the comparison and in the failure message.
    if (!date) {
        return "(none)";
    }
    // The reader is given the fixed TODAY, not the clock, so a date that is acceptable or in the
    // future today stays so whenever the tests run. Found and expected texts both go through this
    // reader, so the comparison settles which date was taken and not how it happened to be spelled
    // on the screen.
    const std::optional<QDate> read = read_labelled_birth_date(*date, TODAY);
    // When the reader accepts a text, spelling drops out: "07-08-1961" from a title and
    // "07/08/1961" in a row end as the same normalised string. When it rejects a text, the quoted
    // original is compared, so both sides must match character for character. A parser that handed
    // back an unreadable text where a row expects nothing would show that text in quotes against
    // (none) and fail.
    return read ? normalised_birth_date(*read).toStdString() : "'" + date->toStdString() + "'";
}

// The table's side for dates, chosen by overload when a row's plain pointer is passed. It mirrors
// the name version: the null check comes first, and the rest is left to the overload above so that
// both sides are read and normalised in one place.
std::string date_shown(const char* date) {
    // A row may write its date in whatever form is easiest to read, as long as the reader accepts
    // it. For a title with "DOB: 1961-08-07" the row expects "07/08/1961", and the two agree only
    // because this call sends the expected text through the reader as well.
    return date_shown(date ? std::optional<QString>(QString::fromUtf8(date)) : std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Window titles.

struct TitleCase {
    // Free text for the reader of a failure; it takes no part in a comparison and need not be
    // unique. It is printed with the row because the generated test name carries only a number, so
    // it should say what makes this desktop different from its neighbours.
    const char* situation;
    // UTF-16 text, the form QString holds, so accented letters, dashes and direction marks reach
    // the parser independently of how narrow literals are encoded. The first NUL ends it. Spacing
    // and separators are part of the case: doubled spaces, tabs and the kind of dash are written
    // as the window would show them.
    const char16_t* title;
    // Written given name first, whichever order the title uses: "CITIZEN, Joan" expects "Joan
    // Citizen". It is the whole name or nothing; a title that shows only a surname, such as "Best
    // Practice - CITIZEN", expects nullptr. Rows are filled by position and this field, the date
    // and the reason share one type, so values put in the wrong order still compile.
    const char* name;         // nullptr: none
    // Judged apart from the name, so a row may expect either one without the other. "LEE, DOB
    // 01/02/1970" gives a date but no name, since the label stands where the given name belongs.
    // "CITIZEN, Joan 07/08/1961 (56 yrs)" gives a name but no date, since a person born on 7
    // August 1961 is 65 on TODAY and not 56.
    const char* dob;          // nullptr: none
    // Has no effect on whether a row passes. It records the reasoning behind an expected result
    // that is a choice, so that someone who changes the rules can see what the result protects
    // before changing the row. It is printed beside a failing row for the same purpose.
    const char* safe_because; // nullptr: the rules decide the case
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as TitleCase. Without it a failing row would be shown as the raw bytes of
// the struct, which are only pointers, and neither the situation nor the title could be read from
// the output.
void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.situation << " [" << QString::fromUtf16(c.title).toStdString() << "]";
    // Needed as well as tidy: streaming a null const char* is undefined, and many rows have no
    // reason. The word "open" in the output tells the reader that the expected result was a
    // judgement, so a failure here may call for thought about the rule and not only about the
    // parser.
    if (c.safe_because) {
        *os << " (open; safe because " << c.safe_because << ")";
    }
}

// Holds no state of its own; it only binds the test body to the row type. Each row becomes a
// separate test with a fresh fixture object, so one failing title neither stops nor influences the
// others, and the order of rows has no meaning for the result.
class DesktopTitle : public ::testing::TestWithParam<TitleCase> {};

// Takes one title through the parser and checks both halves of the answer. For "Best Practice -
// SAMPLE, Olivia Grace  (45 yrs)  DOB: 12/03/1980" the date makes her 46 on 16/12/2026, so the
// stated age contradicts it: the row wants the name kept and the date dropped. With "(46 yrs)" in
// the same title the date is expected too. A conflict about the date alone thus does not cost the
// name.
TEST_P(DesktopTitle, GivesOnlyWhatTheTitleSays) {
    // A reference into the parameter GoogleTest keeps for this test, valid for the whole body. The
    // row holds only pointers to string literals, which live as long as the program, so copies
    // that GoogleTest makes of a row still point at valid text.
    const TitleCase& c = GetParam();
    // The day is passed in because ages move with it. "WONG, Grace (75 yrs) DOB: 17/12/1950" is
    // right on 16/12/2026, the day before she turns 76, and the same title with "(76 yrs)" must
    // lose its date. Judged by the clock, these two rows would swap their results a day later.
    // Changing TODAY therefore means working out every stated age in the table again.
    const PatientPair pair = parse_window_title(QString::fromUtf16(c.title), TODAY);
    // EXPECT and not ASSERT, so a wrong name does not hide what happened to the date; the pair
    // together usually shows which part of the title was misread. Comparing the shown strings and
    // not the optionals lets absence take part as an ordinary value and puts readable text in the
    // failure message.
    EXPECT_EQ(name_shown(pair.name), name_shown(c.name));
    // Checks absence as strictly as presence. In "CITIZEN, Joan - Collected 02/12/2026" style
    // titles the row expects nullptr, so a parser that picked up the collection date would show a
    // normalised date against (none) and fail, even though the name was right.
    EXPECT_EQ(date_shown(pair.dob), date_shown(c.dob));
}

// Ages are judged on 16/12/2026: Joan Citizen (07/08/1961) is 65, Min Park (03/07/2016) 10,
// Amelia Brown (03/03/2019) 7, Mia Example (05/06/1990) 36, David Lee (01/02/1970) 56.
const TitleCase TITLE_CASES[] = {
    // Ordinary titles from the program's documentation.
    {"Best Practice record with an age a year out of date",
     u"Best Practice - SAMPLE, Olivia Grace  (45 yrs)  DOB: 12/03/1980", "Olivia Grace Sample",
     nullptr, nullptr},
    {"Best Practice record, age agrees with the date",
     u"Best Practice - SAMPLE, Olivia Grace  (46 yrs)  DOB: 12/03/1980", "Olivia Grace Sample",
     "12/03/1980", nullptr},
    {"Best Practice with the signed-in clinician in its own bracket",
     u"Best Practice (Dr Example) - SAMPLE, Olivia", "Olivia Sample", nullptr,
     "the bracket after the program's name is Best Practice's own place for the user"},
    {"BP Premier clinical, two-digit year, read-only tag",
     u"BP Premier - Clinical - EXAMPLE, Ruby 01.02.03 [Read only]", "Ruby Example", "01.02.03",
     nullptr},
    {"MD3 with a bare age in brackets", u"MD3 -- EXAMPLE, Ruby Jane (45) - Medical Director",
     "Ruby Jane Example", nullptr, nullptr},
    {"age written as Aged", u"SAMPLE, Olivia Aged 45", "Olivia Sample", nullptr, nullptr},
    {"apostrophe in a caps surname", u"O'SAMPLE, Mia", "Mia O'Sample", nullptr, nullptr},
    {"patient label in a browser", u"Patient: Sample, Jane - Google Chrome", "Jane Sample", nullptr,
     nullptr},
    {"all capitals", u"EXAMPLE, RUBY", "Ruby Example", nullptr, nullptr},
    {"Genie: the only name is marked Dr", u"Genie : Dr. Noah Tester 8 yrs", nullptr, nullptr,
     nullptr},
    {"caps surname first, age disagrees with the date",
     u"Medical Director (Site 2) | TESTER Noah 03-07-2016 (7 yrs 2 mths)", "Noah Tester", nullptr,
     nullptr},
    {"caps surname first, age agrees with the date",
     u"Medical Director (Site 2) | TESTER Noah 03-07-2016 (10 yrs 5 mths)", "Noah Tester",
     "03-07-2016", nullptr},
    {"Genie, Born label", u"Genie | Mia Example Born 05/06/1990", "Mia Example", "05/06/1990",
     nullptr},
    {"patient label and a lock tag", u"Patient: Mia Example [Locked]", "Mia Example", nullptr,
     nullptr},
    {"Zedmed screen with no patient", u"Zedmed - Patient Record", nullptr, nullptr, nullptr},
    {"empty browser tab", u"New Tab - Google Chrome", nullptr, nullptr, nullptr},
    {"appointment book", u"Appointment Book - Best Practice", nullptr, nullptr, nullptr},

    // The shapes reported as unsafe.
    {"result viewer with a collection date", u"Results - CITIZEN, Joan - Collected 02/12/2026",
     "Joan Citizen", nullptr, nullptr},
    {"Outlook reply naming a patient and a result date",
     u"RE: CITIZEN, Joan 02/12/2026 FBC - Message (HTML)", nullptr, nullptr, nullptr},
    {"an unlabelled date before the labelled one", u"CITIZEN, Joan 02/12/2026 (DOB 07/08/1961)",
     "Joan Citizen", "07/08/1961", nullptr},
    {"two patients, one dated", u"PARK, Min / BROWN, Amelia DOB 03/03/2019", nullptr, nullptr,
     nullptr},
    {"user and patient labelled", u"User: LEE, David - Patient: PARK, MIN", "Min Park", nullptr,
     nullptr},
    {"Genie with the clinician's segment", u"Genie - Dr Lee - Min Park", nullptr, nullptr, nullptr},
    {"clinic and site segments before the name", u"Clinic (Site 2) - Min Park", "Min Park", nullptr,
     nullptr},
    {"alert words after the given name", u"PARK, Min Interpreter Needed", nullptr, nullptr,
     nullptr},
    {"surname with the label where the given name belongs", u"LEE, DOB 01/02/1970", nullptr,
     "01/02/1970", nullptr},
    {"caps surname first with its date", u"Medical Director | PARK Min 03-07-2016", "Min Park",
     "03-07-2016", nullptr},
    {"Best Practice inbox", u"Best Practice - Inbox", nullptr, nullptr, nullptr},
    {"Word file named after the program", u"CITIZEN, Joan referral best practice.docx - Word",
     nullptr, nullptr, nullptr},
    {"accented given name", u"Genie - Renée Example", "Renée Example", nullptr, nullptr},
    {"diaeresis", u"Best Practice - SAMPLE, Zoë", "Zoë Sample", nullptr, nullptr},
    {"acute accent", u"Zedmed - EXAMPLE, José", "José Example", nullptr, nullptr},
    {"Vietnamese caps surname", u"Best Practice - NGUYỄN, Lan", "Lan Nguyễn", nullptr, nullptr},
    {"curly apostrophe", u"Best Practice - O’BRIEN, Siobhan", "Siobhan O’Brien", nullptr, nullptr},
    {"day, short month, year after DOB", u"CITIZEN, Joan DOB 1 Jan 1961", "Joan Citizen",
     "01/01/1961", nullptr},
    {"dd-Mon-yyyy after DOB", u"CITIZEN, Joan DOB: 01-Jan-1961", "Joan Citizen", "01/01/1961",
     nullptr},
    {"ISO date after DOB", u"CITIZEN, Joan DOB: 1961-08-07", "Joan Citizen", "07/08/1961", nullptr},

    // Best Practice.
    {"BP with age and DOB", u"Best Practice - CITIZEN, Joan  (65 yrs)  DOB: 07/08/1961",
     "Joan Citizen", "07/08/1961", nullptr},
    {"BP with middle name", u"Best Practice - CITIZEN, Joan Mary  (65 yrs)  DOB: 07/08/1961",
     "Joan Mary Citizen", "07/08/1961", nullptr},
    {"BP Premier clinical window", u"BP Premier - Clinical - CITIZEN, Joan", "Joan Citizen",
     nullptr, nullptr},
    {"BP clinician bracket and a DOB",
     u"Best Practice (Dr Sarah Example) - CITIZEN, Joan  DOB: 07/08/1961", "Joan Citizen",
     "07/08/1961",
     "the bracket after the program's name is Best Practice's own place for the user"},
    {"BP hyphenated surname", u"Best Practice - SMITH-JONES, Ava  (7 yrs)  DOB: 03/03/2019",
     "Ava Smith-Jones", "03/03/2019", nullptr},
    {"BP particle surname", u"Best Practice - DE LA CRUZ, Maria  DOB: 07/08/1961",
     "Maria De La Cruz", "07/08/1961", nullptr},
    {"BP age in months for a baby", u"Best Practice - CITIZEN, Ava  (2 mths)  DOB: 01/10/2026",
     "Ava Citizen", "01/10/2026", nullptr},
    {"BP age disagrees by ten years", u"Best Practice - CITIZEN, Joan  (55 yrs)  DOB: 07/08/1961",
     "Joan Citizen", nullptr, nullptr},
    {"BP read-only record", u"Best Practice - CITIZEN, Joan [Read only]", "Joan Citizen", nullptr,
     nullptr},
    {"BP day sheet", u"Best Practice - Day Sheet", nullptr, nullptr, nullptr},
    {"BP waiting room", u"Waiting Room - Best Practice", nullptr, nullptr, nullptr},
    {"BP patient search", u"Patient Search - Best Practice", nullptr, nullptr, nullptr},
    {"BP progress notes screen", u"Progress Notes - Best Practice", nullptr, nullptr, nullptr},
    {"BP clinical screen without a record", u"BP Premier - Clinical", nullptr, nullptr, nullptr},
    {"BP inbox with the clinician", u"Best Practice (Dr Sarah Example) - Inbox", nullptr, nullptr,
     nullptr},
    {"BP holding file", u"Holding File - Best Practice", nullptr, nullptr, nullptr},
    {"BP name of the program alone", u"Best Practice", nullptr, nullptr, nullptr},
    {"BP merge screen with two patients",
     u"Best Practice - Merge patients - CITIZEN, Joan and CITIZEN, Joanne", nullptr, nullptr,
     nullptr},
    {"BP newborn linked to the mother", u"Best Practice - Newborn - CITIZEN, Ava", nullptr, nullptr,
     nullptr},
    {"BP mother's record opened from the baby", u"Best Practice - CITIZEN, Joan (Mother)", nullptr,
     nullptr, nullptr},
    {"BP title with the logged-in user",
     u"Best Practice - CITIZEN, Joan - Logged in: Dr Sarah Example", nullptr, nullptr, nullptr},
    {"BP en dash separators", u"Best Practice – CITIZEN, Joan – DOB: 07/08/1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"BP em dash separators", u"Best Practice — CITIZEN, Joan — DOB 07/08/1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"BP female marker", u"Best Practice - CITIZEN, Joan (F) 07/08/1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"BP unlabelled date right after the name", u"Best Practice - CITIZEN, Joan 07/08/1961",
     "Joan Citizen", "07/08/1961", nullptr},
    {"BP correspondence in", u"Correspondence In - Best Practice", nullptr, nullptr, nullptr},

    // Medical Director.
    {"MedicalDirector Clinical record",
     u"MedicalDirector Clinical - CITIZEN, Joan (65 yrs) DOB 07/08/1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"Medical Director caps-first with age",
     u"Medical Director | CITIZEN Joan 07-08-1961 (65 yrs 4 mths)", "Joan Citizen", "07-08-1961",
     nullptr},
    {"Medical Director site bracket only", u"Medical Director (Site 2)", nullptr, nullptr, nullptr},
    {"MD3 plain", u"MD3 -- CITIZEN, Joan - Medical Director", "Joan Citizen", nullptr, nullptr},
    {"MD3 with an unlabelled date and a bare age",
     u"MD3 -- CITIZEN, Joan (65) 07/08/1961 - Medical Director", "Joan Citizen", nullptr,
     "a bare number in brackets is not one of the age forms, so the date does not follow the name "
     "directly"},
    {"Medical Director inbox", u"Medical Director - Inbox (12)", nullptr, nullptr, nullptr},
    {"Medical Director with the provider", u"Medical Director - Provider: Dr Sarah Example",
     nullptr, nullptr, nullptr},
    {"Medical Director pathology results for a patient", u"Medical Director - Results - PARK, Min",
     "Min Park", nullptr, nullptr},
    {"Medical Director age in years and months spelled out",
     u"MedicalDirector Clinical - CITIZEN, Joan 07/08/1961 65 years 4 months", "Joan Citizen",
     "07/08/1961", nullptr},
    {"Medical Director age disagreeing in months form",
     u"MedicalDirector Clinical - CITIZEN, Joan 07/08/1961 64 years 4 months", "Joan Citizen",
     nullptr, nullptr},
    {"Medical Director caps-first with a particle",
     u"Medical Director | VAN DER BERG Anna 07-08-1961", "Anna Van Der Berg", "07-08-1961",
     nullptr},

    // Genie.
    {"Genie natural order", u"Genie - Joan Citizen", "Joan Citizen", nullptr, nullptr},
    {"Genie comma form and DOB", u"Genie : CITIZEN, Joan DOB: 07/08/1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"Genie with the nurse", u"Genie - Nurse Kate Example - Joan Citizen", nullptr, nullptr,
     nullptr},
    {"Genie with RN", u"Genie | Joan Citizen | RN Kate Example", nullptr, nullptr, nullptr},
    {"Genie with a professor", u"Genie - Prof Alan Example", nullptr, nullptr, nullptr},
    {"Genie patient label beside the clinician", u"Genie - Dr Lee - Patient: Min Park", "Min Park",
     nullptr, nullptr},
    {"Genie b. label", u"Genie | Mia Example b. 05/06/1990", "Mia Example", "05/06/1990", nullptr},
    {"Genie 65y age", u"Genie | Joan Citizen 65y 07/08/1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"Genie 65 yo age", u"Genie | Joan Citizen 65 yo DOB 07/08/1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"Genie age that disagrees", u"Genie | Joan Citizen 60 yo DOB 07/08/1961", "Joan Citizen",
     nullptr, nullptr},
    {"Genie appointment screen", u"Genie - Appointments - Tuesday 16/12/2026", nullptr, nullptr,
     nullptr},
    {"Genie appointment with its date", u"Genie - Joan Citizen - Appt 16/12/2026 10:30",
     "Joan Citizen", nullptr, nullptr},
    {"Genie one-word name", u"Genie - Joan", nullptr, nullptr, nullptr},
    {"Genie mononym with a DOB", u"Genie - Patient: Zahra DOB 07/08/1961", nullptr, "07/08/1961",
     "a single word gives no whole name; the labelled date is still the title's only date"},

    // Zedmed.
    {"Zedmed record", u"Zedmed - CITIZEN, Joan", "Joan Citizen", nullptr, nullptr},
    {"Zedmed clinical natural order with date", u"Zedmed Clinical - Joan Citizen 07/08/1961",
     "Joan Citizen", "07/08/1961", nullptr},
    {"Zedmed waiting room", u"Zedmed - Waiting Room", nullptr, nullptr, nullptr},
    {"Zedmed cloud in Chrome", u"Zedmed Cloud - CITIZEN, Joan - Google Chrome", "Joan Citizen",
     nullptr, nullptr},
    {"Zedmed d/m/yy", u"Zedmed - CITIZEN, Joan 7/8/61", "Joan Citizen", "7/8/61", nullptr},
    {"Zedmed dd.mm.yy", u"Zedmed - CITIZEN, Joan 07.08.61", "Joan Citizen", "07.08.61", nullptr},
    {"Zedmed day sheet", u"Zedmed - Day Sheet - 16/12/2026", nullptr, nullptr, nullptr},

    // Communicare.
    {"Communicare record with a record number", u"Communicare - CITIZEN, Joan [12345]",
     "Joan Citizen", nullptr, nullptr},
    {"Communicare with a male marker", u"Communicare - PARK, Min (M) 03/07/2016", "Min Park",
     "03/07/2016", nullptr},
    {"Communicare client search", u"Communicare - Client Search", nullptr, nullptr, nullptr},
    {"Communicare with the user", u"Communicare - User: Kate Example", nullptr, nullptr, nullptr},

    // Medtech and Helix.
    {"Medtech record with an identifier segment", u"Medtech32 - CITIZEN, Joan - NHI: ABC1234",
     "Joan Citizen", nullptr, nullptr},
    {"Medtech identifier in the name's segment", u"Medtech32 - CITIZEN, Joan NHI ABC1234", nullptr,
     nullptr, "an identifier is not among the words a name's segment may hold"},
    {"Medtech in Edge", u"Medtech32 - Joan Citizen - Microsoft Edge", "Joan Citizen", nullptr,
     nullptr},
    {"Helix sex and age in one bracket", u"Helix - CITIZEN, Joan (F, 65y)", "Joan Citizen", nullptr,
     nullptr},
    {"Helix with DOB", u"Helix - CITIZEN, Joan (F, 65y) DOB: 07/08/1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"Helix dashboard", u"Helix - Dashboard", nullptr, nullptr, nullptr},

    // Browsers.
    {"Chrome portal with the patient's name", u"Joan Citizen - Google Chrome", "Joan Citizen",
     nullptr, nullptr},
    {"Edge patient label", u"Patient: CITIZEN, Joan DOB 07/08/1961 - Microsoft Edge",
     "Joan Citizen", "07/08/1961", nullptr},
    {"Firefox patient label", u"Patient: CITIZEN, Joan - Mozilla Firefox", "Joan Citizen", nullptr,
     nullptr},
    {"Chrome search results", u"joan citizen - Google Search - Google Chrome", nullptr, nullptr,
     "a search box's words are not a record"},
    {"Chrome web mail", u"Inbox (3) - clinic@example.com - Gmail - Google Chrome", nullptr, nullptr,
     nullptr},
    {"Edge pathology portal with a collection date",
     u"Results for CITIZEN, Joan - Collected 02/12/2026 - Microsoft Edge", nullptr, nullptr,
     nullptr},
    {"Chrome, two patients compared", u"CITIZEN, Joan vs CITIZEN, Joanne - Google Chrome", nullptr,
     nullptr, nullptr},
    {"Firefox private window", u"Mozilla Firefox Private Browsing", nullptr, nullptr, nullptr},

    // Remote application clients.
    {"AppStream around Best Practice", u"CITIZEN, Joan - Best Practice - Amazon AppStream",
     "Joan Citizen", nullptr, nullptr},
    {"AppStream alone", u"Amazon AppStream 2.0", nullptr, nullptr, nullptr},
    {"Citrix remote tag", u"Best Practice - CITIZEN, Joan DOB: 07/08/1961 - Remote", "Joan Citizen",
     "07/08/1961", nullptr},
    {"Citrix remote bracket", u"Best Practice - CITIZEN, Joan (Remote)", "Joan Citizen", nullptr,
     nullptr},
    {"Remote Desktop to a server", u"clinic-srv01 - Remote Desktop Connection", nullptr, nullptr,
     nullptr},
    {"Remote Desktop with the user's name",
     u"Kate Example on clinic-srv01 - Remote Desktop Connection", nullptr, nullptr, nullptr},

    // Outlook.
    {"Outlook reply with a patient and DOB", u"RE: CITIZEN, Joan DOB 07/08/1961 - Message (HTML)",
     nullptr, nullptr, nullptr},
    {"Outlook forward", u"FW: Referral - Joan Citizen - Message (HTML)", nullptr, nullptr,
     "an e-mail's subject names whom it is about, not the record open"},
    {"Outlook inbox", u"Inbox - kate@example.com - Outlook", nullptr, nullptr, nullptr},
    {"Outlook calendar", u"Calendar - kate@example.com - Outlook", nullptr, nullptr, nullptr},
    {"Outlook meeting", u"Practice meeting - Meeting", nullptr, nullptr, nullptr},

    // Office files and PDF viewers.
    {"Word referral named after the patient", u"CITIZEN Joan referral.docx - Word", nullptr,
     nullptr, nullptr},
    {"Word file with a DOB in its name", u"Joan Citizen DOB 07-08-1961.docx - Word", nullptr,
     nullptr, nullptr},
    {"Excel recall list", u"Recall list December.xlsx - Excel", nullptr, nullptr, nullptr},
    {"Excel with a patient and a date", u"CITIZEN, Joan 02-12-2026.xlsx - Excel", nullptr, nullptr,
     nullptr},
    {"Acrobat with a result file", u"CITIZEN_Joan_07081961_FBC.pdf - Adobe Acrobat Reader (64-bit)",
     nullptr, nullptr, nullptr},
    {"Edge PDF of a letter", u"Letter to Dr Example re Joan Citizen.pdf - Microsoft Edge", nullptr,
     nullptr, nullptr},
    {"Word document mentioning the program", u"Best Practice user guide.docx - Word", nullptr,
     nullptr, nullptr},

    // Pathology result viewers.
    {"result viewer with collection date in the name's segment",
     u"Results - CITIZEN, Joan Collected 02/12/2026", nullptr, nullptr, nullptr},
    {"result viewer with the DOB labelled",
     u"Results - CITIZEN, Joan - DOB 07/08/1961 - Collected 02/12/2026", "Joan Citizen",
     "07/08/1961", nullptr},
    {"result viewer with the report date", u"Results - CITIZEN, Joan - Reported 03/12/2026",
     "Joan Citizen", nullptr, nullptr},
    {"result viewer with print date", u"Report - CITIZEN, Joan - Printed 16/12/2026",
     "Joan Citizen", nullptr, nullptr},
    {"result viewer with a date and no label", u"Results - CITIZEN, Joan - 02/12/2026",
     "Joan Citizen", nullptr,
     "only a separator stands between name and date, but a result's date is its collection's"},
    {"result viewer with the requesting doctor",
     u"Results - CITIZEN, Joan - Requested by Dr Sarah Example", nullptr, nullptr, nullptr},

    // Screen names.
    {"appointment book alone", u"Appointment Book", nullptr, nullptr, nullptr},
    {"day sheet alone", u"Day Sheet", nullptr, nullptr, nullptr},
    {"patient search alone", u"Patient Search", nullptr, nullptr, nullptr},
    {"waiting room with a count", u"Waiting Room (4)", nullptr, nullptr, nullptr},
    {"clinical screen", u"Clinical - Best Practice", nullptr, nullptr, nullptr},
    {"patient details screen", u"Patient Details - Best Practice", nullptr, nullptr, nullptr},
    {"recalls screen", u"Recalls - Medical Director", nullptr, nullptr, nullptr},
    {"billing history", u"Billing History - Zedmed", nullptr, nullptr, nullptr},
    {"reports", u"Reports - Genie", nullptr, nullptr, nullptr},
    {"screen name in caps comma-free", u"APPOINTMENT BOOK", nullptr, nullptr, nullptr},

    // Two patients.
    {"two comma forms", u"CITIZEN, Joan - CITIZEN, Ava", nullptr, nullptr, nullptr},
    {"ampersand", u"Joan & Ava Citizen", nullptr, nullptr, nullptr},
    {"and between two names", u"PARK, Min and PARK, Jae", nullptr, nullptr, nullptr},
    {"slash between natural names", u"Min Park / Amelia Brown", nullptr, nullptr, nullptr},
    {"merge", u"Merge - PARK, Min", nullptr, nullptr, nullptr},
    {"newborn", u"Newborn: CITIZEN, Baby", nullptr, nullptr, nullptr},
    {"mother named beside the baby", u"CITIZEN, Ava - Mother: CITIZEN, Joan", nullptr, nullptr,
     nullptr},
    {"two names with a patient label on one", u"Patient: PARK, Min - Guardian PARK, Jae",
     "Min Park", nullptr, nullptr},
    {"two patient labels", u"Patient: PARK, Min / Patient: BROWN, Amelia", nullptr, nullptr,
     nullptr},
    {"two names, second dated", u"PARK, Min - BROWN, Amelia DOB 03/03/2019", nullptr, nullptr,
     nullptr},

    // Users and clinicians.
    {"user label only", u"User: LEE, David", nullptr, nullptr, nullptr},
    {"logged in", u"Logged in as David Lee", nullptr, nullptr, nullptr},
    {"provider", u"Provider: Dr David Lee - Best Practice", nullptr, nullptr, nullptr},
    {"Dr without a stop", u"Dr David Lee", nullptr, nullptr, nullptr},
    {"Dr before a comma form", u"Dr LEE, David", nullptr, nullptr, nullptr},
    {"Nurse", u"Nurse Kate Example", nullptr, nullptr, nullptr},
    {"RN", u"RN Kate Example - Genie", nullptr, nullptr, nullptr},
    {"user and patient in the other order", u"Patient: PARK, Min - User: LEE, David", "Min Park",
     nullptr, nullptr},
    {"Pt label beside a clinician", u"Dr Lee | Pt: Min Park | DOB 03/07/2016", "Min Park",
     "03/07/2016", nullptr},
    {"clinician's own record opened as a patient", u"Patient: Dr David Lee", "David Lee", nullptr,
     "the patient label marks exactly one name; the title word goes"},

    // Ages.
    {"age in brackets agrees", u"CITIZEN, Joan (65 yrs) 07/08/1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"age 65y agrees", u"CITIZEN, Joan 65y 07/08/1961", "Joan Citizen", "07/08/1961", nullptr},
    {"age after the date agrees", u"CITIZEN, Joan 07/08/1961 (65 yrs)", "Joan Citizen",
     "07/08/1961", nullptr},
    {"age after the date disagrees", u"CITIZEN, Joan 07/08/1961 (56 yrs)", "Joan Citizen", nullptr,
     nullptr},
    {"age with a labelled date disagrees", u"CITIZEN, Joan (64 yrs) DOB: 07/08/1961",
     "Joan Citizen", nullptr, nullptr},
    {"birthday tomorrow, age still one less", u"WONG, Grace (75 yrs) DOB: 17/12/1950", "Grace Wong",
     "17/12/1950", nullptr},
    {"birthday tomorrow, age already counted", u"WONG, Grace (76 yrs) DOB: 17/12/1950",
     "Grace Wong", nullptr, nullptr},
    {"birthday today", u"WONG, Grace (76 yrs) DOB: 16/12/1950", "Grace Wong", "16/12/1950",
     nullptr},
    {"age in months disagrees with a baby's date", u"CITIZEN, Ava (2 mths) DOB 01/10/2025",
     "Ava Citizen", nullptr, nullptr},
    {"age in weeks for a newborn", u"CITIZEN, Ava (1 wk) DOB 07/12/2026", "Ava Citizen",
     "07/12/2026", nullptr},

    // Sex markers.
    {"sex letter after the name", u"CITIZEN, Joan F 07/08/1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"sex word after the name", u"CITIZEN, Joan Female 07/08/1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"sex and age", u"PARK, Min (M, 10y) 03/07/2016", "Min Park", "03/07/2016", nullptr},
    {"sex label", u"CITIZEN, Joan  Sex: F  DOB: 07/08/1961", "Joan Citizen", "07/08/1961", nullptr},

    // Date forms and labels.
    {"D.O.B. label", u"CITIZEN, Joan D.O.B. 07/08/1961", "Joan Citizen", "07/08/1961", nullptr},
    {"Date of birth label", u"CITIZEN, Joan Date of birth: 07/08/1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"DOB with a dash", u"CITIZEN, Joan DOB- 07/08/1961", "Joan Citizen", "07/08/1961", nullptr},
    {"dd-mm-yyyy", u"CITIZEN, Joan DOB 07-08-1961", "Joan Citizen", "07-08-1961", nullptr},
    {"dd.mm.yy after a label", u"CITIZEN, Joan DOB 07.08.61", "Joan Citizen", "07.08.61", nullptr},
    {"d/m/yy unlabelled", u"CITIZEN, Joan 7/8/61", "Joan Citizen", "7/8/61", nullptr},
    {"day month-name year after a label", u"CITIZEN, Joan DOB 7 Aug 1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"full month name after Born", u"Joan Citizen Born 7 August 1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"dd-Mon-yyyy after D.O.B.", u"CITIZEN, Joan D.O.B. 07-Aug-1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"month-name date with no label", u"CITIZEN, Joan 7 Aug 1961", "Joan Citizen", nullptr,
     "month-name dates are read only behind a birth-date label"},
    {"ISO date with no label", u"CITIZEN, Joan 1961-08-07", "Joan Citizen", nullptr,
     "year-first dates are read only behind a birth-date label"},
    {"impossible date after a label", u"CITIZEN, Joan DOB 31/02/1961", "Joan Citizen", nullptr,
     nullptr},
    {"future date after a label", u"CITIZEN, Joan DOB 07/08/2027", "Joan Citizen", nullptr,
     nullptr},
    {"date more than 130 years ago", u"CITIZEN, Joan DOB 07/08/1890", "Joan Citizen", nullptr,
     nullptr},
    {"two unlabelled dates", u"CITIZEN, Joan 07/08/1961 02/12/2026", "Joan Citizen", nullptr,
     nullptr},
    {"labelled and unlabelled dates", u"CITIZEN, Joan 07/08/1961 - Last visit 02/12/2026",
     "Joan Citizen", nullptr, nullptr},
    {"labelled DOB among other dates", u"CITIZEN, Joan DOB 07/08/1961 - Last visit 02/12/2026",
     "Joan Citizen", "07/08/1961", nullptr},
    {"visit date only", u"CITIZEN, Joan - Visit 02/12/2026", "Joan Citizen", nullptr, nullptr},
    {"appointment date right after the name", u"CITIZEN, Joan Appt 16/12/2026", nullptr, nullptr,
     nullptr},
    {"collection date labelled after the name", u"CITIZEN, Joan Collected: 02/12/2026", nullptr,
     nullptr, nullptr},
    {"print date after the DOB", u"CITIZEN, Joan DOB 07/08/1961 [Printed 16/12/2026]",
     "Joan Citizen", "07/08/1961", nullptr},
    {"date with no name", u"07/08/1961", nullptr, nullptr, nullptr},
    {"label and date with no name", u"DOB: 07/08/1961", nullptr, "07/08/1961", nullptr},
    {"date before the name", u"02/12/2026 CITIZEN, Joan", "Joan Citizen", nullptr, nullptr},
    {"mother's DOB label", u"CITIZEN, Ava - Mother's DOB 07/08/1961", nullptr, nullptr, nullptr},
    {"two labelled dates that differ", u"CITIZEN, Joan DOB 07/08/1961 DOB 08/07/1961",
     "Joan Citizen", nullptr, "two labelled dates that disagree cannot both be the birth date"},
    {"two-digit year both centuries possible", u"CITIZEN, Joan DOB 07/08/20", "Joan Citizen",
     "07/08/20", nullptr},

    // Particles, apostrophes, hyphens and accents.
    {"DE LA CRUZ", u"DE LA CRUZ, Maria", "Maria De La Cruz", nullptr, nullptr},
    {"van der Berg mixed case", u"van der Berg, Anna", "Anna Van Der Berg", nullptr, nullptr},
    {"VAN DER BERG with DOB", u"VAN DER BERG, Anna DOB 07/08/1961", "Anna Van Der Berg",
     "07/08/1961", nullptr},
    {"O'Brien mixed case", u"O'Brien, Siobhan", "Siobhan O'Brien", nullptr, nullptr},
    {"O’Brien curly mixed case", u"O’Brien, Siobhan", "Siobhan O’Brien", nullptr, nullptr},
    {"natural order with curly apostrophe", u"Genie - Siobhan O’Brien", "Siobhan O’Brien", nullptr,
     nullptr},
    {"hyphenated given name", u"CITIZEN, Mary-Jane", "Mary-Jane Citizen", nullptr, nullptr},
    {"hyphenated surname mixed case", u"Smith-Jones, Ava", "Ava Smith-Jones", nullptr, nullptr},
    {"Renée in a comma form", u"EXAMPLE, Renée", "Renée Example", nullptr, nullptr},
    {"accented caps surname", u"MÜLLER, Jürgen", "Jürgen Müller", nullptr, nullptr},
    {"Vietnamese full name", u"NGUYỄN, Thị Lan", "Thị Lan Nguyễn", nullptr, nullptr},
    {"Vietnamese Đặng", u"ĐẶNG, Minh DOB 07/08/1961", "Minh Đặng", "07/08/1961", nullptr},
    {"Irish Ó Súilleabháin", u"Ó SÚILLEABHÁIN, Aoife", "Aoife Ó Súilleabháin", nullptr, nullptr},
    {"accented natural order with Born", u"Genie | Zoë Example Born 05/06/1990", "Zoë Example",
     "05/06/1990", nullptr},
    {"José with a date", u"Zedmed - EXAMPLE, José 07/08/1961", "José Example", "07/08/1961",
     nullptr},
    {"St particle", u"ST JOHN, Oliver", "Oliver St John", nullptr, nullptr},
    {"Mac with capital inside", u"MacDONALD, Ewan", "Ewan Macdonald", nullptr, nullptr},
    {"decomposed accent", u"EXAMPLE, Rene\u0301e", "Rene\u0301e Example", nullptr, nullptr},

    // Newborns, twins and former names.
    {"baby named after the mother", u"Best Practice - BABY OF CITIZEN, Joan", nullptr, nullptr,
     nullptr},
    {"baby named after the mother, comma form", u"CITIZEN, Baby of Joan DOB 15/12/2026", nullptr,
     nullptr, "a title that names the mother may label her date as well as the baby's"},
    {"twin with a number", u"CITIZEN, Twin 2 (1 day) DOB 15/12/2026", nullptr, nullptr,
     "a twin's date belongs to two records"},
    {"form of address in brackets", u"Best Practice - CITIZEN, Joan (Mrs)", "Joan Citizen", nullptr,
     nullptr},
    {"former surname in brackets", u"CITIZEN, Joan (née BROWN)", nullptr, nullptr, nullptr},
    {"previous name label", u"CITIZEN, Joan - Previous name: BROWN, Joan", nullptr, nullptr,
     nullptr},

    // Caps surname first, one-word names and forms of address.
    {"caps surname first in Genie", u"Genie | PARK Min", "Min Park", nullptr, nullptr},
    {"caps surname first, two given names", u"PARK Min Jun 03/07/2016", "Min Jun Park",
     "03/07/2016", nullptr},
    {"given name first with caps surname", u"Best Practice - Mrs Joan CITIZEN", "Joan Citizen",
     nullptr, nullptr},
    {"given name first, caps surname and DOB", u"Mrs Joan CITIZEN DOB 07/08/1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"one caps word", u"Best Practice - CITIZEN", nullptr, nullptr, nullptr},
    {"surname with an empty given name", u"CITIZEN,", nullptr, nullptr, nullptr},
    {"form of address and surname only", u"Mrs CITIZEN", nullptr, nullptr, nullptr},
    {"Miss with a comma form", u"Miss CITIZEN, Ava", "Ava Citizen", nullptr, nullptr},

    // Trailing tags, long titles and odd characters.
    {"read-only tag", u"CITIZEN, Joan [Read only]", "Joan Citizen", nullptr, nullptr},
    {"locked tag with DOB", u"CITIZEN, Joan DOB 07/08/1961 [Locked]", "Joan Citizen", "07/08/1961",
     nullptr},
    {"modified star", u"*CITIZEN, Joan - Best Practice", "Joan Citizen", nullptr, nullptr},
    {"not responding", u"Best Practice - CITIZEN, Joan (Not Responding)", "Joan Citizen", nullptr,
     nullptr},
    {"alert words in their own bracket", u"CITIZEN, Joan [Allergies] DOB 07/08/1961",
     "Joan Citizen", "07/08/1961", nullptr},
    {"deceased flag", u"CITIZEN, Joan (Deceased) DOB 07/08/1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"minus signs as separators", u"Best Practice \u2212 CITIZEN, Joan", "Joan Citizen", nullptr,
     nullptr},
    {"figure dash as separator", u"Genie \u2012 Joan Citizen", "Joan Citizen", nullptr, nullptr},
    {"non-breaking spaces", u"CITIZEN,\u00a0Joan\u00a0DOB\u00a007/08/1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"tab between name and label", u"CITIZEN, Joan\tDOB: 07/08/1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"very long title with the patient first",
     u"Best Practice - CITIZEN, Joan  DOB: 07/08/1961 - Clinical - Progress Notes - Past History - "
     u"Medications - Immunisations - Results - Correspondence - Recalls - Reminders - Actions - "
     u"Documents - Billing - Appointments - Notes",
     "Joan Citizen", "07/08/1961", nullptr},
    {"digits in the surname", u"CITIZEN2, Joan", nullptr, nullptr, nullptr},
    {"only separators", u" - | - ", nullptr, nullptr, nullptr},
    {"empty", u"", nullptr, nullptr, nullptr},
    {"place name", u"Melbourne - Google Maps - Google Chrome", nullptr, nullptr, nullptr},
    {"Windows Explorer folder named for a patient", u"CITIZEN Joan - File Explorer", nullptr,
     nullptr, "a folder's name is not a record"},
    {"Teams chat with a colleague", u"Chat | Kate Example | Microsoft Teams", nullptr, nullptr,
     "a chat program's title names a colleague"},
    {"Best Practice name inside another word", u"BestPracticeGuide - Notepad", nullptr, nullptr,
     nullptr},

    // Another person's date reaching the patient through a later segment.
    {"emergency contact named with a date",
     u"CITIZEN, Joan - Emergency contact: BROWN, Sam DOB 01/01/1950", nullptr, nullptr, nullptr},
    {"grandmother named on the child's record",
     u"CITIZEN, Ava - Grandmother: CITIZEN, Joan DOB 07/08/1961", nullptr, nullptr, nullptr},
    {"child named on the mother's record", u"CITIZEN, Joan - Child: CITIZEN, Ava DOB 14/12/2026",
     nullptr, nullptr, nullptr},
    {"relative's date with no name", u"CITIZEN, Joan - Mother-in-law DOB 01/01/1940", nullptr,
     nullptr, nullptr},
    {"grandparent's date with no name", u"CITIZEN, Ava - Grandma DOB 01/01/1950", nullptr, nullptr,
     "the title speaks of a second person, so neither its name nor its date is surely the "
     "patient's"},
    {"twins' birth on the mother's record", u"CITIZEN, Joan - Twins born 14/12/2026", nullptr,
     nullptr, nullptr},
    {"infant's birth on the mother's record",
     u"Best Practice - CITIZEN, Joan - Infant born 14/12/2026", nullptr, nullptr, nullptr},
    {"patient label, the date marked as the mother's",
     u"Patient: CITIZEN, Ava - DOB 07/08/1961 (Mother)", "Ava Citizen", nullptr,
     "the word after the date says whose it is"},
    {"patient label, the date marked as the guardian's",
     u"Patient: PARK, Min - DOB 01/01/1985 (Guardian)", "Min Park", nullptr,
     "the word after the date says whose it is"},
    {"patient label over two names", u"Patient: PARK, Min / BROWN, Amelia", nullptr, nullptr,
     "the label heads a list of two, not exactly one name"},
    {"patient label, the mother's date in her own bracket",
     u"Patient: CITIZEN, Ava (Mother: CITIZEN, Joan DOB 07/08/1961)", "Ava Citizen", nullptr,
     nullptr},
    {"previous and current patients", u"Genie - Previous: CITIZEN, Joan - Current: PARK, Min",
     nullptr, nullptr, nullptr},

    // Dates right after the name that are not birth dates.
    {"appointment time after the date", u"CITIZEN, Joan 15/12/2026 10:30", "Joan Citizen", nullptr,
     "a time after a date makes it an appointment's or a collection's"},
    {"appointment date and time in their own segment", u"Genie - Joan Citizen - 16/12/2026 10:30",
     "Joan Citizen", nullptr, "a time after a date makes it an appointment's or a collection's"},
    {"last visit named in a bracket after the date", u"CITIZEN, Joan 07/08/1961 (Last visit)",
     "Joan Citizen", nullptr, "the words beside the date name another date"},
    {"collection named in a bracket after the date", u"CITIZEN, Joan 02/12/2026 (Collected)",
     "Joan Citizen", nullptr, "the words beside the date name another date"},
    {"last visit named in the next segment", u"CITIZEN, Joan 07/08/1961 - Last visit",
     "Joan Citizen", nullptr, "the words beside the date name another date"},
    {"appointment tag after the date", u"CITIZEN, Joan 16/12/2026 [Appointment]", "Joan Citizen",
     nullptr, "the words beside the date name another date"},
    {"collection tag after the date", u"CITIZEN, Joan 02/12/2026 [Collected]", "Joan Citizen",
     nullptr, "the words beside the date name another date"},
    {"abbreviated collection date after the name", u"CITIZEN, Joan Coll 02/12/2026", nullptr,
     nullptr, nullptr},
    {"received date after the name", u"CITIZEN, Joan Rec'd 02/12/2026", nullptr, nullptr, nullptr},
    {"last menstrual period after the name", u"CITIZEN, Joan LMP 01/11/2026", nullptr, nullptr,
     nullptr},
    {"date of death after the name", u"Genie - CITIZEN, Joan Died 02/12/2026", nullptr, nullptr,
     nullptr},
    {"booking date after the name", u"CITIZEN, Joan Booked 16/12/2026", nullptr, nullptr, nullptr},
    {"arrival in the waiting room", u"Zedmed - Waiting Room - CITIZEN, Joan Arrived 16/12/2026",
     nullptr, nullptr, nullptr},

    // Stated ages.
    {"bare age in brackets after the date disagrees", u"CITIZEN, Joan 07/08/1961 (64)",
     "Joan Citizen", nullptr,
     "a bare number in brackets beside the name is how Medical Director states the age"},
    {"bare age before a labelled date disagrees",
     u"MD3 -- CITIZEN, Joan (45) DOB 07/08/1961 - Medical Director", "Joan Citizen", nullptr,
     "a bare number in brackets beside the name is how Medical Director states the age"},
    {"age and a capital M for male", u"CITIZEN, David 56 M DOB 01/02/1970", "David Citizen",
     "01/02/1970", nullptr},
    {"age written y/o", u"CITIZEN, Joan 65 y/o DOB 07/08/1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"years and months run together", u"PARK, Min 10y5m DOB 03/07/2016", "Min Park", "03/07/2016",
     nullptr},
    {"age in its own segment disagrees",
     u"Best Practice - CITIZEN, Joan - DOB: 07/08/1961 - Age: 64", "Joan Citizen", nullptr,
     nullptr},
    {"years and months one month out",
     u"Best Practice - CITIZEN, Joan - DOB: 07/08/1961 (65 years 3 months)", "Joan Citizen",
     nullptr, nullptr},
    {"newborn aged in days", u"CITIZEN, Ava (2 days) DOB 14/12/2026", "Ava Citizen", "14/12/2026",
     nullptr},
    {"newborn a day out", u"CITIZEN, Ava (1 day) DOB 14/12/2026", "Ava Citizen", nullptr, nullptr},
    {"baby aged in weeks", u"CITIZEN, Ava (4 wks) DOB 14/11/2026", "Ava Citizen", "14/11/2026",
     nullptr},
    {"baby a week out", u"CITIZEN, Ava (5 wks) DOB 14/11/2026", "Ava Citizen", nullptr, nullptr},
    {"born today", u"Best Practice - CITIZEN, Ava  DOB: 16/12/2026", "Ava Citizen", "16/12/2026",
     nullptr},
    {"caps surname first, hyphenated given name, age agrees",
     u"Medical Director | PARK Min-Jun 03-07-2016 (10 yrs 5 mths)", "Min-Jun Park", "03-07-2016",
     nullptr},
    {"sex and age spelled out in a bracket", u"CITIZEN, Joan (Female, 65 years) DOB 07/08/1961",
     "Joan Citizen", "07/08/1961", nullptr},
    {"age in its own segment before the date", u"Genie - Joan Citizen | Age 65 | 07/08/1961",
     "Joan Citizen", "07/08/1961", nullptr},

    // Clinicians, users and other people taken for the patient.
    {"midwife", u"Genie - Midwife Kate Example", nullptr, nullptr, nullptr},
    {"registrar", u"Genie - Registrar Kate Example", nullptr, nullptr, nullptr},
    {"locum", u"Zedmed - Locum Kate Example", nullptr, nullptr, nullptr},
    {"Sr for a nursing sister", u"Genie - Sr Kate Example", nullptr, nullptr, nullptr},
    {"clinician with post-nominals", u"Kate Example MBBS FRACGP - Genie", nullptr, nullptr,
     nullptr},
    {"appointment book of a clinician", u"Appointment Book - Kate Example - 16/12/2026", nullptr,
     nullptr, "a schedule screen names the clinician whose day it shows"},
    {"inbox of a clinician", u"Inbox - Kate Example", nullptr, nullptr,
     "an inbox belongs to the clinician or user it names"},
    {"clinician after the patient's record",
     u"Best Practice - CITIZEN, Joan  (65 yrs)  DOB: "
     u"07/08/1961 - Dr Kate Example",
     nullptr, nullptr, nullptr},
    {"remote-support session", u"Kate Example (123 456 789) - TeamViewer", nullptr, nullptr,
     "a remote-support session names the person at the other end"},
    {"Outlook contact card", u"Kate Example - Contact", nullptr, nullptr,
     "a contact card is not a record"},
    {"social profile in a browser", u"Kate Example | LinkedIn - Google Chrome", nullptr, nullptr,
     "a profile page is not a record"},
    {"web search in capitals", u"Joan Citizen - Google Search - Google Chrome", nullptr, nullptr,
     "a search box's words are not a record"},
    {"form of address Rev", u"Best Practice - Rev John EXAMPLE", "John Example", nullptr,
     "Rev is a form of address, as Mrs is; kept, it would print as a given name"},
    {"junior", u"CITIZEN, John Jr", nullptr, nullptr,
     "Jr tells him from his father of the same name; without it the name may be the father's"},

    // Words that are not a name.
    {"Save As dialog", u"Save As", nullptr, nullptr, nullptr},
    {"Google sign-in page", u"Sign In - Google Accounts - Google Chrome", nullptr, nullptr,
     nullptr},
    {"Windows Security prompt", u"Windows Security", nullptr, nullptr, nullptr},
    {"Best Practice current medications", u"Best Practice - Current Rx", nullptr, nullptr, nullptr},
    {"Best Practice certificate dialog", u"Best Practice - Sick Certificate", nullptr, nullptr,
     nullptr},
    {"Genie chronic disease screen", u"Genie - Chronic Disease", nullptr, nullptr, nullptr},
    {"therapeutic guidelines in a browser", u"Therapeutic Guidelines - Google Chrome", nullptr,
     nullptr, nullptr},
    {"medicines site with a caps word first", u"NPS MedicineWise - Google Chrome", nullptr, nullptr,
     nullptr},
    {"regional pathways site", u"Murray HealthPathways - Google Chrome", nullptr, nullptr, nullptr},
    {"pathology portal", u"Sonic Dx - Results - Google Chrome", nullptr, nullptr, nullptr},
    {"LibreOffice letter named for the patient", u"CITIZEN, Joan referral.odt - LibreOffice Writer",
     nullptr, nullptr, nullptr},
    {"family account", u"Zedmed - Accounts - CITIZEN Family", nullptr, nullptr, nullptr},
    {"health care card flag after the given name", u"CITIZEN, Joan HCC 07/08/1961", nullptr,
     nullptr, nullptr},
    {"Indigenous status flag after the surname", u"Joan Citizen ATSI", nullptr, nullptr, nullptr},
    {"program name joined to the surname", u"Genie-CITIZEN, Joan", nullptr, nullptr,
     "the surname joined to the program's name cannot be told from a double surname"},
    {"name cut by the program with an ellipsis", u"Best Practice - CITIZEN, Joan Mary Eli\u2026",
     nullptr, nullptr, nullptr},

    // Ordinary patient titles that must keep their values.
    {"MDI frame with the record in square brackets", u"MedicalDirector Clinical - [CITIZEN, Joan]",
     "Joan Citizen", nullptr, nullptr},
    {"MDI frame with the record and its DOB",
     u"MedicalDirector Clinical - [CITIZEN, Joan  DOB: 07/08/1961]", "Joan Citizen", "07/08/1961",
     nullptr},
    {"portal with Patient Name label",
     u"Patient Name: CITIZEN, Joan DOB: 07/08/1961 - Google Chrome", "Joan Citizen", "07/08/1961",
     nullptr},
    {"browser title in direction marks", u"\u200EJoan Citizen\u200E - Google Chrome",
     "Joan Citizen", nullptr, nullptr},
    {"caps surname first with Mc", u"Medical Director | McKENZIE Ewan 12-03-1980", "Ewan McKenzie",
     "12-03-1980", nullptr},
    {"Vietnamese surname Le after the given name", u"Genie - Hoa LE", "Hoa Le", nullptr, nullptr},
    {"Vietnamese surname Do first in capitals", u"Medical Director | DO Thanh 12-03-1980",
     "Thanh Do", "12-03-1980", nullptr},
    {"Chinese surname Lo in mixed case", u"Genie | Mei Lo", "Mei Lo", nullptr, nullptr},
    {"Korean surname Son", u"Best Practice - SON, Min-ji  DOB: 01/02/1990", "Min-ji Son",
     "01/02/1990", nullptr},
    {"surname Day", u"Best Practice - DAY, Olivia", "Olivia Day", nullptr, nullptr},
    {"Chinese surname Mo", u"Best Practice - MO, Lin", "Lin Mo", nullptr, nullptr},
    {"Cantonese surname Man", u"Best Practice - MAN, Wai Kit", "Wai Kit Man", nullptr, nullptr},
    {"surname Holder", u"Best Practice - HOLDER, Kate", "Kate Holder", nullptr, nullptr},
    {"surname Page in natural order", u"Genie - Rachel Page", "Rachel Page", nullptr, nullptr},
    {"surname Best first in capitals", u"Medical Director | BEST Oliver 12-03-1980", "Oliver Best",
     "12-03-1980", nullptr},
    {"Maori surname with Te", u"Best Practice - TE WHATA, H\u0113mi", "H\u0113mi Te Whata", nullptr,
     nullptr},
    {"Spanish double surname", u"Best Practice - GARC\u00CDA L\u00D3PEZ, Mar\u00EDa Jos\u00E9",
     "Mar\u00EDa Jos\u00E9 Garc\u00EDa L\u00F3pez", nullptr, nullptr},
    {"Filipino surname Dela Cruz", u"Best Practice - DELA CRUZ, Juan", "Juan Dela Cruz", nullptr,
     nullptr},
    {"surname De Los Santos", u"Best Practice - DE LOS SANTOS, Maria", "Maria De Los Santos",
     nullptr, nullptr},
    {"Turkish dotted capital I", u"Best Practice - \u00C7EL\u0130K, Ay\u015Fe",
     "Ay\u015Fe \u00C7elik", nullptr, nullptr},
    {"Polish L with stroke", u"Best Practice - \u0141UKASZEWICZ, Pawe\u0142  DOB: 07/08/1961",
     "Pawe\u0142 \u0141ukaszewicz", "07/08/1961", nullptr},
    {"Welsh circumflex with Born", u"Genie | Si\u00E2n Example Born 05/06/1990",
     "Si\u00E2n Example", "05/06/1990", nullptr},
    {"Spanish accents with DOB",
     u"Best Practice - GONZ\u00C1LEZ, Jos\u00E9 \u00C1ngel DOB 07/08/1961",
     "Jos\u00E9 \u00C1ngel Gonz\u00E1lez", "07/08/1961", nullptr},
    {"Danish letters", u"Best Practice - \u00D8STERG\u00C5RD, S\u00F8ren",
     "S\u00F8ren \u00D8sterg\u00E5rd", nullptr, nullptr},
    {"Maori macrons in natural order", u"Genie - T\u0101ne Ng\u0101ta", "T\u0101ne Ng\u0101ta",
     nullptr, nullptr},
    {"Irish accent with age and DOB",
     u"Best Practice - O'CONNOR, Siobh\u00E1n  (65 yrs)  DOB: 07/08/1961", "Siobh\u00E1n O'Connor",
     "07/08/1961", nullptr},
    {"Arabic surname with a hyphen", u"Best Practice - AL-HASSAN, Omar DOB 07/08/1961",
     "Omar Al-Hassan", "07/08/1961", nullptr},
    {"Lebanese surname with El", u"Best Practice - EL KHOURY, Rania", "Rania El Khoury", nullptr,
     nullptr},
    {"hyphens and an apostrophe in natural order", u"Genie - Anne-Marie O'NEILL-SMITH",
     "Anne-Marie O'Neill-Smith", nullptr, nullptr},
    {"caps surname first with an apostrophe", u"Medical Director | O'BRIEN Siobhan 07-08-1961",
     "Siobhan O'Brien", "07-08-1961", nullptr},
    {"English name in brackets after the given names",
     u"Zedmed - WONG, Wai Kit (Kevin) DOB 12/03/1980", "Wai Kit Wong", "12/03/1980", nullptr},
    {"Vietnamese middle name Van", u"Best Practice - NGUYEN, Van Minh (65 yrs) DOB: 07/08/1961",
     "Van Minh Nguyen", "07/08/1961", nullptr},
    {"Master before a boy's name", u"Master Min PARK 03/07/2016", "Min Park", "03/07/2016",
     nullptr},
    {"lock tag naming the user", u"CITIZEN, Joan (65 yrs) DOB 07/08/1961 [Locked by Kate Example]",
     "Joan Citizen", "07/08/1961", "the tag names who holds the record, not a second patient"},
    {"sex, DOB and Medicare in their own segments",
     u"Best Practice - CITIZEN, Joan | Sex: F | DOB: 07/08/1961 | Medicare 2123 45670 1",
     "Joan Citizen", "07/08/1961", nullptr},
    {"Date of Birth label in its own segment", u"CITIZEN, Joan - Date of Birth - 07/08/1961",
     "Joan Citizen", "07/08/1961", nullptr},
    {"gender X in a bracket", u"CITIZEN, Alex (X) DOB 07/08/1961", "Alex Citizen", "07/08/1961",
     nullptr},
    {"month in capitals, two-digit year", u"CITIZEN, Joan DOB: 07-AUG-61", "Joan Citizen",
     "07/08/1961", nullptr},
    {"ordinal day and full month", u"CITIZEN, Joan DOB: 7th August 1961", "Joan Citizen",
     "07/08/1961", nullptr},
};

// Without this line the rows would not run. ValuesIn takes the size from the array, so a new row
// is picked up by itself. No name generator is given, so tests are numbered from 0 by position, as
// in Desktops/DesktopTitle.GivesOnlyWhatTheTitleSays/0; a row inserted in the middle renumbers all
// that follow, which matters to anyone who filters by number. The situation texts contain spaces
// and punctuation and could not serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTitle, ::testing::ValuesIn(TITLE_CASES));

// ---------------------------------------------------------------------------------------------
// Window fields: the control texts in reading order, written "text | text | ...".

struct FieldsCase {
    // Shown only in failure output, like its counterpart for titles. Several rows here use the
    // same labels and dates in a different order, so this text should name the order or the owner
    // that is being tested, which is hard to see from the joined string alone.
    const char* situation;
    // One string for the whole window, cut into separate control texts by texts_of before the
    // search. The separator is a bar with a space on each side, so a control text that itself
    // contains that sequence cannot be written here. Colons are part of the texts and matter:
    // "DOB" and "DOB:" lead to different results in otherwise similar rows.
    const char16_t* texts;
    // There is no name beside it because the function under test returns a date only. nullptr
    // covers two kinds of row: those in which no acceptable date is present, such as "DOB |
    // 31/02/1961", and those in which a date is present but its owner is in doubt, such as
    // "07/08/1961 | DOB".
    const char* dob;          // nullptr: none
    // Most useful where a plausible date is refused. In "Appointment | 16/12/2026 10:30 | DOB |
    // 07/08/1961" a person would guess the second date, and the reason given is what keeps a later
    // change from making the same guess.
    const char* safe_because; // nullptr: the rules decide the case
};

// Declared beside FieldsCase so that GoogleTest's lookup finds it for this type; the version for
// titles does not apply, since the two structs are unrelated. The texts are printed still joined,
// which shows in one line which label stands before and after each date, and that order decides
// the case.
void PrintTo(const FieldsCase& c, std::ostream* os) {
    *os << c.situation << " [" << QString::fromUtf16(c.texts).toStdString() << "]";
    // A row without a reason is one the capture rules settle by themselves, so nothing is
    // appended. The check also keeps a null pointer out of the stream.
    if (c.safe_because) {
        *os << " (open; safe because " << c.safe_because << ")";
    }
}

// Turns one row into the list a window would yield: "DOB: | 07/08/1961 (65 yrs)" becomes the two
// texts "DOB:" and "07/08/1961 (65 yrs)". Adjacent literals are joined by the compiler before this
// runs, so a row may break inside the separator, as the one that ends a literal with "DOB: " and
// begins the next with "| 07/08/1961" does; together they still hold the full separator.
QStringList texts_of(const char16_t* joined) {
    // Both spaces belong to the separator. A bar without them stays inside its text, and leaving
    // them out of the pattern would give texts with stray blanks at their ends, since nothing is
    // trimmed here. Empty parts are kept, which is split's default, so two separators with nothing
    // between them would yield an empty control text and not close the gap between its neighbours.
    return QString::fromUtf16(joined).split(QStringLiteral(" | "));
}

// A fixture of its own because the row type differs: GetParam here has to return a FieldsCase. It
// also keeps the numbering of these rows separate from that of the titles, so adding a title does
// not rename a test in this group.
class DesktopFields : public ::testing::TestWithParam<FieldsCase> {};

// Checks that a date is taken only when its label clearly owns it. In "DOB: | 07/08/1961 | Last
// visit: | 02/12/2026" the form starts with a label, the date follows the birth label directly,
// and 07/08/1961 is expected. In "07/08/1961 | DOB | 02/12/2026 | Last visit" the same label
// stands between two dates, and taking the one after it would give the last visit, so nothing is
// expected.
TEST_P(DesktopFields, GivesOnlyTheDateTheLabelOwns) {
    // Bound by reference as in the title test; GoogleTest owns the row for as long as this test
    // runs.
    const FieldsCase& c = GetParam();
    // The steps run from the inside out: the row is split, the list is searched on the fixed day,
    // and the found text is brought to the same form as the expected one. "D.O.B. | 1961-08-07"
    // therefore passes against "07/08/1961" although the spelling on the window is year first. A
    // search that found nothing gives (none) and matches only a row with nullptr.
    EXPECT_EQ(date_shown(find_dob_in_text_list(texts_of(c.texts), TODAY)), date_shown(c.dob));
}

// Rows are best read in pairs, where one small difference changes the answer. "DOB | 07/08/1961"
// at the end of a form gives its date, but "DOB | 07/08/1961 | Last visit" gives none, because
// without a colon the date may belong to the label after it. A heading such as Guardian rules out
// the date below it, while a Mother heading that comes after the patient's own date does not. For
// "DOB | 07/08/61" the year 2061 would be in the future, which leaves 1961.
const FieldsCase FIELDS_CASES[] = {
    {"label then value", u"Surname | CITIZEN | Given | Joan | DOB | 07/08/1961", "07/08/1961",
     nullptr},
    {"label with a colon, value with the age", u"DOB: | 07/08/1961 (65 yrs)", "07/08/1961",
     nullptr},
    {"last visit before the DOB", u"Last visit: | 02/12/2026 | DOB: | 07/08/1961 (65 yrs)",
     "07/08/1961", nullptr},
    {"values before their labels", u"07/08/1961 | DOB | 02/12/2026 | Last visit", nullptr, nullptr},
    {"value before the label, nothing after", u"07/08/1961 | DOB", nullptr, nullptr},
    {"date followed by a trailing label", u"DOB | 07/08/1961 | Last visit", nullptr, nullptr},
    {"labels first, next label owns the next date", u"DOB: | 07/08/1961 | Last visit: | 02/12/2026",
     "07/08/1961", "the form starts with a label, so each label owns the text after it"},
    {"labels first, sex after the date", u"DOB: | 07/08/1961 | Sex: | Female", "07/08/1961",
     "the form starts with a label, so each label owns the text after it"},
    {"the label's own text", u"Name: CITIZEN, Joan | DOB: 07/08/1961 | Phone: 0400 000 000",
     "07/08/1961", nullptr},
    {"label text with the age", u"DOB 07/08/1961 (65)", "07/08/1961", nullptr},
    {"policy holder's date", u"Policy holder | CITIZEN, Joan | Policy holder DOB | 07/08/1961",
     nullptr, nullptr},
    {"cardholder's date", u"Cardholder DOB: | 01/01/1950", nullptr, nullptr},
    {"guardian heading", u"Guardian | Name: | PARK, Jae | DOB: | 01/01/1985", nullptr, nullptr},
    {"mother heading on a baby's record, mother first",
     u"Mother | Name: | CITIZEN, Joan | DOB: | 07/08/1961 | Baby | Name: | CITIZEN, Ava | DOB: | "
     u"14/12/2026",
     nullptr, "where a heading's reach ends is not shown, so either date may be the mother's"},
    {"patient first, mother heading after",
     u"Patient | Name: | CITIZEN, Ava | DOB: | 14/12/2026 | Mother | Name: | CITIZEN, Joan | DOB: "
     u"| 07/08/1961",
     "14/12/2026", nullptr},
    {"next of kin heading", u"Next of kin | BROWN, Sam | Phone | 0400 000 000 | DOB | 01/01/1950",
     nullptr, nullptr},
    {"emergency contact label", u"Emergency contact DOB | 01/01/1950", nullptr, nullptr},
    {"partner heading", u"Partner | DOB | 01/01/1960", nullptr, nullptr},
    {"spouse label", u"Spouse DOB: | 01/01/1960", nullptr, nullptr},
    {"father's label", u"Father's D.O.B. | 01/01/1960", nullptr, nullptr},
    {"parent heading", u"Parent | DOB: | 01/01/1985", nullptr, nullptr},
    {"referrer heading", u"Referrer | Dr Alan Example | DOB | 01/01/1960", nullptr, nullptr},
    {"another person's date before the patient's label",
     u"Mother's DOB | 07/08/1961 | DOB | 03/03/2019", nullptr,
     "a date stands on both sides of the patient's label"},
    {"two DOB labels with different dates", u"DOB | 07/08/1961 | DOB | 03/03/2019", nullptr,
     "two birth dates on one window cannot both be the patient's"},
    {"appointment before the DOB", u"Appointment | 16/12/2026 10:30 | DOB | 07/08/1961", nullptr,
     "a label without a colon between two dates may own either of them"},
    {"date reached through another text", u"DOB | Sex | 07/08/1961 | F", nullptr, nullptr},
    {"date reached through the age", u"DOB: | Age: | 07/08/1961", nullptr, nullptr},
    {"label with no date near it", u"DOB: | Last visit: | 02/12/2026", nullptr, nullptr},
    {"last visit only", u"Last visit: 02/12/2026", nullptr, nullptr},
    {"collection date only", u"Collected | 02/12/2026", nullptr, nullptr},
    {"month-name date after the label", u"Date of birth | 7 Aug 1961", "07/08/1961", nullptr},
    {"dd-Mon-yyyy after the label", u"DOB: | 07-Aug-1961", "07/08/1961", nullptr},
    {"ISO date after the label", u"D.O.B. | 1961-08-07", "07/08/1961", nullptr},
    {"dots", u"Date of Birth | 07.08.1961", "07/08/1961", nullptr},
    {"two-digit year that only one century allows", u"DOB | 07/08/61", "07/08/1961", nullptr},
    {"Born label", u"Born: | 07/08/1961", "07/08/1961", nullptr},
    {"menu accelerator in the label", u"&DOB: | 07/08/1961", "07/08/1961", nullptr},
    {"future date", u"DOB | 07/08/2027", nullptr, nullptr},
    {"impossible date", u"DOB | 31/02/1961", nullptr, nullptr},
    {"patient, date and the doctor after",
     u"Patient | CITIZEN, Joan | DOB | 07/08/1961 | Doctor | Dr Alan Example", nullptr,
     "a label without a colon whose date is followed by another label may be a form that puts "
     "values before labels"},
    {"unlabelled dates only", u"CITIZEN, Joan | 07/08/1961 | 02/12/2026", nullptr, nullptr},
    {"the only date, unlabelled", u"CITIZEN, Joan | 07/08/1961", nullptr, nullptr},
    {"date after the label among other words", u"DOB: | Last visit 02/12/2026", nullptr, nullptr},
};

// Shares its prefix with the other two groups without a clash, because the full test name also
// contains the fixture's name. It has to come after the table, whose array it reads, and as there,
// a test's number is the row's position counted from 0.
INSTANTIATE_TEST_SUITE_P(Desktops, DesktopFields, ::testing::ValuesIn(FIELDS_CASES));

// ---------------------------------------------------------------------------------------------
// OCR screens: the recognised lines, top to bottom.

struct ScreenCase {
    // Printed as the heading of a failing screen, above its lines. It should say whose block is
    // whose where two people appear, because the recognised text alone often does not make the
    // intended patient obvious.
    const char* situation;
    // The whole screen as one string, with a line feed between lines and no splitting by the test.
    // Line breaks are part of the case: a name directly above the birth-date line is expected with
    // it, and an empty line, as between the mother's and the baby's block, is written as two line
    // feeds in a row.
    const char16_t* lines;
    // Expected only when the screen leaves one person to choose. The same name shown twice still
    // counts as one: "CITIZEN, Joan", "Summary", "CITIZEN, Joan" expects Joan Citizen. Two
    // different names with no birth date, "CITIZEN, Joan" and "PARK, Min", expect nullptr, since
    // nothing tells which record is open.
    const char* name;         // nullptr: none
    // May be expected without a name. In "CITIZEN, Joan", "MRN 12345", "DOB: 07/08/1961" another
    // line parts the name from the date; the row wants the date alone, so the nurse has to enter
    // the name. The other way round, two birth-date lines under one name leave the name and drop
    // both dates.
    const char* dob;          // nullptr: none
    // Explains above all the rows where both values are withheld though a person could read them
    // off the screen. Loosening such a row means accepting the risk its reason describes, so the
    // reason should be reread before the expected values are changed.
    const char* safe_because; // nullptr: the rules decide the case
};

// Differs from the other two printers in layout: the screen text spans lines, so it goes after the
// situation and its reason, starting on a line of its own. Printed inside brackets on one line,
// the first recognised line would be shifted against the rest and the layout that decides the case
// would be hard to see.
void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.situation;
    // The reason comes before the screen text and not after it, so that it stays next to the
    // situation and cannot be taken for another recognised line. Rows without one skip it, since a
    // null pointer must not be streamed.
    if (c.safe_because) {
        *os << " (open; safe because " << c.safe_because << ")";
    }
    *os << "\n" << QString::fromUtf16(c.lines).toStdString();
}

// Binds the screen rows to their test. As with the other fixtures nothing is set up or shared, so
// a screen is parsed with no memory of the one before it in the table.
class DesktopScreen : public ::testing::TestWithParam<ScreenCase> {};

// Checks that name and date come from the same person's block or are withheld. "CITIZEN, Joan"
// above "DOB: 07/08/1961" expects both. With "Mother" and her block put above "CITIZEN, Ava" and
// "DOB: 14/12/2026", neither value is expected: the screen holds two names and two dates, and
// pairing the wrong ones would put one person's date beside another's name.
TEST_P(DesktopScreen, GivesOneBlocksPatient) {
    // The row stays owned by GoogleTest; only its pointers are read below, and they refer to
    // literals that outlive the test.
    const ScreenCase& c = GetParam();
    // The text goes in unsplit because the parser needs the line structure: which line stands
    // directly above the birth date is what ties a name to it. The fixed day is needed here too,
    // since "DOB: 07/08/2027" has to count as a future date on each run, leaving the name without
    // a date.
    const OcrPatient patient = parse_zedmed_ocr_text(QString::fromUtf16(c.lines), TODAY);
    // Accents and particles are checked here as strictly as for titles: "DE LA CRUZ, Maria" must
    // come out as three surname words after the given name. The casing of those words is not,
    // since it is folded away on both sides. The check does not stop the test, so the date is
    // still reported when the name is wrong.
    EXPECT_EQ(name_shown(patient.name), name_shown(c.name));
    // Guards against a date taken for want of a better one. For "CITIZEN, Joan" followed by
    // "Collected: 02/12/2026", or by a bare "07/08/1961" with no label, the row expects the name
    // and no date, so any date the parser returned would appear against (none).
    EXPECT_EQ(date_shown(patient.dob), date_shown(c.dob));
}

// Many rows vary one basic screen, a name line above a birth-date line. A later "Last visit:
// 02/12/2026" changes nothing, but the same line placed between name and date costs the name, as a
// record number there does. Naming a second person anywhere, be it a mother, a guardian or the
// requesting doctor, costs both values, even when the patient's own block is whole. New rows
// should keep to one change each, so that a failure points at one rule.
const ScreenCase SCREEN_CASES[] = {
    {"name line above the DOB line", u"CITIZEN, Joan\nDOB: 07/08/1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"name and DOB on one line", u"CITIZEN, Joan DOB: 07/08/1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"Zedmed screen with menus and an address",
     u"File Edit View Patient Tools Help\nCITIZEN, Joan\nDOB: 07/08/1961 Age: 65\nAddress: 1 "
     u"Example St",
     "Joan Citizen", "07/08/1961", nullptr},
    {"last visit after the DOB", u"CITIZEN, Joan\nDOB: 07/08/1961\nLast visit: 02/12/2026",
     "Joan Citizen", "07/08/1961", nullptr},
    {"last visit before the DOB", u"CITIZEN, Joan\nLast visit: 02/12/2026\nDOB: 07/08/1961",
     nullptr, "07/08/1961", nullptr},
    {"baby's record with the mother's block first",
     u"Mother\nCITIZEN, Joan\nDOB: 07/08/1961\n\nCITIZEN, Ava\nDOB: 14/12/2026", nullptr, nullptr,
     nullptr},
    {"baby's record naming the mother below",
     u"CITIZEN, Ava\nDOB: 14/12/2026\nMother: CITIZEN, Joan", nullptr, nullptr,
     "the screen names two people, and a date without its person's name may go on the other's "
     "tube"},
    {"two DOB lines for one name", u"CITIZEN, Joan\nDOB: 07/08/1961\nDOB: 03/03/2019",
     "Joan Citizen", nullptr, "only one person is named; which date is hers is not"},
    {"date marked as the mother's", u"CITIZEN, Joan\nDOB: 07/08/1961 (Mother)", nullptr, nullptr,
     "the block is the mother's, so its name is hers too"},
    {"date marked NOK", u"BROWN, Sam\nDOB: 01/01/1950 NOK", nullptr, nullptr,
     "the block is the next of kin's"},
    {"name two lines above", u"CITIZEN, Joan\nMRN 12345\nDOB: 07/08/1961", nullptr, "07/08/1961",
     nullptr},
    {"month-name date", u"CITIZEN, Joan\nDOB: 7 Aug 1961", "Joan Citizen", "07/08/1961", nullptr},
    {"dd-Mon-yyyy date", u"CITIZEN, Joan\nD.O.B. 07-Aug-1961", "Joan Citizen", "07/08/1961",
     nullptr},
    {"ISO date after Date of birth", u"CITIZEN, Joan\nDate of birth: 1961-08-07", "Joan Citizen",
     "07/08/1961", nullptr},
    {"Born label", u"CITIZEN, Joan\nBorn: 07/08/1961", "Joan Citizen", "07/08/1961", nullptr},
    {"Vietnamese caps surname", u"NGUYỄN, Lan\nDOB: 07/08/1961", "Lan Nguyễn", "07/08/1961",
     nullptr},
    {"curly apostrophe", u"O’BRIEN, Siobhan\nDOB: 07/08/1961", "Siobhan O’Brien", "07/08/1961",
     nullptr},
    {"accented given name", u"EXAMPLE, Renée\nDOB: 05/06/1990", "Renée Example", "05/06/1990",
     nullptr},
    {"Đặng", u"ĐẶNG, Minh\nDOB: 07/08/1961", "Minh Đặng", "07/08/1961", nullptr},
    {"particle surname", u"DE LA CRUZ, Maria\nDOB: 07/08/1961", "Maria De La Cruz", "07/08/1961",
     nullptr},
    {"future date", u"CITIZEN, Joan\nDOB: 07/08/2027", "Joan Citizen", nullptr, nullptr},
    {"waiting room list",
     u"Waiting Room\nCITIZEN, Joan 10:30\nPARK, Min 10:45\nBROWN, Amelia 11:00", nullptr, nullptr,
     nullptr},
    {"appointment list with two patients and dates",
     u"PARK, Min\nDOB: 03/07/2016\nBROWN, Amelia\nDOB: 03/03/2019", nullptr, nullptr, nullptr},
    {"patient label on the line", u"Patient: CITIZEN, Joan DOB: 07/08/1961", "Joan Citizen",
     "07/08/1961", nullptr},
    {"policy holder's block", u"Policy holder: CITIZEN, Joan\nDOB: 07/08/1961", nullptr, nullptr,
     nullptr},
    {"guardian's block after the child's",
     u"PARK, Min\nDOB: 03/07/2016\nGuardian: PARK, Jae\nDOB: 01/01/1985", nullptr, nullptr,
     nullptr},
    {"clinician named above the patient",
     u"Provider: Dr EXAMPLE, Alan\nCITIZEN, Joan\nDOB: 07/08/1961", nullptr, nullptr,
     "the screen names two people, and a date without its person's name may go on the other's "
     "tube"},
    {"name only", u"CITIZEN, Joan\nAddress: 1 Example St", "Joan Citizen", nullptr, nullptr},
    {"same name twice", u"CITIZEN, Joan\nSummary\nCITIZEN, Joan", "Joan Citizen", nullptr, nullptr},
    {"two different names, no DOB", u"CITIZEN, Joan\nPARK, Min", nullptr, nullptr, nullptr},
    {"DOB line with no name above", u"Summary\nDOB: 07/08/1961", nullptr, "07/08/1961", nullptr},
    {"screen heading above the DOB", u"Patient Search\nDOB: 07/08/1961", nullptr, "07/08/1961",
     nullptr},
    {"age in the DOB line", u"CITIZEN, Joan\nDOB: 07/08/1961 (65 yrs)", "Joan Citizen",
     "07/08/1961", nullptr},
    {"date with no label", u"CITIZEN, Joan\n07/08/1961", "Joan Citizen", nullptr, nullptr},
    {"collection date only", u"CITIZEN, Joan\nCollected: 02/12/2026", "Joan Citizen", nullptr,
     nullptr},
    {"name line with alert words", u"PARK, Min Interpreter Needed\nDOB: 03/07/2016", nullptr,
     "03/07/2016", nullptr},
    {"result screen with the patient's block and a requester",
     u"CITIZEN, Joan\nDOB: 07/08/1961\nRequested by: Dr EXAMPLE, Alan", nullptr, nullptr,
     "the screen names two people, and a date without its person's name may go on the other's "
     "tube"},
    {"next of kin block before the patient's",
     u"Next of kin: BROWN, Sam\nDOB: 01/01/1950\nCITIZEN, Joan\nDOB: 07/08/1961", nullptr, nullptr,
     nullptr},
    {"hyphenated names", u"SMITH-JONES, Mary-Jane\nDOB: 03/03/2019", "Mary-Jane Smith-Jones",
     "03/03/2019", nullptr},
    {"empty screen", u"", nullptr, nullptr, nullptr},
};

// Registers the last of the three groups. The table must be complete above this line, and rows
// added to it need no further change here. Appending new rows at the end keeps the numbers of the
// existing tests as they are.
INSTANTIATE_TEST_SUITE_P(Desktops, DesktopScreen, ::testing::ValuesIn(SCREEN_CASES));

} // namespace
} // namespace tw::capture
