/*
 * Checks how serial ports are scored, ranked and turned into the list a print tries, and what a
 * print throws when a component it needs is missing. Each test fills a fake enumeration before it
 * calls the function under test, so no real port takes part. The capability flags are globals, so
 * the tests that depend on them share a fixture that sets them first. Scores feed the ranking, and
 * the ranking feeds the automatic choice of ports, so one changed score can move expectations in
 * several tests.
 */
#include "common/errors.h"
#include "common/startup.h"
#include "fakes/capability_flags.h"
#include "fakes/fake_platform.h"
#include "printer/printer_link.h"

#include <gtest/gtest.h>

namespace tw::printer {
namespace {

using platform::SerialPortRecord;

// A text left out stays nullopt, which is not the same as an empty string. hwid is alike in every
// record, so no difference in score can come from it.
SerialPortRecord port(const char* device, std::optional<QString> description = std::nullopt,
                      std::optional<int> vid = std::nullopt,
                      std::optional<QString> manufacturer = std::nullopt,
                      std::optional<QString> product = std::nullopt) {
    SerialPortRecord r;
    r.device = QString::fromLatin1(device);
    r.description = std::move(description);
    r.manufacturer = std::move(manufacturer);
    r.product = std::move(product);
    r.vid = vid;
    r.hwid = QStringLiteral("n/a");
    return r;
}

// Restores the capability flags a test changes.
class Flags : public ::testing::Test {
protected:
    // saved_ is a member, so it is built before this body runs and can take the flags as they were
    // before the assignments below.
    Flags() {
        SERIAL_AVAILABLE = true;
        THERMLINK_AVAILABLE = true;
        THERMLINK_ERROR.clear();
    }

