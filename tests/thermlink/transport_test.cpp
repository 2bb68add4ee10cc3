// The serial transport on a real pseudo-terminal, and the Bluetooth transport's failures.

#include "fakes/pty.h"
#include "thermlink/thermlink.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace tw::thermlink {
namespace {

using tw::fakes::fds_open_on;
using tw::fakes::RawPty;

// All six bytes are sent before the first read, so neither read has a reason to wait. The two
// bytes beyond the first request must be kept for the second read, not dropped.
TEST(SerialTransport, ReadReturnsAsSoonAsTheAskedBytesHaveArrived) {
    RawPty pty;
    SerialTransport transport(pty.path());
    pty.send("abcdef");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(transport.read(4), QByteArray("abcd"));
    EXPECT_EQ(transport.read(2), QByteArray("ef"));
    // Both reads together take less than one read time-out.
    EXPECT_LT(timer.elapsed(), SerialTransport::READ_TIMEOUT_MS);
}

TEST(SerialTransport, ReadReturnsWhatArrivedWhenTheTimeOutPasses) {
    RawPty pty;
    SerialTransport transport(pty.path());
    // Sends from another thread because the read below blocks this one. The future is declared
    // after pty, so on any exit its destructor waits for the thread before pty is destroyed.
    auto late = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pty.send("xyz");
    });
    QElapsedTimer timer;
    timer.start();
    // The three bytes arrive after about 100 ms, but 1024 were asked for, so the read has to wait
    // out the time-out and then return the partial data.
    EXPECT_EQ(transport.read(1024), QByteArray("xyz"));
    // The 20 ms of slack allows for timers that fire slightly early.
    EXPECT_GE(timer.elapsed(), SerialTransport::READ_TIMEOUT_MS - 20);
    late.get();
    // A time-out with nothing received gives an empty array, not an exception.
    EXPECT_EQ(transport.read(1024), QByteArray());
}

TEST(SerialTransport, WriteSendsEveryByteUnchanged) {
    RawPty pty;
    SerialTransport transport(pty.path());
    QByteArray data;
    for (int i = 0; i < 20000; ++i) {
        // 7 shares no factor with 256, so each run of 256 steps yields every byte value once.
        data.append(char(i * 7)); // every byte value, CR and LF among them
    }
    // Receives while the write is running: 20000 bytes can exceed what a pseudo-terminal buffers,
    // and a write with no reader could then stall.
    auto received = std::async(std::launch::async, [&] { return pty.receive(300); });
    EXPECT_EQ(transport.write(data), data.size());
    EXPECT_EQ(received.get(), data);
}

// The inner scope ends the transport's life while the pty lives on. The count of 0 afterwards
// shows that the destructor closed the port and that the pty holds no descriptor on that path
// itself.
TEST(SerialTransport, PortIsOpenExactlyAsLongAsTheTransport) {
    RawPty pty;
    {
        SerialTransport transport(pty.path());
        EXPECT_EQ(fds_open_on(pty.path()), 1);
        EXPECT_EQ(transport.port_name(), pty.path());
    }
    EXPECT_EQ(fds_open_on(pty.path()), 0);
}

TEST(SerialTransport, HangUpDuringAReadFails) {
    RawPty pty;
    SerialTransport transport(pty.path());
    pty.hang_up();
    // A lost port must throw, so that callers can tell it from a quiet one, which returns an empty
    // array.
    EXPECT_THROW(transport.read(1024), OSError);
}

TEST(SerialTransport, PortThatCannotBeOpenedFailsNamingIt) {
    try {
        SerialTransport transport(QStringLiteral("/dev/pts/not-a-port"));
        // FAIL returns from the test, so the handler below runs only when the constructor throws.
        FAIL() << "opened";
    } catch (const OSError& e) {
        EXPECT_NE(std::string(e.what()).find("/dev/pts/not-a-port"), std::string::npos);
    }
}

platform::SerialPortRecord port_record(const QString& device, const QString& description,
                                       const QString& hwid) {
    platform::SerialPortRecord r;
    r.device = device;
    r.description = description;
    r.hwid = hwid;
    return r;
}

// With the name "auto" the port comes from the lister passed as second argument, and port_name
// must then give the path found, not "auto".
TEST(SerialTransport, AutoOpensTheOnlyPort) {
    RawPty pty;
    SerialTransport transport(QStringLiteral("auto"), [&] {
        return QList<platform::SerialPortRecord>{
            port_record(pty.path(), QStringLiteral("USB Serial"), QStringLiteral("x"))};
    });
    EXPECT_EQ(transport.port_name(), pty.path());
    pty.send("k");
    EXPECT_EQ(transport.read(1), QByteArray("k"));
}

TEST(SerialTransport, AutoWithNoPortOrSeveralFails) {
    // Returns the constructor's error text, or "opened" when nothing was thrown, so that an
    // unexpected success shows up as a plain string mismatch.
    auto error_of = [](QList<platform::SerialPortRecord> ports) {
        try {
            SerialTransport transport(QStringLiteral("auto"), [ports] { return ports; });
        } catch (const OSError& e) {
            return std::string(e.what());
        }
        return std::string("opened");
    };
    EXPECT_EQ(error_of({}), "No serial ports detected");
    // Ports are listed in the order the lister gave them, COM3 before COM1, each as device,
    // description and hwid in brackets.
    EXPECT_EQ(error_of({port_record(QStringLiteral("COM3"), QStringLiteral("USB Serial"),
                                    QStringLiteral("USB VID:PID=1A86:7523")),
                        port_record(QStringLiteral("COM1"), QStringLiteral("Communications Port"),
                                    QStringLiteral("ACPI\\PNP0501"))}),
              "Too many serial ports, please select specific one:\n"
              "- COM3 : USB Serial [USB VID:PID=1A86:7523]\n"
              "- COM1 : Communications Port [ACPI\\PNP0501]");
}

// The match on "auto" is case-sensitive: "Auto" is tried as a device name, and the flag proves
// that the lister was never called.
TEST(SerialTransport, CapitalAutoIsAPortName) {
    bool listed = false;
    try {
        SerialTransport transport(QStringLiteral("Auto"), [&] {
            listed = true;
            return QList<platform::SerialPortRecord>{};
        });
        FAIL() << "opened";
    } catch (const OSError& e) {
        EXPECT_NE(std::string(e.what()).find("Auto"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(listed);
}

// The constructor itself must throw, both for text that is no address and for a well-formed
// address that cannot be reached.
TEST(BluetoothTransport, BadAddressOrNoConnectionFails) {
    EXPECT_THROW(BluetoothTransport(QStringLiteral("not an address")), OSError);
    // No Bluetooth adapter answers for this address here.
    EXPECT_THROW(BluetoothTransport(QStringLiteral("00:11:22:33:44:55")), OSError);
}

} // namespace
} // namespace tw::thermlink
