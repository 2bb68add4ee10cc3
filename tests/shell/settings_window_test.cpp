// The settings window over the fake platform: port choices and lines, Refresh, Save's checks
// and record, and what App does with a saved record.
#include "shell/settings_window.h"

#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"
#include "fakes/files.h"
#include "fakes/temp_app_dir.h"
#include "shell/app.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "find_widget.h"

namespace tw {
namespace {

using testing_support::click;
using testing_support::widget;

using fakes::read_file;
using fakes::write_file;

// Builds a port as the system would report it. A vendor id makes it look like a USB adapter, no id
// like a built-in port.
platform::SerialPortRecord port(const QString& device, const QString& description,
                                std::optional<int> vid = std::nullopt) {
    platform::SerialPortRecord r;
    r.device = device;
    r.description = description;
    r.vid = vid;
    // The id is written as four hexadecimal digits padded with zeros: 0x1A86 gives "USB
    // VID:PID=1a86:0001". It is dereferenced only when present.
    r.hwid = vid ? QStringLiteral("USB VID:PID=%1:0001").arg(*vid, 4, 16, QLatin1Char('0'))
                 : QStringLiteral("ACPI\\PNP0501");
    return r;
}

// Keeps the order of the list, so a comparison checks the order of the choices as well.
QStringList choices(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) {
        out.append(combo->itemText(i));
    }
    return out;
}

// Closed windows are only scheduled for deletion, and no event loop runs between the steps of a
// test. This carries the deletions out at once.
void flush_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Keys typed into a field as a user types them: what it held is selected and typed over.
void type_text(QLineEdit* field, const QString& text) {
    // Real key events are used instead of setText(), so the field's own handling, such as a combo
    // box completing the text, takes part. Selecting and erasing first means that an empty `text`
    // leaves an empty field and not the old value.
    QKeyEvent select_all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(field, &select_all);
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &erase);
    for (const QChar c : text) {
        // The line edit inserts the text of the event, so the key code can be 0. One event is sent
        // for each UTF-16 unit, which is one character for the texts used here, "Café" and the
        // full-width digits included.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// The text field of an editable combo box named `name`.
QLineEdit* combo_field(QWidget* win, const char* name) {
    // lineEdit() is null for a combo box that is not editable, so this works only while the port
    // and hotkey boxes accept free text.
    return widget<QComboBox>(win, name)->lineEdit();
}

// Fixture with two ways in. open_alone() shows the window without App and collects what it would
// save; open_from_app() goes through the main window, so App handles the save, the file and the
// hotkey listener.
class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before App is built in start(). The hotkey has to count as available here, since the
        // tests count the listeners that App registers with the fake.
        IMAGING_AVAILABLE = SERIAL_AVAILABLE = THERMLINK_AVAILABLE = true;
        F12_AVAILABLE = true;
    }
    // The flag is global, so it is put back for tests that run later in the same program.
    void TearDown() override { F12_AVAILABLE = false; }

    // Listeners started since the main window's own, each one a restart.
    int restarts() const { return int(fake.hotkeys->registrations.size()) - 1; }

    // The file has to exist before App is built, as App takes its running values from it then.
    // With no JSON given no file is written, and some tests rely on it being absent.
    void start(const QByteArray& settings_json = {}) {
        if (!settings_json.isEmpty()) {
            write_file(SETTINGS_FILE, settings_json);
        }
        app = std::make_unique<App>(&root, fake.platform());
        root.show();
    }

    // A window on its own, saving into `saved`.
    QPointer<SettingsWindow> open_alone(const Settings& record = DEFAULT_SETTINGS()) {
        // The window is a child of `root` and deletes itself once closed. Nothing is connected to
        // App, so a save ends up in `saved` and not in the settings file.
        auto* win = new SettingsWindow(&root, record, fake.platform());
        QObject::connect(win, &SettingsWindow::save_requested,
                         [this](const Settings& s) { saved.push_back(s); });
        return win;
    }

    // The window the Settings button of the main window opens.
    QWidget* open_from_app() {
        // Returns null if the click opened nothing, so callers assert the result first.
        click(&root, "settings_button");
        QWidget* found = nullptr;
        // A window closed earlier can still be a child with the same name until its deletion is
        // carried out. Only a visible one is the window just opened.
        for (QWidget* w : root.findChildren<QWidget*>(QStringLiteral("settings_window"))) {
            if (w->isVisible()) {
                found = w;
            }
        }
        return found;
    }

