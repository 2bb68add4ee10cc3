#include "capture/title_parser.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tw::capture {
namespace {

struct TitleCase {
    const char16_t* title;
    const char* name; // nullptr: absent
    const char* dob;  // nullptr: absent
};

std::ostream& operator<<(std::ostream& os, const TitleCase& c) {
    return os << QString::fromUtf16(c.title).toStdString();
}

std::string shown(const std::optional<QString>& value) {
    return value ? "'" + value->toStdString() + "'" : std::string("(absent)");
}

std::string shown(const char* value) {
    return value ? "'" + std::string(value) + "'" : std::string("(absent)");
}

// The day the dates are judged on.
const QDate TODAY(2026, 12, 15);

class ParseWindowTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ParseWindowTitle, GivesNameAndDate) {
    const TitleCase& c = GetParam();
    const PatientPair pair = parse_window_title(QString::fromUtf16(c.title), TODAY);
    EXPECT_EQ(shown(pair.name), shown(c.name));
    EXPECT_EQ(shown(pair.dob), shown(c.dob));
}

INSTANTIATE_TEST_SUITE_P(
    Titles, ParseWindowTitle,
    ::testing::Values(
        // The worked examples. Olivia is 46 on TODAY, so her title's "(45 yrs)" disagrees with
        // the date; "Dr" marks a clinician; Noah's "(7 yrs 2 mths)" is not his age on TODAY.
        TitleCase{u"Best Practice - SAMPLE, Olivia Grace  (45 yrs)  DOB: 12/03/1980",
                  "Olivia Grace Sample", nullptr},
        TitleCase{u"Best Practice (Dr Example) - SAMPLE, Olivia", "Olivia Sample", nullptr},
        TitleCase{u"BP Premier - Clinical - EXAMPLE, Ruby 01.02.03 [Read only]", "Ruby Example",
                  "01.02.03"},
        TitleCase{u"MD3 -- EXAMPLE, Ruby Jane (45) - Medical Director", "Ruby Jane Example",
                  nullptr},
        TitleCase{u"SAMPLE, Olivia Aged 45", "Olivia Sample", nullptr},
        TitleCase{u"O'SAMPLE, Mia", "Mia O'Sample", nullptr},
        TitleCase{u"Patient: Sample, Jane - Google Chrome", "Jane Sample", nullptr},
        TitleCase{u"EXAMPLE, RUBY", "Ruby Example", nullptr},
        TitleCase{u"Genie : Dr. Noah Tester 8 yrs", nullptr, nullptr},
        TitleCase{u"Medical Director (Site 2) | TESTER Noah 03-07-2016 (7 yrs 2 mths)",
                  "Noah Tester", nullptr},
        TitleCase{u"Genie | Mia Example Born 05/06/1990", "Mia Example", "05/06/1990"},
        TitleCase{u"Patient: Mia Example [Locked]", "Mia Example", nullptr},
        TitleCase{u"Zedmed - Patient Record", nullptr, nullptr},
        TitleCase{u"New Tab - Google Chrome", nullptr, nullptr},
        TitleCase{u"Zedmed - Google Chrome", nullptr, nullptr},
        TitleCase{u"Appointment Book - Best Practice", nullptr, nullptr},
        TitleCase{u"Inbox - Clinical messages for today and tomorrow", nullptr, nullptr},

        // Edge cases.
        TitleCase{u"", nullptr, nullptr}, TitleCase{u" \t\n\u3000 ", nullptr, nullptr},
        TitleCase{u"12/03/1980", nullptr, nullptr},
        TitleCase{u"SAMPLE, Olivia (45 yrs) 7/3/80", "Olivia Sample", nullptr},
        // A date cut out of a longer run of digits, separators or letters is no date, and the
        // segment that holds it is not accounted for: no name.
        TitleCase{u"Sample Olivia 2024.01.15 ref", nullptr, nullptr},
        TitleCase{u"SAMPLE, Olivia 2024.01.15", nullptr, nullptr},
        TitleCase{u"SAMPLE, Olivia 12/03/19801", nullptr, nullptr},
        TitleCase{u"EXAMPLE, Ruby ref 12.10.20244", nullptr, nullptr},
        TitleCase{u"SAMPLE, Olivia A12/03/1980", nullptr, nullptr},
        TitleCase{u"Best Practice", nullptr, nullptr},
        TitleCase{u"Genie | Mia Jane Ruby Noah Grace Example", nullptr, nullptr},
        TitleCase{u"Genie | Mia Jane Ruby Noah Example", "Mia Jane Ruby Noah Example", nullptr},
        TitleCase{u"SAMPLE, Olivia Grace Ruby Mia Noah Jane", nullptr, nullptr},
        TitleCase{u"RECORD, Open Patient", nullptr, nullptr},
        TitleCase{u"Sample, Patient Record", nullptr, nullptr},
        TitleCase{u"SAMPLE, Olivia Dob", "Olivia Sample", nullptr},
        TitleCase{u"Mr", nullptr, nullptr}, TitleCase{u"Dr.", nullptr, nullptr},
        TitleCase{u"Mrs Mia Example", "Mia Example", nullptr},
        // A clinician's title inside the words, or given names in lower case: no name.
        TitleCase{u"Mia Dr Example", nullptr, nullptr},
        TitleCase{u"Example, mia", nullptr, nullptr},
        TitleCase{u"Sample, Ruby - EXAMPLE, Mia", nullptr, nullptr},

        // Where the rules meet.
        TitleCase{u"Zedmed - Mia Example [Locked] - Microsoft Edge", "Mia Example", nullptr},
        TitleCase{u"Genie | SAMPLE, Mia 7/3/80 [Read only] - Google Chrome", "Mia Sample",
                  "7/3/80"},
        // The tag is removed after the tails, so a browser name behind it stays.
        TitleCase{u"Mia Example - Google Chrome [x]", "Mia Example", nullptr},
        TitleCase{u"GENIE (Ward 3): SAMPLE, Mia", "Mia Sample", nullptr},
        // A bracketed application name that is not known stays in the title.
        TitleCase{u"Helix (Site 2) - SAMPLE, Mia", "Mia Sample", nullptr},
        TitleCase{u"Helix (Site 2) - Mia Example", "Mia Example", nullptr},
        // Only one bracketed application name is cut; the prefix pass goes on after it.
        TitleCase{u"Chrome (Profile 1) - Genie - Mia Example", "Mia Example", nullptr},
        TitleCase{u"Patient Record (45 yrs) Aged 3 days", nullptr, nullptr},
        TitleCase{u"Patient: Record Old (3 mths) - Zedmed", nullptr, nullptr},
        TitleCase{u"Genie | Noah Tester (7y 2m)", "Noah Tester", nullptr},
        TitleCase{u"Genie | Noah Tester (7 yrs 2 mths) DOB: 03-07-2016 DOB", "Noah Tester",
                  nullptr},
        TitleCase{u"Genie | Noah Tester Date of Birth: 03.07.2016", "Noah Tester", "03.07.2016"},
        TitleCase{u"Genie | Noah Tester 2 days old", "Noah Tester", nullptr},
        // One word alone is at most half a name.
        TitleCase{u"Dr Smith - Chrome", nullptr, nullptr},
        TitleCase{u"Best Practice - Clinical", nullptr, nullptr},
        TitleCase{u"SAMPLE,Olivia", "Olivia Sample", nullptr},
        TitleCase{u"sample, Olivia - mozilla firefox", nullptr, nullptr},
        TitleCase{u"Firefox", nullptr, nullptr}, TitleCase{u"- | :", nullptr, nullptr},
        TitleCase{u"Melbourne - Google Chrome", nullptr, nullptr},
        TitleCase{u"Mia M Example", nullptr, nullptr},
        TitleCase{u"mcdonald-o'brien mia", nullptr, nullptr},

        // Given names with a capital after the first letter (after a hyphen or apostrophe,
        // or as in "McKenzie") are read whole, as written; parts in capitals are capitalised.
        // The stated age 45 is not Mary-Ann's 46 on TODAY: no date.
        TitleCase{u"SAMPLE, Mary-Ann", "Mary-Ann Sample", nullptr},
        TitleCase{u"O'SAMPLE, Mary-Ann Jo (45 yrs) DOB: 12/03/1980", "Mary-Ann Jo O'Sample",
                  nullptr},
        TitleCase{u"SAMPLE, Mia O'Neil", "Mia O'Neil Sample", nullptr},
        TitleCase{u"SAMPLE, Mia McKenzie Aged 3", "Mia McKenzie Sample", nullptr},
        TitleCase{u"SAMPLE, Mary-ANN", "Mary-Ann Sample", nullptr},
        // Two comma forms are two names, whatever their words: nothing.
        TitleCase{u"Ward, Bed - SAMPLE, Mary-Ann", nullptr, nullptr},
        // Identifiers and given names in capitals.
        TitleCase{u"SAMPLE, Mary-Ann MRN 1234", "Mary-Ann Sample", nullptr},
        TitleCase{u"SAMPLE, Olivia GRACE", "Olivia Grace Sample", nullptr},
        // Parts of names written in capitals are capitalised.
        TitleCase{u"SAMPLE, O'NEIL", "O'Neil Sample", nullptr},
        TitleCase{u"SAMPLE-EXAMPLE, Mary-ann", "Mary-ann Sample-Example", nullptr},
        // A surname part in lower case is no name word.
        TitleCase{u"d'ARCY, Mia", nullptr, nullptr},
        TitleCase{u"Ward-SAMPLE, Mia", "Mia Ward-Sample", nullptr},
        TitleCase{u"Genie - 'SAMPLE, Mia (45)'", "Mia Sample", nullptr},
        // Letters with diacritics and curly apostrophes are name letters.
        TitleCase{u"SAMPLE, Zo\u00EB", "Zo\u00EB Sample", nullptr},
        TitleCase{u"SAMPLE, Mia Zo\u00EB 12/03/1980", "Mia Zo\u00EB Sample", "12/03/1980"},
        TitleCase{u"M\u00DCLLER, Anna", "Anna M\u00FCller", nullptr},
        TitleCase{u"Genie | Zoe\u0308 Example", "Zoe\u0308 Example", nullptr},
        TitleCase{u"Genie | Mia O\u2019Brien", "Mia O\u2019Brien", nullptr},
        TitleCase{u"SAMPLE, Ren\u00E9e", "Ren\u00E9e Sample", nullptr},
        TitleCase{u"Ward, Bed - SAMPLE, Zo\u00EB", nullptr, nullptr},
        TitleCase{u"Sample, Ren\u00E9e - EXAMPLE", "Ren\u00E9e Sample", nullptr},
        TitleCase{u"\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u043E\u0432",
                  "\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u043E\u0432", nullptr},
        TitleCase{u"Genie | Mia Example \u2013 Ward 3", "Mia Example", nullptr},

        // Text in other scripts and code units.
        TitleCase{u"Genie\u00A0|\u2003SAMPLE,\u3000Olivia\t\t(45\u202Fyrs)", "Olivia Sample",
                  nullptr},
        TitleCase{u"Genie\u180E|\u180EMia Example", "Mia Example", nullptr},
        TitleCase{u"SAMPLE, Olivia \xD800", "Olivia Sample", nullptr},
        // ...and one joined to a word may have been one of its letters.
        TitleCase{u"Genie | Mia Example\xDC00 12/03/1980 \xDBFF", nullptr, nullptr},
        TitleCase{u"Genie | Mia Example \xDC00 12/03/1980", "Mia Example", "12/03/1980"},
        // Lower-casing "\u0130" takes two units in full case mapping; the cut must not move.
        TitleCase{u"Best Practice (Dr \u0130nce) - SAMPLE, Olivia", "Olivia Sample", nullptr},
        TitleCase{u"\u0130NCE \u0130NCE - Best Practice", nullptr, nullptr},
        // A date in other digits is not read as a date of birth.
        TitleCase{u"Genie | Mia Example \u0661\u0662/\u0660\u0663/\u0661\u0669\u0668\u0660",
                  "Mia Example", nullptr}));

