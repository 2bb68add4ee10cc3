/*
 * Checks how birth dates are read from text, how doubtful ones are explained, and how the words
 * and characters around a date are judged. Functions that depend on the current date are given the
 * fixed TODAY, so results do not change with the clock. Tables pair a text with its expected
 * result, and nullptr stands for no result; the loops turn that into "none" on both sides so that
 * plain strings can be compared.
 */
#include "capture/birth_date.h"

#include <gtest/gtest.h>

namespace tw::capture {
namespace {

// The tables' limits follow from this date, so moving it changes expected results: the oldest date
// accepted is 15/12/1896, exactly 130 years earlier.
const QDate TODAY(2026, 12, 15);

struct DateCase {
    const char* text;
    const char* read; // "dd/mm/yyyy", or nullptr when the text is no birth date
};

class ReadBirthDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(ReadBirthDate, ReadsOnlyRealPastDates) {
    const DateCase& c = GetParam();
    const std::optional<QDate> date = read_birth_date(QString::fromUtf8(c.text), TODAY);
    if (c.read == nullptr) {
        EXPECT_FALSE(date.has_value())
            << normalised_birth_date(date.value_or(QDate())).toStdString();
    } else {
        // ASSERT leaves the test when there is no date, so the next line never dereferences an
        // empty optional.
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(normalised_birth_date(*date).toStdString(), c.read);
    }
}

// A two-digit year is settled by the year alone, before the full date is checked: 20/12/26 becomes
// 2026, lies five days after TODAY and is refused, not moved back to 1926.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadBirthDate,
    ::testing::Values(
        DateCase{"12/03/1980", "12/03/1980"}, DateCase{" 7-3-80 ", "07/03/1980"},
        DateCase{"01.02.03", "01/02/2003"}, DateCase{"12 3 1980", "12/03/1980"},
        // Two-digit years: the latest year that is not after this one.
        DateCase{"1/1/26", "01/01/2026"}, DateCase{"1/1/27", "01/01/1927"},
        DateCase{"1/1/29", "01/01/1929"}, DateCase{"1/1/30", "01/01/1930"},
        // Today is a birth date; tomorrow is not, nor is this year's date still to come.
        DateCase{"15/12/2026", "15/12/2026"}, DateCase{"16/12/2026", nullptr},
        DateCase{"20/12/26", nullptr},
        // Not calendar dates, or not day/month/year.
        DateCase{"30/02/1975", nullptr}, DateCase{"29/02/2023", nullptr},
        DateCase{"29/02/2024", "29/02/2024"}, DateCase{"1/13/80", nullptr},
        DateCase{"0/1/1980", nullptr}, DateCase{"2024.01.15", nullptr},
        // At most a hundred and thirty years.
        DateCase{"15/12/1896", "15/12/1896"}, DateCase{"14/12/1896", nullptr},
        // Three-digit years, other digits, other words.
        DateCase{"12/03/198", nullptr}, DateCase{"١٢/٠٣/١٩٨٠", nullptr},
        DateCase{"DOB 12/03/1980", nullptr}, DateCase{"12/03/1980 x", nullptr},
        DateCase{"", nullptr}));

TEST(IsCutFromLongerRun, RefusesDatesInsideLongerRuns) {
    struct Case {
        QString text;
        QString date;
        bool cut;
    };
    // 24.01.15 starts in the middle of 2024, and 12.10.2024 leaves a 4 behind, so both are cut. A
    // dot beside the date counts here when a digit stands beyond it, as in 1980.5, but not when it
    // just ends the text.
    const Case cases[] = {
        {QStringLiteral("SAMPLE, Olivia 2024.01.15"), QStringLiteral("24.01.15"), true},
        {QStringLiteral("ref 12.10.20244"), QStringLiteral("12.10.2024"), true},
        {QStringLiteral("A12/03/1980"), QStringLiteral("12/03/1980"), true},
        {QStringLiteral("1.12/03/1980"), QStringLiteral("12/03/1980"), true},
        {QStringLiteral("12/03/1980.5"), QStringLiteral("12/03/1980"), true},
        {QStringLiteral("DOB: 12/03/1980."), QStringLiteral("12/03/1980"), false},
        {QStringLiteral("(12/03/1980)"), QStringLiteral("12/03/1980"), false},
        {QStringLiteral("12/03/1980"), QStringLiteral("12/03/1980"), false},
    };
    for (const Case& c : cases) {
        const qsizetype at = c.text.indexOf(c.date);
        // indexOf gives -1 for a date missing from its text; the test stops before that is used as
        // a position.
        ASSERT_GE(at, 0);
        EXPECT_EQ(is_cut_from_longer_run(c.text, at, at + c.date.size()), c.cut)
            << c.text.toStdString();
    }
}

// Labels must match with dotted abbreviations and with either the straight or the curly apostrophe
// (U+2019). Johnson must not count as another person although it ends in "son".
TEST(LabelWords, TellAnotherPersonAndAnotherDate) {
    EXPECT_TRUE(names_other_person(u"Mother's DOB"));
    EXPECT_TRUE(names_other_person(u"NOK D.O.B."));
    EXPECT_TRUE(names_other_person(u"Partner DOB:"));
    EXPECT_TRUE(names_other_person(u"Mother\u2019s D.O.B"));
    EXPECT_FALSE(names_other_person(u"D.O.B."));
    EXPECT_FALSE(names_other_person(u"Date of birth"));
    EXPECT_FALSE(names_other_person(u"Johnson"));
    EXPECT_TRUE(names_other_date(u"Last seen 02/03/2024"));
    EXPECT_TRUE(names_other_date(u"Next appt 3/4/25"));
    EXPECT_FALSE(names_other_date(u"Date of Birth:"));
}

// Year-first dates are read with dashes (1961-08-07) but not with dots (2024.01.15). 1961-13-07 is
// refused rather than read with day and month swapped.
TEST(ReadLabelledBirthDate, ReadsMonthNamesAndIsoDates) {
    const std::pair<const char*, const char*> cases[] = {
        {"7 Aug 1961", "07/08/1961"},    {"07-Aug-1961", "07/08/1961"},
        {"7 August 1961", "07/08/1961"}, {"1961-08-07", "07/08/1961"},
        {"7th Sept 1961", "07/09/1961"}, {"12/03/1980", "12/03/1980"},
        {"31 Feb 1961", nullptr},        {"7 Aux 1961", nullptr},
        {"1961-13-07", nullptr},         {"7 Aug 2027", nullptr},
        {"2024.01.15", nullptr},         {"Aug 1961", nullptr},
    };
    for (const auto& [text, read] : cases) {
        const std::optional<QDate> date = read_labelled_birth_date(QString::fromUtf8(text), TODAY);
        EXPECT_EQ(date ? normalised_birth_date(*date).toStdString() : std::string("none"),
                  read ? read : "none")
            << text;
    }
    // The plain reader keeps to day, month and year in digits.
    EXPECT_FALSE(read_birth_date(QStringLiteral("7 Aug 1961"), TODAY));
}

// An absent result means there is nothing to question. For 07/08/20 both 1920 and 2020 are past
// and within 130 years, so neither can be ruled out and the full year is asked for.
TEST(BirthDateDoubt, SaysWhatIsWrong) {
    const std::pair<const char*, const char*> cases[] = {
        {"30/02/1975", "30 February does not exist"},
        {"29/02/2023", "29 February 2023 does not exist"},
        {"1/13/80", "there is no month 13"},
        {"16/12/2026", "this date is in the future"},
        {"01/01/1890", "this date is more than 130 years ago"},
        {"banana", "not a date"},
        {"", "not a date"},
        {"07/08/20", "the year could be 1920 or 2020: write the full year"},
        {"07/08/1961", nullptr},
        {"7 Aug 1961", nullptr},
        // 2061 is still to come, so "61" can only be 1961.
        {"07/08/61", nullptr},
    };
    for (const auto& [text, doubt] : cases) {
        const std::optional<QString> found = birth_date_doubt(QString::fromUtf8(text), TODAY);
        EXPECT_EQ(found ? found->toStdString() : std::string("none"), doubt ? doubt : "none")
            << text;
    }
}

// 15/12/26 is in doubt because TODAY itself counts as a birth date, leaving 1926 and 2026.
// 30/02/01 is no date in either century, so its year raises no doubt.
TEST(TwoDigitYearInDoubt, OnlyWhenBothCenturiesCanBeABirthYear) {
    EXPECT_TRUE(two_digit_year_in_doubt(QStringLiteral("07/08/01"), TODAY));
    EXPECT_TRUE(two_digit_year_in_doubt(QStringLiteral("15/12/26"), TODAY));
    EXPECT_FALSE(two_digit_year_in_doubt(QStringLiteral("07/08/61"), TODAY));
    EXPECT_FALSE(two_digit_year_in_doubt(QStringLiteral("07/08/2001"), TODAY));
    EXPECT_FALSE(two_digit_year_in_doubt(QStringLiteral("30/02/01"), TODAY));
}

} // namespace
} // namespace tw::capture