    // Types over all five values, so nothing of the record the window opened with remains in these
    // fields.
    static void set_fields(QWidget* win, const QString& com, const QString& w, const QString& h,
                           const QString& clinic, const QString& hotkey) {
        type_text(combo_field(win, "com_combo"), com);
        type_text(widget<QLineEdit>(win, "tape_width_edit"), w);
        type_text(widget<QLineEdit>(win, "tape_height_edit"), h);
        type_text(widget<QLineEdit>(win, "clinic_edit"), clinic);
        type_text(combo_field(win, "hotkey_combo"), hotkey);
    }

    fakes::TempAppDir dir;
    fakes::FakePlatform fake;
    MainWindow root;
    // Declared after the window and the fakes and so destroyed before them, as App was given both.
    std::unique_ptr<App> app;
    std::vector<Settings> saved;
};

// The width is a number in the file and the height a string; both must appear as plain text in
// their fields.
TEST_F(SettingsWindowTest, OpensModalWithTheRunningValues) {
    start(R"({"com_port": "COM7", "tape_width": 62, "tape_height": "40",
              "clinic_name": "Hill St Clinic", "hotkey": "F9"})");
    QWidget* win = open_from_app();
    ASSERT_TRUE(win);
    EXPECT_EQ(win->windowTitle(), "Settings");
    EXPECT_EQ(win->size(), QSize(520, 520));
    EXPECT_EQ(win->parentWidget(), &root);
    EXPECT_EQ(win->windowModality(), Qt::ApplicationModal);
    ASSERT_TRUE(win->windowHandle());
    EXPECT_EQ(win->windowHandle()->transientParent(), root.windowHandle());
    EXPECT_EQ(widget<QComboBox>(win, "com_combo")->currentText(), "COM7");
    EXPECT_EQ(widget<QLineEdit>(win, "tape_width_edit")->text(), "62");
    EXPECT_EQ(widget<QLineEdit>(win, "tape_height_edit")->text(), "40");
    EXPECT_EQ(widget<QLineEdit>(win, "clinic_edit")->text(), "Hill St Clinic");
    auto* hotkey = widget<QComboBox>(win, "hotkey_combo");
    EXPECT_EQ(hotkey->currentText(), "F9");
    // The list is fixed in content and order. F9 is already one of its entries, so the running
    // hotkey is not added a second time.
    EXPECT_EQ(choices(hotkey), (QStringList{"Ctrl+F12", "Ctrl+Shift+L", "Ctrl+Shift+P", "F9", "F11",
                                            "Pause", "ScrollLock", "Ctrl+Alt+L", "F12"}));

    // Cancel changes nothing.
    set_fields(win, "COM9", "10", "10", "x", "F11");
    EXPECT_EQ(widget<QPushButton>(win, "cancel_button")->text(), "Cancel");
    click(win, "cancel_button");
    flush_deletes();
    // F11 was typed before Cancel, yet the running record still says F9, with no message and no
    // new listener.
    EXPECT_EQ(app->settings()["hotkey"], "F9");
    EXPECT_TRUE(fake.dialogs->shown.empty());
    EXPECT_EQ(restarts(), 0);
}

// With nothing detected the box still offers COM1 to COM5, so a port can be picked by hand. The
// text below says that none was found, so these names are not presented as real ports.
TEST_F(SettingsWindowTest, NoPortsGivesCom1ToCom5AndTheNoPortsLine) {
    start();
    QPointer<SettingsWindow> w = open_alone();
    auto* com = widget<QComboBox>(w, "com_combo");
    EXPECT_EQ(choices(com), (QStringList{"Auto", "COM1", "COM2", "COM3", "COM4", "COM5"}));
    EXPECT_EQ(com->currentText(), "Auto");
    EXPECT_EQ(widget<QLabel>(w, "port_info")->text(),
              "'Auto' finds the NIIMBOT for you (recommended).\n"
              "Available ports:\n"
              "  (No serial ports detected)");
}