// Only a date that can be this patient's date of birth on TODAY is given.
INSTANTIATE_TEST_SUITE_P(
    BirthDates, ParseWindowTitle,
    ::testing::Values(
        // Not a calendar date, in the future, or more than 130 years ago.
        TitleCase{u"SAMPLE, Olivia 30/02/1975", "Olivia Sample", nullptr},
        TitleCase{u"SAMPLE, Olivia DOB: 16/12/2026", "Olivia Sample", nullptr},
        TitleCase{u"SAMPLE, Olivia DOB: 1/1/1890", "Olivia Sample", nullptr},
        TitleCase{u"SAMPLE, Olivia 1/13/80", "Olivia Sample", nullptr},
        // A two-digit year is the latest year that is not in the future; kept as written.
        TitleCase{u"SAMPLE, Olivia 1/1/27", "Olivia Sample", "1/1/27"},
        TitleCase{u"SAMPLE, Olivia 15.12.26", "Olivia Sample", "15.12.26"},
        // A date before the name without a birth-date label is not the patient's; a screen that
        // lists patients before the name gives nobody.
        TitleCase{u"Genie 10.2.12 - TESTER, Noah", "Noah Tester", nullptr},
        TitleCase{u"Inbox 15/12/2026 - SAMPLE, Olivia", nullptr, nullptr},
        TitleCase{u"Appointments 01/12/2026 | Noah Tester", nullptr, nullptr},
        TitleCase{u"DOB 12/03/1980 - SAMPLE, Olivia", "Olivia Sample", "12/03/1980"},
        // A second person's date, or another date's words, in the title: nothing.
        TitleCase{u"SAMPLE, Olivia Mother's DOB 12/03/1960", nullptr, nullptr},
        TitleCase{u"SAMPLE, Olivia Next appt 3/4/25", nullptr, nullptr},
        TitleCase{u"Genie | Noah Tester last seen 02/03/2024", nullptr, nullptr},
        TitleCase{u"SAMPLE, Olivia (NOK DOB 12/03/1960)", nullptr, nullptr}));

