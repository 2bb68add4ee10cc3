/*
 * Checks how a patient name is tidied from a raw registry value and how the current patient is
 * looked up under two registry keys. The lookup tests fill a fake registry, run the lookup once
 * and inspect two separate answers: whether a value was available, and whether it gave a name.
 * Some also compare the fake's record of the keys read, which fixes the order of the search and
 * where it stops.
 */
#include "capture/bp_registry.h"

#include "common/errors.h"
#include "fakes/fake_platform.h"

#include <gtest/gtest.h>

namespace tw::capture {
namespace {

struct NameCase {
    const char* raw;
    const char* expected; // nullptr: absent
};

class ParseBpRegistryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ParseBpRegistryName, TidiesTheValue) {
    const auto result = parse_bp_registry_name(QString::fromUtf8(GetParam().raw));
    if (GetParam().expected == nullptr) {
        // The value is formatted only when the check fails, and then the optional does hold one.
        EXPECT_FALSE(result.has_value()) << result->toStdString();
    } else {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->toStdString(), GetParam().expected);
    }
}

// One leading title goes, with its dots; a second "Mr" stays, and so does "Rev". A name part that
// starts with a capital has its other letters lowered (McDonald gives Mcdonald), while one that
// starts in lower case only has its first letter raised (deSouza gives DeSouza). A single word, or
// words without a letter, give no name. The sharp s literal is split because a hexadecimal escape
// would also swallow the "ac" of "ach".
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ParseBpRegistryName,
    ::testing::Values(
        NameCase{"Ms Jane Citizen-SMITH", "Jane Citizen-Smith"},
        NameCase{"MR JOHN O'BRIEN", "John O'Brien"}, NameCase{"Dr. Alex deSouza", "Alex DeSouza"},
        NameCase{"DR.. Jane Citizen", "Jane Citizen"},
        NameCase{"jane o'neil-smith", "Jane O'Neil-Smith"},
        NameCase{"mx jAne citizen", "JAne Citizen"}, NameCase{"Jane McDonald", "Jane Mcdonald"},
        NameCase{"MISS J CITIZEN", "J Citizen"}, NameCase{"Master Sam TAYLOR", "Sam Taylor"},
        NameCase{"Mr Mr Sam Taylor", "Mr Sam Taylor"}, NameCase{"Rev Sam Taylor", "Rev Sam Taylor"},
        NameCase{"Jane-Ann  Citizen", "Jane-Ann Citizen"}, NameCase{"SMITH", nullptr},
        NameCase{"Prof", nullptr}, NameCase{"Mrs 12 34", nullptr}, NameCase{"", nullptr},
        NameCase{"   ", nullptr},
        // Unicode white space, case and a raised sharp s.
        NameCase{"\xE2\x80\x83ZO\xC3\x8B\tM\xC3\x9CLLER\n", "Zoë Müller"},
        NameCase{"jane \xC3\x9F"
                 "ach",
                 "Jane SSach"},
        // The only letter lies beyond the 16-bit range (U+20000).
        NameCase{"Mr \xF0\xA0\x80\x80 12", "\xF0\xA0\x80\x80 12"}));

// KEY1 is the key the lookup reads first.
const std::string KEY1 = _BP_REGISTRY_PATHS[0];
const std::string KEY2 = _BP_REGISTRY_PATHS[1];

TEST(ReadBpCurrentPatient, NoValueUnderEitherKey) {
    fakes::FakeRegistry reg;
    const auto r = read_bp_current_patient(reg);
    EXPECT_FALSE(r.available);
    EXPECT_FALSE(r.name);
    EXPECT_EQ(reg.keys_read, (std::vector<std::string>{KEY1, KEY2}));
}

// An empty value still counts as available, unlike a missing one; only the name is absent.
TEST(ReadBpCurrentPatient, BothEmptyIsAvailableWithoutName) {
    fakes::FakeRegistry reg;
    reg.set_text(KEY1, "CurrentPatient", "");
    reg.set_text(KEY2, "CurrentPatient", "");
    const auto r = read_bp_current_patient(reg);
    EXPECT_TRUE(r.available);
    EXPECT_FALSE(r.name);
}

TEST(ReadBpCurrentPatient, FirstEmptySecondNamed) {
    fakes::FakeRegistry reg;
    reg.set_text(KEY1, "CurrentPatient", "");
    reg.set_text(KEY2, "CurrentPatient", "Ms Jane Citizen");
    const auto r = read_bp_current_patient(reg);
    EXPECT_TRUE(r.available);
    // An absent name would not equal the text, so this also checks that there is one.
    EXPECT_EQ(r.name, QStringLiteral("Jane Citizen"));
}

TEST(ReadBpCurrentPatient, FirstKeyNamedStopsBeforeTheSecond) {
    fakes::FakeRegistry reg;
    reg.set_text(KEY1, "CurrentPatient", "MR JOHN O'BRIEN");
    reg.set_text(KEY2, "CurrentPatient", "Ms Jane Citizen");
    const auto r = read_bp_current_patient(reg);
    EXPECT_EQ(r.name, QStringLiteral("John O'Brien"));
    // Once the first key yields a name, the second is not read, even though it holds another
    // patient.
    EXPECT_EQ(reg.keys_read, std::vector<std::string>{KEY1});
}

// A value that yields no name still makes the result available, and the missing second key does
// not undo that.
TEST(ReadBpCurrentPatient, OneWordAndMissingSecondKey) {
    fakes::FakeRegistry reg;
    reg.set_text(KEY1, "CurrentPatient", "SMITH");
    const auto r = read_bp_current_patient(reg);
    EXPECT_TRUE(r.available);
    EXPECT_FALSE(r.name);
}

TEST(ReadBpCurrentPatient, TitleOnlyIsAvailableWithoutName) {
    fakes::FakeRegistry reg;
    reg.set_text(KEY2, "CurrentPatient", "Dr.");
    const auto r = read_bp_current_patient(reg);
    EXPECT_TRUE(r.available);
    EXPECT_FALSE(r.name);
}

// A zero value that is not text is passed over like an empty one, so the search goes on to the
// second key.
TEST(ReadBpCurrentPatient, ZeroValueOfAnotherTypeCountsAsEmpty) {
    fakes::FakeRegistry reg;
    reg.set_other(KEY1, "CurrentPatient", /*empty_or_zero=*/true);
    reg.set_text(KEY2, "CurrentPatient", "Sam Taylor");
    const auto r = read_bp_current_patient(reg);
    EXPECT_TRUE(r.available);
    EXPECT_EQ(r.name, QStringLiteral("Sam Taylor"));
}

// A non-zero value that is not text makes the lookup throw rather than report an absent name.
TEST(ReadBpCurrentPatient, NonZeroValueOfAnotherTypeFails) {
    fakes::FakeRegistry reg;
    reg.set_other(KEY1, "CurrentPatient", /*empty_or_zero=*/false);
    EXPECT_THROW(read_bp_current_patient(reg), Error);
}

} // namespace
} // namespace tw::capture