// The choices keep the order in which the system reported the ports, while the text lists them by
// rank: COM6 first with the mark, then COM4. COM1 is not ranked, so it appears among the choices
// only.
TEST_F(SettingsWindowTest, OnlyTheBestRankedPortIsMarked) {
    start();
    fake.serial_ports->ports = {port("COM1", "Communications Port"),
                                port("COM4", "USB-SERIAL CH340"), port("COM6", "NIIMBOT B1")};
    QPointer<SettingsWindow> w = open_alone();
    EXPECT_EQ(choices(widget<QComboBox>(w, "com_combo")),
              (QStringList{"Auto", "COM1", "COM4", "COM6"}));
    // The port the ranking leaves out is offered but not listed.
    EXPECT_EQ(widget<QLabel>(w, "port_info")->text(),
              "'Auto' finds the NIIMBOT for you (recommended).\n"
              "Available ports:\n"
              "  COM6: NIIMBOT B1   <- likely NIIMBOT\n"
              "  COM4: USB-SERIAL CH340");
}

// When no port is ranked, the text falls back to listing all of them in system order, and none is
// called likely.
TEST_F(SettingsWindowTest, UnrankedPortsAreListedWithoutAMark) {
    start();
    fake.serial_ports->ports = {port("COM1", "Communications Port"),
                                port("COM2", "Communications Port")};
    QPointer<SettingsWindow> w = open_alone();
    EXPECT_EQ(widget<QLabel>(w, "port_info")->text(),
              "'Auto' finds the NIIMBOT for you (recommended).\n"
              "Available ports:\n"
              "  COM1: Communications Port\n"
              "  COM2: Communications Port");
}

// A port the system describes with nothing, or with blanks, is named alone, ranked or not.
TEST_F(SettingsWindowTest, PortWithoutADescriptionIsNamedWithoutAColon) {
    start();
    // One description is empty and the other only blanks; both must give the bare device name,
    // with no colon after it.
    fake.serial_ports->ports = {port("/dev/ttyS0", ""), port("/dev/ttyS1", "  ")};
    EXPECT_EQ(widget<QLabel>(open_alone(), "port_info")->text(),
              "'Auto' finds the NIIMBOT for you (recommended).\n"
              "Available ports:\n"
              "  /dev/ttyS0\n"
              "  /dev/ttyS1");
    // The first port has a vendor id and is ranked although its description is empty. The mark
    // then follows the device name directly, and the unranked ttyS0 drops out of the text.
    fake.serial_ports->ports = {port("/dev/ttyUSB0", "", 0x1A86), port("/dev/ttyS0", "")};
    // A new window is opened because the text is built on opening and, as the Refresh test shows,
    // not rebuilt later.
    EXPECT_EQ(widget<QLabel>(open_alone(), "port_info")->text(),
              "'Auto' finds the NIIMBOT for you (recommended).\n"
              "Available ports:\n"
              "  /dev/ttyUSB0   <- likely NIIMBOT");
}

TEST_F(SettingsWindowTest, RefreshReplacesTheChoicesOnly) {
    start();
    QPointer<SettingsWindow> w = open_alone();
    auto* com = widget<QComboBox>(w, "com_combo");
    // Taken while no ports are present, so a rebuilt text would differ from it.
    const QString info = widget<QLabel>(w, "port_info")->text();
    type_text(com->lineEdit(), QStringLiteral("my port"));
    fake.serial_ports->ports = {port("COM8", "NIIMBOT B1")};
    EXPECT_EQ(widget<QPushButton>(w, "refresh_ports_button")->text(), "Refresh");
    click(w, "refresh_ports_button");
    EXPECT_EQ(choices(com), (QStringList{"Auto", "COM8"}));
    EXPECT_EQ(com->currentText(), "my port") << "the typed text stays";
    EXPECT_EQ(widget<QLabel>(w, "port_info")->text(), info) << "the information is not rebuilt";
}