// Names are read whole or not at all.
INSTANTIATE_TEST_SUITE_P(
    WholeNames, ParseWindowTitle,
    ::testing::Values(
        // Particles before a comma-form surname belong to it.
        TitleCase{u"DE LA CRUZ, Maria", "Maria De La Cruz", nullptr},
        TitleCase{u"Genie - Da Silva, Ana 12/03/1980", "Ana Da Silva", "12/03/1980"},
        TitleCase{u"ST JOHN, Mary", "Mary St John", nullptr},
        TitleCase{u"ST. JOHN, Mary", nullptr, nullptr},
        TitleCase{u"Best Practice - VAN DER BERG, Anna DOB: 01/02/1990", "Anna Van Der Berg",
                  "01/02/1990"},
        // Another word of a name before the surname: it cannot be read whole.
        TitleCase{u"Genie Sample, Jane", nullptr, nullptr},
        TitleCase{u"Olivia Grace SAMPLE, Olivia", nullptr, nullptr},
        // A form of address before it is dropped; record words before it are not accounted for.
        TitleCase{u"Mrs SAMPLE, Olivia", "Olivia Sample", nullptr},
        TitleCase{u"Patient Record SAMPLE, Olivia", nullptr, nullptr},
        // A sex, an age or an identifier after the given names is accounted for.
        TitleCase{u"Sample, Olivia Male", "Olivia Sample", nullptr},
        TitleCase{u"SAMPLE, Olivia Grace Female 45", "Olivia Grace Sample", nullptr},
        TitleCase{u"Genie | Olivia Sample Male 45yo", "Olivia Sample", nullptr},
        TitleCase{u"Genie | Olivia Sample 45yo F", "Olivia Sample", nullptr},
        TitleCase{u"SAMPLE, Olivia Ref 12345", "Olivia Sample", nullptr},
        TitleCase{u"SAMPLE, Male", nullptr, nullptr}));