    fakes::FakeSerialPorts ports;

private:
    // Lives as long as the fixture object, which gtest makes anew for each test, so one test's
    // flags do not leak into the next.
    fakes::SavedCapabilities saved_;
};

// `what` is printed when its row fails, since the parameter's index alone would not say which rule
// broke.
struct ScoreCase {
    const char* what;
    SerialPortRecord port;
    int score;
};

class Scoring : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(Scoring, FirstRowThatAppliesGivesTheScore) {
    EXPECT_EQ(_score_port(GetParam().port), GetParam().score) << GetParam().what;
}

// The rows pin the order of the rules as well as their scores. Vid 0x1A86 with CH340 in the text
// could give 60 by vendor or 55 by text, and must give 60. Only the whole word b1 counts: "hub12
// ab1" holds those letters twice, yet falls through to the 10 that an unlisted vid gives.
INSTANTIATE_TEST_SUITE_P(
    Rows, Scoring,
    ::testing::Values(
        ScoreCase{"NIIMBOT in the description, no vid", port("COM5", QStringLiteral("NIIMBOT B1")),
                  100},
        ScoreCase{"niim in any case in the manufacturer, other vid",
                  port("COM5", QStringLiteral("USB Device"), 0x1234, QStringLiteral("NiiM Tech")),
                  100},
        ScoreCase{
            "the word b1 in the product",
            port("COM5", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Label B1")),
            100},
        ScoreCase{"b1 only inside a word", port("COM5", QStringLiteral("hub12 ab1"), 0x9999), 10},
        ScoreCase{"b1 across the joined texts' blank",
                  port("COM5", QStringLiteral("Printer"), std::nullopt, QStringLiteral("B1")), 100},
        ScoreCase{"vendor row before the ch340 row",
                  port("COM5", QStringLiteral("USB-SERIAL CH340"), 0x1A86), 60},
        ScoreCase{"FTDI vendor", port("COM5", std::nullopt, 0x0403), 60},
        ScoreCase{"Silicon Labs vendor", port("COM5", std::nullopt, 0x10C4), 60},
        ScoreCase{"CH341 without vid", port("COM5", QStringLiteral("Ch341 adapter")), 55},
        ScoreCase{"usb serial words", port("COM5", QStringLiteral("Generic USB Serial Port")), 40},
        ScoreCase{"uart in the manufacturer",
                  port("COM5", std::nullopt, std::nullopt, QStringLiteral("CP210x UART")), 40},
        ScoreCase{"other vendor, no words", port("COM5", QStringLiteral("Modem"), 0x8086), 10},
        ScoreCase{"no vendor, no words", port("COM1", QStringLiteral("Communications Port")), 0},
        ScoreCase{"nothing at all", port("COM1"), 0}));

// COM1 scores 0 and drops out. COM10 and COM9 tie at 40 and are compared as text, so COM10 comes
// first because '1' sorts before '9'. COM3 has no description and is ranked with an empty one.
TEST_F(Flags, RankingSortsByScoreThenDeviceAndLeavesOutZero) {
    ports.ports = {port("COM9", QStringLiteral("USB Serial")),
                   port("COM1", QStringLiteral("Communications Port")),
                   port("COM3", std::nullopt, 0x1A86), port("COM10", QStringLiteral("uart bridge")),
                   port("COM7", QStringLiteral("NIIMBOT B1"), 0x3513)};
    const QList<RankedPort> expected = {
        {100, QStringLiteral("COM7"), QStringLiteral("NIIMBOT B1")},
        {60, QStringLiteral("COM3"), QString()},
        {40, QStringLiteral("COM10"), QStringLiteral("uart bridge")},
        {40, QStringLiteral("COM9"), QStringLiteral("USB Serial")},
    };
    EXPECT_EQ(rank_niimbot_ports(ports), expected);
}

// The fake still holds a port that would score 100, so the empty lists can only come from the
// flag.
TEST_F(Flags, SerialComponentMissingGivesEmptyListsAndTheFixedPorts) {
    ports.ports = {port("COM7", QStringLiteral("NIIMBOT B1"))};
    SERIAL_AVAILABLE = false;
    EXPECT_TRUE(list_com_ports(ports).isEmpty());
    EXPECT_TRUE(rank_niimbot_ports(ports).isEmpty());
    EXPECT_EQ(resolve_printer_ports(ports, QStringLiteral("auto")),
              QStringList({"COM3", "COM4", "COM5", "COM6"}));
}

// COM1 would score 0 and is still listed, with an empty description: there is neither a sort nor a
// filter here, unlike in the ranking.
TEST_F(Flags, ListComPortsKeepsEnumerationOrderAndEveryPort) {
    ports.ports = {port("COM9", QStringLiteral("USB Serial")), port("COM1"),
                   port("ttyUSB0", QStringLiteral("CP2102"))};
    const QList<ComPort> expected = {{QStringLiteral("COM9"), QStringLiteral("USB Serial")},
                                     {QStringLiteral("COM1"), QString()},
                                     {QStringLiteral("ttyUSB0"), QStringLiteral("CP2102")}};
    EXPECT_EQ(list_com_ports(ports), expected);
}

// In `setting`, nullopt is an absent setting and an empty QString a blank one; both must act like
// "auto".
struct ResolveCase {
    const char* what;
    std::optional<QString> setting;
    std::optional<QString> last_good;
    QStringList expected;
};

// Takes its parameter through WithParamInterface because TestWithParam would bring in
// ::testing::Test a second time beside the one from Flags.
class Resolve : public Flags, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(Resolve, GivesThePortsToTry) {
    // Ranked: COM3 (60), COM4 (60).
    ports.ports = {port("COM4", std::nullopt, 0x0403), port("COM1"),
                   port("COM3", std::nullopt, 0x10C4)};
    EXPECT_EQ(resolve_printer_ports(ports, GetParam().setting, GetParam().last_good),
              GetParam().expected)
        << GetParam().what;
}

// A named port is taken as it stands: COM7 is not enumerated, yet it is the whole result, and the
// last good COM3 does not join it. With "auto" the last good port only reorders the ranked ones,
// so COM4 moves ahead of COM3 while the unranked COM9 adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Settings, Resolve,
    ::testing::Values(
        ResolveCase{"a named port, blanks removed",
                    QStringLiteral("  COM7 "),
                    QStringLiteral("COM3"),
                    {"COM7"}},
        ResolveCase{"a device path", QStringLiteral("/dev/pts/3"), std::nullopt, {"/dev/pts/3"}},
        ResolveCase{"auto", QStringLiteral("auto"), std::nullopt, {"COM3", "COM4"}},
        ResolveCase{"AUTO with blanks", QStringLiteral(" AUTO\t"), std::nullopt, {"COM3", "COM4"}},
        ResolveCase{"empty", QString(), std::nullopt, {"COM3", "COM4"}},
        ResolveCase{"absent", std::nullopt, std::nullopt, {"COM3", "COM4"}},
        ResolveCase{"last good moves to the front",
                    QStringLiteral("Auto"),
                    QStringLiteral("COM4"),
                    {"COM4", "COM3"}},
        ResolveCase{"last good not among them is ignored",
                    QStringLiteral("auto"),
                    QStringLiteral("COM9"),
                    {"COM3", "COM4"}},
        ResolveCase{"empty last good", QStringLiteral("auto"), QString(), {"COM3", "COM4"}}));

// COM1 is both enumerated and last good, but it scores 0, so it is not put in front of the fixed
// ports either.
TEST_F(Flags, NoPortThatScoresGivesTheFixedPorts) {
    ports.ports = {port("COM1", QStringLiteral("Communications Port"))};
    EXPECT_EQ(resolve_printer_ports(ports, QStringLiteral("auto"), QStringLiteral("COM1")),
              QStringList({"COM3", "COM4", "COM5", "COM6"}));
    ports.ports.clear();
    EXPECT_EQ(resolve_printer_ports(ports, std::nullopt),
              QStringList({"COM3", "COM4", "COM5", "COM6"}));
}

// The missing package must be reported ahead of any failure to open the port, so the path need not
// exist. An exception of another type is not caught here and fails the test. The wording of the
// fourth line is left open; it only has to be there.
TEST_F(Flags, PrintWithoutThePrinterPackageNamesTheReason) {
    THERMLINK_AVAILABLE = false;
    THERMLINK_ERROR = QStringLiteral("ImportError: no serial library");
    try {
        print_to_niimbot(LabelBitmap(8, 8), QStringLiteral("/dev/null-port"));
        FAIL() << "no failure";
    } catch (const ComponentMissingError& e) {
        const QStringList lines = QString::fromUtf8(e.what()).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 4) << e.what();
        EXPECT_EQ(lines[0], QStringLiteral("thermlink not loaded."));
        EXPECT_EQ(lines[1], QStringLiteral("Reason: ImportError: no serial library"));
        EXPECT_EQ(lines[2], QString());
        EXPECT_FALSE(lines[3].isEmpty());
    }
}

// THERMLINK_AVAILABLE stays true from the fixture, so the exception has to come from the serial
// flag.
TEST_F(Flags, PrintWithoutTheSerialComponentSaysSo) {
    SERIAL_AVAILABLE = false;
    try {
        print_to_niimbot(LabelBitmap(8, 8), QStringLiteral("/dev/null-port"));
        FAIL() << "no failure";
    } catch (const ComponentMissingError& e) {
        EXPECT_NE(std::string(e.what()).find("serial-port component"), std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace tw::printer