// Traces how typed text becomes the record. Outer blanks go; an empty port becomes COM3 and an
// empty hotkey Ctrl+F12. Sizes become numbers: "+40" gives 40, "0062" gives 62 and "-0" gives 0.
// Zero and negative sizes pass, 200 is the largest accepted, and letter case is kept as typed.
TEST_F(SettingsWindowTest, SaveBuildsTheRecordOfFiveKeys) {
    start();
    struct Case {
        QString com, w, h, clinic, hotkey;
        const char* expected; // the record as JSON text
    } cases[] = {
        {"", "50", "30", "", "Ctrl+F12",
         R"({"com_port":"COM3","tape_width":50,"tape_height":30,"clinic_name":"","hotkey":"Ctrl+F12"})"},
        {"  ", "50", "30", "", "",
         R"({"com_port":"COM3","tape_width":50,"tape_height":30,"clinic_name":"","hotkey":"Ctrl+F12"})"},
        {"auto", " 62 ", "+40", "  Hill St Clinic ", " F9 ",
         R"({"com_port":"auto","tape_width":62,"tape_height":40,"clinic_name":"Hill St Clinic","hotkey":"F9"})"},
        {" COM7 ", "0", "-5", "Café", "ctrl+f12",
         R"({"com_port":"COM7","tape_width":0,"tape_height":-5,"clinic_name":"Café","hotkey":"ctrl+f12"})"},
        {"/dev/pts/3", "0062", "-0", "", "Ctrl+Shift+L",
         R"({"com_port":"/dev/pts/3","tape_width":62,"tape_height":0,"clinic_name":"","hotkey":"Ctrl+Shift+L"})"},
        {"Auto", "200", "200", "", "F9",
         R"({"com_port":"Auto","tape_width":200,"tape_height":200,"clinic_name":"","hotkey":"F9"})"},
    };
    for (const Case& c : cases) {
        // Earlier rounds would otherwise add to the count checked below.
        saved.clear();
        QPointer<SettingsWindow> w = open_alone();
        set_fields(w, c.com, c.w, c.h, c.clinic, c.hotkey);
        click(w, "save_button");
        ASSERT_EQ(saved.size(), 1u) << c.expected;
        // Comparing the JSON text also checks the order of the keys and that the sizes are numbers
        // and not strings, which a comparison value by value could miss.
        EXPECT_EQ(saved[0].dump(), std::string(c.expected));
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->isVisible()) << "closed after the save";
        flush_deletes();
    }
    EXPECT_TRUE(fake.dialogs->shown.empty());
}

// Keys typed into a field one by one, then Enter.
void type_into(QLineEdit* field, const QString& text) {
    // Enter matters here: by default an editable QComboBox may then replace the typed text with an
    // entry that differs only in letter case.
    type_text(field, text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
}

// "auto" and "ctrl+f12" differ from the choices "Auto" and "Ctrl+F12" in case alone. They must
// stay as typed both in the box and in the saved record.
TEST_F(SettingsWindowTest, TypedTextIsSavedAsTypedNotCompletedOrMatchedToAChoice) {
    start();
    // COM10 begins with COM1, so inline completion would have something to add when COM1 is typed.
    fake.serial_ports->ports = {port("COM1", "Communications Port"), port("COM10", "NIIMBOT B1")};
    QPointer<SettingsWindow> w = open_alone();
    type_into(combo_field(w, "com_combo"), "auto");
    EXPECT_EQ(widget<QComboBox>(w, "com_combo")->currentText(), "auto");
    type_into(combo_field(w, "hotkey_combo"), "ctrl+f12");
    EXPECT_EQ(widget<QComboBox>(w, "hotkey_combo")->currentText(), "ctrl+f12");
    click(w, "save_button");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["com_port"], "auto");
    EXPECT_EQ(saved[0]["hotkey"], "ctrl+f12");

    QPointer<SettingsWindow> again = open_alone();
    type_into(combo_field(again, "com_combo"), "COM1");
    EXPECT_EQ(widget<QComboBox>(again, "com_combo")->currentText(), "COM1")
        << "not completed to COM10";
}