// A huge title is read up to its last blank within the bound; what is read stays right.
TEST(ParseWindowTitle, HugeTitles) {
    const QString digits(200'000, QLatin1Char('7'));
    PatientPair pair =
        parse_window_title(QStringLiteral("Genie - SAMPLE, Olivia 12/03/1980 (") + digits, TODAY);
    EXPECT_EQ(pair.name, QStringLiteral("Olivia Sample"));
    EXPECT_EQ(pair.dob, QStringLiteral("12/03/1980"));

    // The bound falls inside a name, then inside a date: neither is read cut.
    const QString filler(MAX_TITLE_CHARS - 20, QLatin1Char('.'));
    pair = parse_window_title(
        QStringLiteral("Genie | ") + filler + QStringLiteral(" SAMPLE, Olivia"), TODAY);
    EXPECT_FALSE(pair.name);
    pair = parse_window_title(
        QStringLiteral("SAMPLE, Olivia (45 yrs) ") + filler + QStringLiteral(" 12/03/1980"), TODAY);
    EXPECT_EQ(pair.name, QStringLiteral("Olivia Sample"));
    EXPECT_FALSE(pair.dob);

    // No blank within the bound: nothing is read.
    pair = parse_window_title(QString(1 << 20, QLatin1Char('(')), TODAY);
    EXPECT_FALSE(pair.name);
    EXPECT_FALSE(pair.dob);
}

TEST(ParseWindowTitle, AbsentTitle) {
    const PatientPair pair = parse_window_title(std::nullopt, TODAY);
    EXPECT_FALSE(pair.name);
    EXPECT_FALSE(pair.dob);
}

struct ChromeCase {
    const char16_t* title;
    const char16_t* stripped;
};

class StripAppChrome : public ::testing::TestWithParam<ChromeCase> {};

TEST_P(StripAppChrome, CutsTheApplicationsWords) {
    EXPECT_EQ(_strip_app_chrome(QString::fromUtf16(GetParam().title)).toStdString(),
              QString::fromUtf16(GetParam().stripped).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Titles, StripAppChrome,
    ::testing::Values(ChromeCase{u"", u""},
                      ChromeCase{u"BP Premier - Clinical - EXAMPLE, Ruby 01.02.03 [Read only]",
                                 u"Clinical - EXAMPLE, Ruby 01.02.03"},
                      ChromeCase{u"Best Practice (Dr Example) - SAMPLE, Olivia", u"SAMPLE, Olivia"},
                      // The first entry of the tail pass may expose a tail for a later entry.
                      ChromeCase{u"Mia - Edge - Chrome", u"Mia"},
                      // ...but never for an earlier one: each entry is tried once.
                      ChromeCase{u"Mia - Chrome - Edge", u"Mia - Chrome"},
                      ChromeCase{u"Genie -- x", u"x"},
                      ChromeCase{u"genie | genie | Mia", u"genie | Mia"},
                      ChromeCase{u"  \tPATIENT:\t  Mia [a] [b]  ", u"Mia [a]"},
                      ChromeCase{u"Mia [] ", u"Mia []"}, ChromeCase{u"Patient:", u""},
                      ChromeCase{u"Best Practice (x)(y) - Mia", u"Best Practice (x)(y) - Mia"},
                      ChromeCase{u"Zedmed (a) | Zedmed (b) | Mia", u"Zedmed (b) | Mia"},
                      ChromeCase{u"\u0130\u0130\u0130 - Zedmed", u"\u0130\u0130\u0130"}));

struct CaseCase {
    const char16_t* in;
    const char16_t* out;
};

class TitleCaseRule : public ::testing::TestWithParam<CaseCase> {};

TEST_P(TitleCaseRule, CapitalisesEachWord) {
    EXPECT_EQ(title_case(QString::fromUtf16(GetParam().in)).toStdString(),
              QString::fromUtf16(GetParam().out).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TitleCaseRule,
    ::testing::Values(CaseCase{u"O'SAMPLE", u"O'Sample"},
                      CaseCase{u"SAMPLE-EXAMPLE", u"Sample-Example"},
                      CaseCase{u"MCDONALD", u"Mcdonald"}, CaseCase{u"McDONALD", u"Mcdonald"},
                      CaseCase{u"mary ann", u"Mary Ann"}, CaseCase{u"2nd floor", u"2Nd Floor"},
                      CaseCase{u"", u""},
                      CaseCase{u"ZO\u00CB M\u00DCLLER", u"Zo\u00EB M\u00FCller"},
                      // A combining mark belongs to the letter before it.
                      CaseCase{u"ZOE\u0308Y", u"Zoe\u0308y"},
                      // A sharp s has no one-letter capital; it stays as it is.
                      CaseCase{u"\u00DFach", u"\u00DFach"},
                      CaseCase{u"\U00010428\U00010428", u"\U00010400\U00010428"}));

TEST(TitleCaseName, CapitalisesLetterParts) {
    EXPECT_EQ(_title_case_name({"McDONALD"}).toStdString(), "Mcdonald");
    EXPECT_EQ(_title_case_name({"o'SAMPLE"}).toStdString(), "O'Sample");
    EXPECT_EQ(_title_case_name({"d'example-sample"}).toStdString(), "D'Example-Sample");
    EXPECT_EQ(_title_case_name({"mary", "ANN", "o'neil"}).toStdString(), "Mary Ann O'Neil");
    // Parts that are not only letters stay as they are; so do hyphens and apostrophes.
    EXPECT_EQ(_title_case_name({"r2d2-xy", "--", "'a'"}).toStdString(), "r2d2-Xy -- 'A'");
    EXPECT_EQ(_title_case_name({"2nd"}).toStdString(), "2nd");
    EXPECT_EQ(_title_case_name({QString::fromUtf16(u"zo\u00EB")}), QString::fromUtf16(u"Zo\u00EB"));
    EXPECT_EQ(_title_case_name({}).toStdString(), "");
}

TEST(LooksLikeName, NeedsTwoCharactersALetterAndNoDigit) {
    EXPECT_TRUE(_looks_like_name("Mi"));
    EXPECT_TRUE(_looks_like_name("-a"));
    EXPECT_TRUE(_looks_like_name("O'Neil"));
    EXPECT_FALSE(_looks_like_name(""));
    EXPECT_FALSE(_looks_like_name("M"));
    EXPECT_FALSE(_looks_like_name("--"));
    EXPECT_FALSE(_looks_like_name("Mia2"));
    EXPECT_FALSE(_looks_like_name(QString::fromUtf16(u"Mia\u0663")));
    // One letter outside the first plane is one character.
    EXPECT_FALSE(_looks_like_name(QString::fromUtf16(u"\U00010400")));
}

TEST(DobPattern, IsSharedAndFindsTheFirstDate) {
    const QRegularExpressionMatch m = DOB_PATTERN.match("ref 1/2/345 then 12.03.1980");
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1).toStdString(), "1/2/345");
    EXPECT_FALSE(DOB_PATTERN.match("12/03").hasMatch());
    EXPECT_FALSE(DOB_PATTERN.match("12/03/1").hasMatch());
}

} // namespace
} // namespace tw::capture