// Three kinds of refusal, each with its own message: not a whole number, outside the 32-bit range,
// and above 200 mm. Fractions, exponents, hexadecimal, doubled signs, inner blanks and full-width
// digits all belong to the first kind.
TEST_F(SettingsWindowTest, TapeSizeThatIsNotAWholeNumberIsRefused) {
    start();
    // The values sit right at the limits: 2147483648 is one more than the largest int, and 201 one
    // more than the largest tape. " +5000 " shows that blanks and a plus sign are accepted before
    // the size is judged.
    const std::pair<QString, QString> bad[] = {
        {"50.5", "Tape width and height must be numbers."},
        {"abc", "Tape width and height must be numbers."},
        {"", "Tape width and height must be numbers."},
        {"  ", "Tape width and height must be numbers."},
        {"5 0", "Tape width and height must be numbers."},
        {"1e2", "Tape width and height must be numbers."},
        {"0x20", "Tape width and height must be numbers."},
        {"+-3", "Tape width and height must be numbers."},
        {"５０", "Tape width and height must be numbers."},
        // Numbers all the same, too large to hold: the message says so.
        {"99999999999", "Tape width and height must be numbers no larger than 2147483647."},
        {"2147483648", "Tape width and height must be numbers no larger than 2147483647."},
        {"-99999999999", "Tape width and height must be numbers no smaller than -2147483648."},
        // No tape is that large.
        {"201", "Tape width and height must be no larger than 200 mm."},
        {" +5000 ", "Tape width and height must be no larger than 200 mm."},
    };
    for (const auto& [value, message] : bad) {
        for (bool in_width : {true, false}) {
            fake.dialogs->shown.clear();
            saved.clear();
            QPointer<SettingsWindow> w = open_alone();
            // Only one of the two sizes is bad at a time, the other being a valid 50 or 30. Each
            // value is tried in both fields and must give the same message in either.
            set_fields(w, "Auto", in_width ? value : "50", in_width ? "30" : value, "", "F9");
            click(w, "save_button");
            EXPECT_TRUE(saved.empty()) << value.toStdString();
            ASSERT_EQ(fake.dialogs->shown.size(), 1u) << value.toStdString();
            EXPECT_EQ(fake.dialogs->shown[0].kind, "error");
            EXPECT_EQ(fake.dialogs->shown[0].title, "Invalid size");
            EXPECT_EQ(fake.dialogs->shown[0].text, message) << value.toStdString();
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->isVisible()) << "the window stays open";
            // The refused text stays exactly as typed, blanks included, so the user can correct
            // it.
            EXPECT_EQ(
                widget<QLineEdit>(w, in_width ? "tape_width_edit" : "tape_height_edit")->text(),
                value);
            w->close();
            flush_deletes();
        }
    }
    // start() was given no JSON, so the file was absent from the beginning and no refused save may
    // create it.
    EXPECT_FALSE(QFile::exists(SETTINGS_FILE));
}

// A save replaces the whole record and does not merge into it: last_good_port and window_pos, both
// present before, must be gone from the file and from the running settings.
TEST_F(SettingsWindowTest, SaveReplacesTheRunningRecordAndTheFileWhole) {
    start(R"({"com_port": "Auto", "last_good_port": "COM4", "hotkey": "Ctrl+F12",
              "window_pos": [1, 2]})");
    QWidget* win = open_from_app();
    ASSERT_TRUE(win);
    set_fields(win, "COM5", "62", "40", "Café", "Ctrl+F12");
    // Created just before the click, so it holds only what the save itself reports.
    fakes::DiagCapture diag;
    click(win, "save_button");

    EXPECT_EQ(read_file(SETTINGS_FILE), "{\n"
                                        "  \"com_port\": \"COM5\",\n"
                                        "  \"tape_width\": 62,\n"
                                        "  \"tape_height\": 40,\n"
                                        "  \"clinic_name\": \"Caf\\u00e9\",\n"
                                        "  \"hotkey\": \"Ctrl+F12\"\n"
                                        "}");
    EXPECT_EQ(
        app->settings().dump(),
        R"({"com_port":"COM5","tape_width":62,"tape_height":40,"clinic_name":"Café","hotkey":"Ctrl+F12"})");
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].kind, "information");
    EXPECT_EQ(fake.dialogs->shown[0].title, "Saved");
    EXPECT_EQ(fake.dialogs->shown[0].text, "Settings saved.");
    // The typed hotkey equals the one in the file, so the listener that is running stays.
    EXPECT_EQ(restarts(), 0) << "the hotkey did not change";
    EXPECT_TRUE(diag.lines.empty());
    flush_deletes();
    // Checks that the window is really deleted and not only hidden, so repeated visits do not pile
    // up below the main window.
    EXPECT_TRUE(root.findChildren<QWidget*>("settings_window").isEmpty());
}

// The new hotkey is compared as text after trimming and after an empty entry has become Ctrl+F12.
// So " Ctrl+F12  " causes no restart, while "Ctrl + F12" and "ctrl+f12" do, although they name the
// same keys. Clearing the field restarts the listener from F9 but not from Ctrl+F12.
TEST_F(SettingsWindowTest, ListenerRestartsWhenTheHotkeyTextDiffersInAnyWay) {
    struct Case {
        const char* before; // the hotkey member of the file; null for none
        QString typed;
        int restarts;
    } cases[] = {
        {"Ctrl+F12", "Ctrl+F12", 0},
        {"Ctrl+F12", " Ctrl+F12  ", 0},
        {"Ctrl+F12", "ctrl+f12", 1},
        {"Ctrl+F12", "Ctrl + F12", 1},
        {"Ctrl+F12", "F9", 1},
        {"Ctrl+F12", "", 0},
        {"F9", "", 1},
        {nullptr, "Ctrl+F12", 0},
        {nullptr, "Pause", 1},
    };
    for (const Case& c : cases) {
        // The cases share one folder, and the file that the previous save left must not decide the
        // next one.
        QFile::remove(SETTINGS_FILE);
        write_file(SETTINGS_FILE,
                   c.before ? QByteArray(R"({"hotkey": ")") + c.before + "\"}" : "{}");
        // A window and an App for each case, instead of the fixture's, so that the hotkey of the
        // file is read anew. App is declared second and so is destroyed before its window.
        MainWindow main_window;
        App case_app(&main_window, fake.platform());
        if (!c.before) {
            // Removes the key from the running record itself, so that the case really has none
            // even if App filled in a default while loading.
            case_app.settings().erase("hotkey");
        }
        // Counted after App was built, so the listener it starts with is not taken for a restart.
        const std::size_t before = fake.hotkeys->registrations.size();
        main_window.show();
        click(&main_window, "settings_button");
        auto wins = main_window.findChildren<QWidget*>(QStringLiteral("settings_window"));
        ASSERT_EQ(wins.size(), 1);
        set_fields(wins[0], "Auto", "50", "30", "", c.typed);
        click(wins[0], "save_button");
        EXPECT_EQ(int(fake.hotkeys->registrations.size() - before), c.restarts)
            << (c.before ? c.before : "(no key)") << " -> '" << c.typed.toStdString() << "'";
        flush_deletes();
    }
}

// A failed write is reported as a diagnostic line, but the values still take effect for the
// running program, new hotkey included.
TEST_F(SettingsWindowTest, UnwritableFileStillShowsSavedAndTheValuesApply) {
    start();
    // A plain file stands where a folder would be needed, so the app folder below it cannot be
    // created and the write must fail. This is set up after start(), which still used the good
    // folder.
    write_file(dir.path() + "/not_a_folder", "x");
    set_app_dir(dir.path() + "/not_a_folder/app");
    QWidget* win = open_from_app();
    ASSERT_TRUE(win);
    set_fields(win, "COM9", "40", "20", "", "F11");
    fakes::DiagCapture diag;
    click(win, "save_button");
    // The save's failure, then the listener for the new key.
    ASSERT_EQ(diag.lines.size(), 2u);
    // rfind() with position 0 tests only whether the line starts with this text; the rest is the
    // reason and varies with the system.
    EXPECT_EQ(diag.lines[0].rfind("Could not save settings: ", 0), 0u) << diag.lines[0];
    EXPECT_EQ(diag.lines[1], "[F12 Hotkey] Registered F11 successfully");
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].title, "Saved");
    EXPECT_EQ(app->settings()["com_port"], "COM9");
    EXPECT_EQ(app->settings()["hotkey"], "F11");
    EXPECT_EQ(restarts(), 1);
}

// Finds the check box and checks its label along the way, for each test that uses it.
QCheckBox* login_check(QWidget* win) {
    auto* box = widget<QCheckBox>(win, "login_start_check");
    EXPECT_EQ(box->text(), "Start Tagwright when I log in");
    return box;
}

// A click on the check box, as the user ticks or unticks it.
void tick(QCheckBox* box, bool ticked) {
    // click() toggles, so it is sent only when the state differs. Asking for the state the box
    // already has leaves it untouched, as a user would.
    if (box->isChecked() != ticked) {
        box->click();
    }
}

// Goes through the four combinations of system state and check box. The system is called only when
// the two differ, with the wanted state and the path of the program to start.
TEST_F(SettingsWindowTest, LoginStartCheckBoxShowsWhatTheSystemDoesAndChangesOnlyThat) {
    start();
    // The path of the running test program with the separators of the platform, as the call is
    // expected to pass it: on Windows the slashes become backslashes.
    const std::string program =
        QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
    struct Case {
        bool system_on; // what the system does when the window opens
        bool ticked;    // the check box at Save
        std::vector<std::pair<bool, std::string>> calls;
    } cases[] = {
        {false, true, {{true, program}}},
        {true, false, {{false, program}}},
        {true, true, {}}, // no change: the system is not asked again
        {false, false, {}},
    };
    for (const Case& c : cases) {
        // Set before the window opens, because the check box takes its first state from the system
        // at that moment.
        fake.login_start->on = c.system_on;
        fake.login_start->calls.clear();
        saved.clear();
        QWidget* win = open_from_app();
        ASSERT_TRUE(win);
        QCheckBox* box = login_check(win);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isEnabled());
        EXPECT_EQ(box->isChecked(), c.system_on);
        tick(box, c.ticked);
        click(win, "save_button");
        EXPECT_EQ(fake.login_start->calls, c.calls) << c.system_on << " -> " << c.ticked;
        // Holds for the unchanged cases too, where no call is made and the state was already the
        // wanted one.
        EXPECT_EQ(fake.login_start->on, c.ticked);
        // The choice lives with the system: the settings file keeps its five keys only.
        const auto written = nlohmann::ordered_json::parse(read_file(SETTINGS_FILE).toStdString());
        EXPECT_FALSE(written.contains("start_at_login"));
        // The count also catches a login entry written under some other key name.
        EXPECT_EQ(written.size(), 5u) << written.dump();
        flush_deletes();
    }
}

// Ticking the box alone must not touch the system; the change waits for Save.
TEST_F(SettingsWindowTest, CancelLeavesTheLoginStartAlone) {
    start();
    QWidget* win = open_from_app();
    ASSERT_TRUE(win);
    tick(login_check(win), true);
    click(win, "cancel_button");
    EXPECT_TRUE(fake.login_start->calls.empty());
    EXPECT_FALSE(fake.login_start->on);
}

// A refused change of the login start is reported but does not hold up the other values, which are
// still saved and applied.
TEST_F(SettingsWindowTest, LoginStartThatCannotBeChangedIsShownAndTheSaveGoesOn) {
    start();
    fake.login_start->failure = "Writing the Run value failed (error 5): Access is denied.";
    QWidget* win = open_from_app();
    ASSERT_TRUE(win);
    set_fields(win, "COM4", "50", "30", "", "Ctrl+F12");
    tick(login_check(win), true);
    fakes::DiagCapture diag;
    click(win, "save_button");
    // Only the first line is checked, so there has to be at least one.
    ASSERT_FALSE(diag.lines.empty());
    EXPECT_EQ(diag.lines[0], "Could not change the start at log-in: Writing the Run value "
                             "failed (error 5): Access is denied.");
    // Two messages in this order: the warning about the login start, then the usual confirmation.
    // The login start is thus dealt with before the save is confirmed.
    ASSERT_EQ(fake.dialogs->shown.size(), 2u);
    EXPECT_EQ(fake.dialogs->shown[0].kind, "warning");
    EXPECT_EQ(fake.dialogs->shown[0].title, "Start at log-in");
    // Looks only for the system's reason, so the wording around it may change.
    EXPECT_NE(fake.dialogs->shown[0].text.indexOf("Access is denied."), -1);
    EXPECT_EQ(fake.dialogs->shown[1].title, "Saved");
    EXPECT_EQ(app->settings()["com_port"], "COM4");
}

// The fake claims to be on although it is unavailable, and the box must still show off.
TEST_F(SettingsWindowTest, LoginStartCheckBoxIsOffAndDisabledWhereTheSystemHasNone) {
    start();
    fake.login_start->is_available = false;
    fake.login_start->on = true; // what an unavailable system says does not count
    QWidget* win = open_from_app();
    ASSERT_TRUE(win);
    QCheckBox* box = login_check(win);
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->toolTip(), "Not available on this system: Tagwright can start itself at log-in "
                              "only on Windows. Add it to this desktop's startup programs instead.")
        << "the greyed box says why";
    // The box is off while the fake says on, which elsewhere would count as a change. Where the
    // system has no login start, Save must not turn that difference into a call.
    click(win, "save_button");
    EXPECT_TRUE(fake.login_start->calls.empty());
}

} // namespace
} // namespace tw
