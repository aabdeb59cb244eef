// The headless front end driven directly: the script's syntax, the key, mouse
// and wait semantics against the editor's polls and reads, the virtual clock,
// the two ways a script ends the program, and the screenshot files.

#include "platform/script/script_platform.h"
#include "platform/vga.h"
#include "support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tessery::MouseMotion;
using tessery::ProgramExit;
using tessery::ScriptError;
using tessery::ScriptPlatform;

// A platform on a script, standard output kept only in memory and the
// front end's error lines collected.
struct Scripted {
    // The script is parsed while p is built, so a script with a syntax error throws ScriptError
    // from here and the body below is not reached.
    explicit Scripted(std::string_view script, std::string shots = ".")
        : p(script, std::move(shots)) {
        p.set_echo_stdout(false);
        // The sink captures this, so a Scripted has to stay where it was built: a copy or a moved
        // object would leave p writing into the old one's errors. Lines arrive without their
        // newline; the one added here is why the expected texts below end each line in \n.
        p.set_error_sink([this](std::string_view line) {
            errors += line;
            errors += '\n';
        });
    }
    // Reads keys until the script ends the program; the codes read.
    std::vector<int> read_to_end() {
        // ProgramExit is the way out of the loop, so the script need not say how many codes it
        // gives. An extended key adds two entries, its 0 and its scan code. A poll would answer
        // false at a wait or a report; the blocking read works through them instead.
        std::vector<int> codes;
        try {
            for (;;) {
                codes.push_back(p.read_key());
            }
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        return codes;
    }
    // Channel 0 of the interval timer at the animation preview's divisor of
    // 9942, about 120.01 interrupts a second.
    void program_preview_tick() {
        // Control word 0x36 selects channel 0 and announces the low byte, then the high byte. 0xD6
        // is 214 and 0x26 is 38, so the divisor is 38 * 256 + 214 = 9942. Swapping the two data
        // writes would program a different rate.
        p.port_out(0x43, 0x36);
        p.port_out(0x40, 0xD6);
        p.port_out(0x40, 0x26);
    }
    // Polls that report no key before one reports a key.
    int polls_until_key() {
        // Each poll without a key moves the virtual clock on by 1 ms, so the count is also the
        // milliseconds that passed. The key found is left for read_key. If the script has no
        // further key, ProgramExit leaves this helper and fails the test.
        int polls = 0;
        while (!p.key_waiting()) {
            ++polls;
        }
        return polls;
    }

    ScriptPlatform p;
    std::string errors;
    // Stays -1 until read_to_end catches the program's end, so a test cannot mistake an unfinished
    // run for a status of the program.
    int status = -1;
};

ScriptError syntax_error(std::string_view script) {
    // The platform is a local that is gone on return, so the error is handed back by value. When
    // nothing is thrown, ADD_FAILURE records it without stopping, and the default error returned
    // lets the caller go on to its next case.
    try {
        ScriptPlatform p(script, ".");
    } catch (const ScriptError& e) {
        return e;
    }
    ADD_FAILURE() << "no syntax error in: " << script;
    return {};
}

// ---------------------------------------------------------------- parsing

TEST(ScriptParse, EveryKeyTokenGivesItsCodes) {
    struct Case {
        std::string_view script;
        std::vector<int> codes;
    };
    // Some rows fix less obvious rules: a # inside quotes is a character, an empty string gives no
    // code at all, a real tab inside quotes is code 9, and a comment hides quotes and unknown
    // tokens up to the end of its line. The Shift arrows give the same codes as the plain ones, so
    // just shift_state tells them apart.
    const Case cases[] = {
        {R"("Ab9")", {'A', 'b', '9'}},
        {R"("a b")", {'a', ' ', 'b'}},
        {R"("say \"hi\" \\o/")", {'s', 'a', 'y', ' ', '"', 'h', 'i', '"', ' ', '\\', 'o', '/'}},
        {R"("a#b" "")", {'a', '#', 'b'}},
        {"\"\t\"", {9}},
        {"Enter Esc Space Tab Backspace", {13, 27, 32, 9, 8}},
        {"Left Right Up Down", {0, 0x4B, 0, 0x4D, 0, 0x48, 0, 0x50}},
        {"PgUp PgDn Insert Delete F12", {0, 0x49, 0, 0x51, 0, 0x52, 0, 0x53, 0, 0x86}},
        {"Alt-2 Alt-U Alt-R Alt-D", {0, 0x79, 0, 0x16, 0, 0x13, 0, 0x20}},
        {"F1 Ctrl-A Ctrl-B Ctrl-Q Ctrl-Z", {0, 0x3B, 1, 2, 17, 26}},
        {"Ctrl-Y Ctrl-Shift-Z", {25, 26}},
        {"Shift-Left Shift-Right Shift-Up Shift-Down", {0, 0x4B, 0, 0x4D, 0, 0x48, 0, 0x50}},
        {"code:65 code:0x7e code:0X7F code:0 code:255 code:007", {65, 0x7E, 0x7F, 0, 255, 7}},
        {"ext:0x3B ext:59 ext:0 ext:255", {0, 0x3B, 0, 59, 0, 0, 0, 255}},
        {"# a comment \"with Bogus tokens\n\"x\" # and another\n  Enter", {'x', 13}},
        {"Enter\r\n\"y\"\r\n", {13, 'y'}},
        {"", {}},
        {"  \n\t # only a comment", {}},
    };
    for (const Case& c : cases) {
        Scripted run(c.script);
        EXPECT_EQ(run.read_to_end(), c.codes) << c.script;
        // Status 3 is the script running out, which shows that the codes compared above are
        // everything the script gave, including for scripts that give none.
        EXPECT_EQ(run.status, 3) << c.script;
    }
}

TEST(ScriptParse, SyntaxErrorsNameTheirLine) {
    struct Case {
        std::string_view script;
        int line;
    };
    // Names are case-sensitive, and a token has to end at white space: Enter#comment and "a"b are
    // refused, not split. A string may not run over a line end. Numbers are tried one past their
    // range, such as code:256 or mouse:32768,0. The shot name with a NUL is given its length of 8,
    // since a view made from the plain literal would stop at the NUL and hold the valid shot:a.
    const Case cases[] = {
        {"Bogus", 1},
        {"Enter\n\n  Bogus Enter", 3},
        {"Enter\r\nBogus", 2},
        {"enter", 1},
        {"Enter#comment", 1},
        {"# \"quote in a comment\nF13", 2},
        {"Ctrl-a", 1},
        {"Ctrl-", 1},
        {"Ctrl-AB", 1},
        {"Ctrl-1", 1},
        {"F10", 1},
        {"\"abc", 1},
        {"Esc\n\"ab\ncd\"", 2},
        {"\"a\\q\"", 1},
        {"\"a\\", 1},
        {"\"a\"b", 1},
        {"\"x\"#", 1},
        {"\"caf\xC3\xA9\"", 1},
        {"\"bell\x07\"", 1},
        {"code:256", 1},
        {"code:-1", 1},
        {"code:+1", 1},
        {"code:", 1},
        {"code:0x", 1},
        {"code:0x100", 1},
        {"code:12a", 1},
        {"code:99999999999999999999999", 1},
        {"ext:300", 1},
        {"ext:0xG", 1},
        {"\n\nmouse:1", 3},
        {"mouse:1,2,3,4", 1},
        {"mouse:a,b", 1},
        {"mouse:1,", 1},
        {"mouse:,1", 1},
        {"mouse:32768,0", 1},
        {"mouse:0,-32769", 1},
        {"mouse:1,2,65536", 1},
        {"mouse:1,2,-1", 1},
        {"wait:-1", 1},
        {"wait:x", 1},
        {"wait:432001", 1},
        {"shot:", 1},
        {"Enter\nshot:a/b", 2},
        {"shot:..", 1},
        {"shot:../outside", 1},
        {"shot:/etc/passwd", 1},
        {"shot:a..b", 1},
        {std::string_view("shot:a\0b", 8), 1},
    };
    for (const Case& c : cases) {
        ScriptError e = syntax_error(c.script);
        EXPECT_EQ(e.line, c.line) << c.script;
        EXPECT_FALSE(e.message.empty()) << c.script;
    }
}

TEST(ScriptParse, AcceptsTheEdgesOfEveryRange) {
    // These are the last accepted values beside the refused ones above. Motion takes a sign, even
    // a plus, where code: takes none, and buttons may be hexadecimal. 432000 units of 1/120 s make
    // one hour. Building the platform is enough here: shots are taken by a poll or a read, so no
    // file is written.
    for (std::string_view script : {"mouse:32767,-32768", "mouse:-1,+1,0xFFFF", "mouse:0,0,65535",
                                    "wait:0", "wait:432000", "shot:a.b-c_d", "shot:.hidden"}) {
        EXPECT_NO_THROW(ScriptPlatform(script, ".")) << script;
    }
}

TEST(ScriptParse, EachCharacterAndTokenIsOneItem) {
    // Three characters, Left, the report, the wait and the shot make 7. Left counts once although
    // it is read as two codes, and the comment adds nothing.
    Scripted run("\"abc\" Left mouse:1,1 wait:1 shot:x # not an item");
    EXPECT_EQ(run.p.items_left(), 7u);
}

// ---------------------------------------------------------------- keys

TEST(ScriptKeys, KeyWaitingIsTrueExactlyWhileAKeyIsNext) {
    // Between an extended key's 0 and its scan code a poll still has to say true, or a caller that
    // polls before each read would lose the second half. The item leaves the script with the scan
    // code, not with the 0. The last poll finds nothing left and ends the program.
    Scripted run("\"a\" Left");
    EXPECT_TRUE(run.p.key_waiting());
    EXPECT_TRUE(run.p.key_waiting()); // a poll does not use the key up
    EXPECT_EQ(run.p.read_key(), 'a');
    EXPECT_TRUE(run.p.key_waiting());
    EXPECT_EQ(run.p.read_key(), 0);
    EXPECT_EQ(run.p.items_left(), 1u); // the extended key until its scan code
    EXPECT_TRUE(run.p.key_waiting());
    EXPECT_EQ(run.p.read_key(), 0x4B);
    EXPECT_EQ(run.p.items_left(), 0u);
    EXPECT_THROW(run.p.key_waiting(), ProgramExit);
}

TEST(ScriptKeys, ShiftReadsTwoFromAShiftArrowsZeroUntilTheNextKey) {
    // Shift follows the key read last, not the key next in line: it turns on with a Shift arrow's
    // 0, holds over the scan code and later polls, and turns off when the first byte of a key
    // without Shift is read. The two Shift arrows in a row and the plain Down at the end check
    // both changes.
    Scripted run("Shift-Left \"x\" Shift-Up Shift-Down Down");
    EXPECT_EQ(run.p.shift_state(), 0);
    EXPECT_TRUE(run.p.key_waiting());
    EXPECT_EQ(run.p.shift_state(), 0); // not before its 0 is read
    EXPECT_EQ(run.p.read_key(), 0);
    EXPECT_EQ(run.p.shift_state(), 2);
    EXPECT_EQ(run.p.read_key(), 0x4B);
    EXPECT_EQ(run.p.shift_state(), 2);
    EXPECT_TRUE(run.p.key_waiting());
    EXPECT_EQ(run.p.shift_state(), 2); // still, until the next key is read
    EXPECT_EQ(run.p.read_key(), 'x');
    EXPECT_EQ(run.p.shift_state(), 0);
    EXPECT_EQ(run.p.read_key(), 0);
    EXPECT_EQ(run.p.shift_state(), 2);
    EXPECT_EQ(run.p.read_key(), 0x48);
    EXPECT_EQ(run.p.read_key(), 0);
    EXPECT_EQ(run.p.shift_state(), 2);
    EXPECT_EQ(run.p.read_key(), 0x50);
    EXPECT_EQ(run.p.read_key(), 0);
    EXPECT_EQ(run.p.shift_state(), 0); // a plain Down
    EXPECT_EQ(run.p.read_key(), 0x50);
}

TEST(ScriptKeys, CtrlShiftZIsCtrlZWithShiftHeld) {
    // Both tokens read as 26, so shift_state is the one thing that separates them. As this key has
    // a single code, the shift shows right after that read.
    Scripted run("Ctrl-Shift-Z Ctrl-Z");
    EXPECT_EQ(run.p.read_key(), 26);
    EXPECT_EQ(run.p.shift_state(), 2);
    EXPECT_EQ(run.p.read_key(), 26);
    EXPECT_EQ(run.p.shift_state(), 0);
}

// ---------------------------------------------------------------- the end

TEST(ScriptEnd, APollOrReadAfterTheLastItemEndsTheProgram) {
    {
        Scripted run("\"a\"");
        EXPECT_EQ(run.read_to_end(), std::vector<int>{'a'});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.errors, "script ended\n");
    }
    {
        Scripted run("\"a\"");
        run.p.read_key();
        // Caught by hand instead of with EXPECT_THROW because the exit status is checked as well.
        try {
            run.p.key_waiting();
            ADD_FAILURE() << "the poll after the last key did not end the program";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.status, 3);
        }
        EXPECT_EQ(run.errors, "script ended\n");
    }
    {
        Scripted run("");
        EXPECT_THROW(run.p.key_waiting(), ProgramExit);
        EXPECT_EQ(run.errors, "script ended\n");
    }
}

TEST(ScriptEnd, TrailingItemsAreWorkedThroughBeforeTheEnd) {
    {
        Scripted run("\"a\" mouse:3,4,1");
        run.p.read_key();
        EXPECT_FALSE(run.p.key_waiting()); // the report waits to be read
        MouseMotion m = run.p.mouse_motion();
        EXPECT_EQ(m.dx, 3);
        EXPECT_EQ(m.dy, 4);
        EXPECT_THROW(run.p.key_waiting(), ProgramExit);
    }
    {
        Scripted run("\"a\" wait:1");
        run.p.read_key();
        // One unit of wait is 1/120 s, or 8.33 ms. The polls at 0 to 8 ms report no key, which
        // makes nine; by the tenth the clock stands at 9 ms, the wait is over and nothing follows
        // it.
        for (int i = 0; i < 9; ++i) {
            EXPECT_FALSE(run.p.key_waiting());
        }
        EXPECT_TRUE(run.errors.empty());
        EXPECT_THROW(run.p.key_waiting(), ProgramExit);
        EXPECT_EQ(run.errors, "script ended\n");
    }
    {
        Scripted run("mouse:3,0 wait:5");
        // A blocking read does not stop at a report or a wait: it passes both, finds no key behind
        // them and ends the program instead of returning a code.
        EXPECT_THROW(run.p.read_key(), ProgramExit);
        EXPECT_EQ(run.errors, "script ended\n");
    }
}

// Ending the program is left to key_waiting and read_key. A caller may read the mouse, the shift
// state, the ticks or the retrace with the script used up and get its answer back.
TEST(ScriptEnd, MouseAndTimerReadsNeverEndIt) {
    Scripted run("");
    run.p.mouse_motion();
    run.p.mouse_buttons();
    run.p.timer_ticks();
    run.p.shift_state();
    run.p.wait_retrace();
    EXPECT_TRUE(run.errors.empty());
}

// ---------------------------------------------------------------- mouse

TEST(ScriptMouse, ReportsHoldKeysBackUntilTheMotionIsRead) {
    // Motion adds up over the reports taken, here 5 + 2 and -3 + 1, while the buttons are simply
    // those of the last report. The second motion read gives zeros because the first emptied the
    // counters.
    Scripted run("mouse:5,-3 mouse:2,1,1 \"k\" mouse:-1,0");
    EXPECT_FALSE(run.p.key_waiting());
    EXPECT_FALSE(run.p.key_waiting());
    EXPECT_EQ(run.p.mouse_buttons(), 0);  // not taken yet
    MouseMotion m = run.p.mouse_motion(); // takes both reports
    EXPECT_EQ(m.dx, 7);
    EXPECT_EQ(m.dy, -2);
    EXPECT_EQ(run.p.mouse_buttons(), 1);
    m = run.p.mouse_motion();
    EXPECT_EQ(m.dx, 0);
    EXPECT_EQ(m.dy, 0);
    EXPECT_TRUE(run.p.key_waiting());
    EXPECT_EQ(run.p.read_key(), 'k');
    EXPECT_EQ(run.p.mouse_buttons(), 1); // kept until the next report
    EXPECT_FALSE(run.p.key_waiting());
    m = run.p.mouse_motion();
    EXPECT_EQ(m.dx, -1);
    EXPECT_EQ(run.p.mouse_buttons(), 0); // a report without B releases them
}

TEST(ScriptMouse, MotionReadTakesOnlyReportsAtTheHead) {
    // A motion read does not look past a key. While "a" is at the head it returns 0, and the 9,9
    // behind it becomes readable when "a" has been read.
    Scripted run("\"a\" mouse:9,9 \"b\"");
    MouseMotion m = run.p.mouse_motion();
    EXPECT_EQ(m.dx, 0);
    EXPECT_EQ(run.p.read_key(), 'a');
    m = run.p.mouse_motion();
    EXPECT_EQ(m.dx, 9);
    EXPECT_EQ(m.dy, 9);
    EXPECT_EQ(run.p.read_key(), 'b');
}

TEST(ScriptMouse, ABlockingReadTakesTheReportsAndKeepsTheirMotion) {
    // read_key has to get past both reports to reach "k", so it takes them itself: their motion, 4
    // + 1 and 4 + 0, waits in the counters for the next motion read, and the buttons become the 3
    // of the second report.
    Scripted run("mouse:4,4,2 mouse:1,0,3 \"k\"");
    EXPECT_EQ(run.p.read_key(), 'k');
    EXPECT_EQ(run.p.mouse_buttons(), 3);
    MouseMotion m = run.p.mouse_motion();
    EXPECT_EQ(m.dx, 5);
    EXPECT_EQ(m.dy, 4);
}

TEST(ScriptMouse, LargeSumsAreReportedInSixteenBitParts) {
    // Each axis sums to 60000 in size, beyond a signed 16-bit value. The first read gives as much
    // as fits and keeps the rest, so the second gives 27233 and -27232. No motion is lost or
    // wrapped.
    Scripted run("mouse:30000,-30000 mouse:30000,-30000 \"k\"");
    MouseMotion m = run.p.mouse_motion();
    EXPECT_EQ(m.dx, 32767);
    EXPECT_EQ(m.dy, -32768);
    m = run.p.mouse_motion();
    EXPECT_EQ(m.dx, 60000 - 32767);
    EXPECT_EQ(m.dy, -60000 + 32768);
}

TEST(ScriptMouse, ResetClearsTheCountersButNotTheButtons) {
    // read_key has to come first: it moves the report's 6,7 into the counters. A reset before it
    // would find them empty, and the motion would still turn up afterwards.
    Scripted run("mouse:6,7,1 \"k\"");
    run.p.read_key();
    run.p.mouse_reset();
    MouseMotion m = run.p.mouse_motion();
    EXPECT_EQ(m.dx, 0);
    EXPECT_EQ(m.dy, 0);
    EXPECT_EQ(run.p.mouse_buttons(), 1);
}

TEST(ScriptMouse, ExtendedKeysBytesStayTogetherAroundAReport) {
    // Between the two bytes of Up the head of the script is still the scan code, so neither a
    // motion read nor a poll gets at the report. A caller that reads the mouse between the bytes
    // cannot tear the key apart.
    Scripted run("Up mouse:2,0");
    EXPECT_EQ(run.p.read_key(), 0);
    EXPECT_EQ(run.p.mouse_motion().dx, 0); // the report is behind the scan code
    EXPECT_TRUE(run.p.key_waiting());
    EXPECT_EQ(run.p.read_key(), 0x48);
    EXPECT_FALSE(run.p.key_waiting());
    EXPECT_EQ(run.p.mouse_motion().dx, 2);
}

// ---------------------------------------------------------------- waits

TEST(ScriptWait, PollsReportNoKeyForTheWaitsMilliseconds) {
    struct Case {
        std::string_view script;
        int polls; // 1 ms each: the wait's length in ms, rounded up
    };
    // A wait of n lasts n * 1000 / 120 ms, and a poll that starts before its end reports no key: 3
    // gives 25, 7 gives 58.33 and so 59. Two waits of 1 give 9 + 9 = 18, not the 17 of one wait of
    // 2, because each is rounded up by itself. A shot and wait:0 cost no time. The shot writes no
    // file here, as no display is attached.
    const Case cases[] = {
        {"wait:0 \"k\"", 0},
        {"wait:1 \"k\"", 9},
        {"wait:3 \"k\"", 25},
        {"wait:7 \"k\"", 59},
        {"wait:12 \"k\"", 100},
        {"wait:120 \"k\"", 1000},
        {"wait:1 wait:1 \"k\"", 18}, // the second starts on the poll after the first ends
        {"wait:1 shot:x wait:0 \"k\"", 9},
    };
    for (const Case& c : cases) {
        Scripted run(c.script);
        EXPECT_EQ(run.polls_until_key(), c.polls) << c.script;
        EXPECT_EQ(run.p.read_key(), 'k') << c.script;
    }
}

TEST(ScriptWait, TheWaitStartsWhenAPollReachesIt) {
    Scripted run("\"a\" wait:12 \"b\"");
    run.p.read_key();
    // Ten retraces last about 143 ms, longer than the 100 ms wait. Had the wait begun when "a" was
    // read, it would already be over and the count below would be 0.
    for (int i = 0; i < 10; ++i) {
        run.p.wait_retrace(); // time passing before the next poll is not part of the wait
    }
    EXPECT_EQ(run.polls_until_key(), 100);
}

TEST(ScriptWait, RetraceWaitsMoveTheClockToTheNextFrameBoundary) {
    // After one 1 ms poll, six retrace waits end at 6/70 s = 85.7 ms; the
    // 100 ms wait then needs 15 more polls (85.7 to 99.7 ms report no key).
    {
        Scripted run("wait:12 \"k\"");
        EXPECT_FALSE(run.p.key_waiting());
        for (int i = 0; i < 6; ++i) {
            run.p.wait_retrace();
        }
        EXPECT_EQ(run.polls_until_key(), 15);
    }
    {
        Scripted run("wait:12 \"k\"");
        EXPECT_FALSE(run.p.key_waiting());
        // Seven frames end at 0.1 s, exactly when the wait of 12/120 s does, so the first poll
        // after them has to find the key. A clock that rounded each frame down would stand just
        // short of the end and need another poll.
        for (int i = 0; i < 7; ++i) {
            run.p.wait_retrace(); // 7/70 s is exactly the wait
        }
        EXPECT_EQ(run.polls_until_key(), 0);
    }
}

TEST(ScriptWait, ABlockingReadLetsTheRestOfTheWaitPass) {
    {
        // The ten polls use up 10 ms of the second and the read passes the other 990. At 120.01
        // ticks a second that makes 120; if the read began the wait anew, 1.01 s would have passed
        // and the count would be 121.
        Scripted run("wait:120 \"k\"");
        run.program_preview_tick();
        for (int i = 0; i < 10; ++i) {
            EXPECT_FALSE(run.p.key_waiting());
        }
        EXPECT_EQ(run.p.read_key(), 'k');
        EXPECT_EQ(run.p.timer_ticks(), 120u); // the whole second has passed
    }
    {
        Scripted run("wait:240 \"k\"");
        run.program_preview_tick();
        EXPECT_EQ(run.p.read_key(), 'k');
        EXPECT_EQ(run.p.timer_ticks(), 240u);
    }
}

// ---------------------------------------------------------------- clock

TEST(ScriptClock, PreviewTicksAreElapsedSecondsTimes1193182Over9942) {
    struct Case {
        int retraces;
        uint32_t ticks;
    };
    // A retrace is 1/70 s, so one gives 1.71 ticks and counts as 1, and two give 3.43 and count as
    // 3. The long rows guard the exact rate: 7000 retraces are 100 s and give 12001.4 ticks, where
    // a rounded 120 a second would give 12000.
    const Case cases[] = {{0, 0},    {1, 1},     {2, 3},      {35, 60},
                          {70, 120}, {583, 999}, {584, 1001}, {7000, 12001}};
    for (const Case& c : cases) {
        Scripted run("");
        run.program_preview_tick();
        for (int i = 0; i < c.retraces; ++i) {
            run.p.wait_retrace();
        }
        EXPECT_EQ(run.p.timer_ticks(), c.ticks) << c.retraces << " retraces";
    }
}

TEST(ScriptClock, TicksFollowTheProgrammingOfChannelZero) {
    Scripted run("");
    // 7000 frames of 1/70 s are 100 s. Before any programming the divisor counts as 65536, which
    // gives 1820.65 ticks.
    for (int i = 0; i < 7000; ++i) {
        run.p.wait_retrace();
    }
    // 100 s at the BIOS's 18.2 a second.
    EXPECT_EQ(run.p.timer_ticks(), 1820u);
    run.program_preview_tick();
    for (int i = 0; i < 70; ++i) {
        run.p.wait_retrace();
    }
    EXPECT_EQ(run.p.timer_ticks(), 1820u + 120u);
    EXPECT_EQ(run.p.timer().divisor(), 9942u);
    // The preview's end puts 65535 back.
    run.p.port_out(0x43, 0x36);
    run.p.port_out(0x40, 0xFF);
    run.p.port_out(0x40, 0xFF);
    for (int i = 0; i < 7000; ++i) {
        run.p.wait_retrace();
    }
    // Ticks run on when the channel is programmed again, but a part of a tick is dropped at each
    // change. The three stretches come to 1820.65, 120.01 and 1820.68; added with their fractions
    // they would give 3761, one more than the 3760 expected.
    EXPECT_EQ(run.p.timer_ticks(), 1820u + 120u + 1820u);
}

TEST(ScriptClock, EachPollWithoutAKeyIsOneMillisecond) {
    // Whether a wait or an unread mouse report holds the key back.
    for (std::string_view script : {"wait:120 \"k\"", "mouse:0,0 \"k\""}) {
        Scripted run(script);
        run.program_preview_tick();
        for (int i = 0; i < 8; ++i) {
            EXPECT_FALSE(run.p.key_waiting());
        }
        EXPECT_EQ(run.p.timer_ticks(), 0u) << script; // 8 ms: 0.96 ticks
        EXPECT_FALSE(run.p.key_waiting());
        EXPECT_EQ(run.p.timer_ticks(), 1u) << script; // 9 ms: 1.08 ticks
    }
    // The counterpart: were these ten polls charged 1 ms each, 10 ms would already show as one
    // tick.
    Scripted run("\"k\"");
    run.program_preview_tick();
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(run.p.key_waiting());
    }
    EXPECT_EQ(run.p.read_key(), 'k');
    EXPECT_EQ(run.p.timer_ticks(), 0u); // polls that find a key take no time
}

// ---------------------------------------------------------------- stall

TEST(ScriptStall, AnUnreadReportEndsTheProgramAfter100000Polls) {
    test::TempDir dir;
    Scripted run("wait:12 mouse:1,0 shot:x mouse:2,0 \"k\"", dir.str());
    // The wait's 100 polls do not count towards the stall.
    for (int i = 0; i < 100 + 99999; ++i) {
        ASSERT_FALSE(run.p.key_waiting()) << i;
    }
    // Reading the motion starts the count again, though the poll after it
    // finds the next report behind the shot at once.
    EXPECT_EQ(run.p.mouse_motion().dx, 1);
    // The first of these polls takes the shot and comes to the second report. The failed shot is
    // reported once, not on each poll, as the comparison below shows.
    for (int i = 0; i < 99999; ++i) {
        ASSERT_FALSE(run.p.key_waiting()) << i;
    }
    EXPECT_EQ(run.errors, "tessery: shot x: there is no screen to take\n");
    try {
        run.p.key_waiting();
        ADD_FAILURE() << "the 100,000th poll did not end the program";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 3);
    }
    EXPECT_EQ(run.errors, "tessery: shot x: there is no screen to take\nscript stalled\n");
}

TEST(ScriptStall, ABlockingReadStartsTheCountAgain) {
    // The read of "a" takes the report before it, which counts as progress just as a motion read
    // does. Without that, the first poll of the second loop would be the 100,000th and end the
    // program.
    Scripted run("mouse:1,0 \"a\" mouse:2,0 \"b\"");
    for (int i = 0; i < 99999; ++i) {
        ASSERT_FALSE(run.p.key_waiting()) << i;
    }
    EXPECT_EQ(run.p.read_key(), 'a');
    for (int i = 0; i < 99999; ++i) {
        ASSERT_FALSE(run.p.key_waiting()) << i;
    }
    EXPECT_THROW(run.p.key_waiting(), ProgramExit);
    EXPECT_EQ(run.errors, "script stalled\n");
}

// ---------------------------------------------------------------- machine

TEST(ScriptMachine, StandardOutputIsKeptAndEchoedUnlessSilenced) {
    Scripted quiet("");
    quiet.p.write_stdout("one ");
    quiet.p.write_stdout("two\n");
    EXPECT_EQ(quiet.p.stdout_text(), "one two\n");

    // Built directly because Scripted turns the echo off. The text is kept whether or not it is
    // echoed, so tests may rely on stdout_text in both cases.
    ScriptPlatform echoing("", ".");
    testing::internal::CaptureStdout();
    echoing.write_stdout("seen\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "seen\n");
    EXPECT_EQ(echoing.stdout_text(), "seen\n");
}

TEST(ScriptMachine, AllocateGivesZeroedBlocksUpToTheLargest) {
    Scripted run("");
    // The limit itself is still granted and one byte more is refused with an empty result, so a
    // caller has to test the block before using it.
    run.p.set_largest_block(64);
    auto block = run.p.allocate(64);
    ASSERT_TRUE(block);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(block[i], 0) << i;
    }
    EXPECT_FALSE(run.p.allocate(65));
}

TEST(ScriptMachine, SpeakerPortsReachTheSpeaker) {
    Scripted run("");
    // Control word 0xB6 sets channel 2 up for its low byte, then its high byte; 0x10 twice gives
    // 0x1010, or 4112. The tone sounds while the low two bits of port 0x61 are set, and these are
    // changed by reading the port first so that its other bits stay as they are.
    run.p.port_out(0x43, 0xB6);
    run.p.port_out(0x42, 0x10);
    run.p.port_out(0x42, 0x10);
    run.p.port_out(0x61, run.p.port_in(0x61) | 3);
    EXPECT_TRUE(run.p.speaker().sounding());
    EXPECT_EQ(run.p.speaker().divisor(), 4112u);
    run.p.port_out(0x61, run.p.port_in(0x61) & ~3);
    EXPECT_FALSE(run.p.speaker().sounding());
}

TEST(ScriptMachine, TimerControlWordsProgramChannelTwoOnly) {
    struct Write {
        uint16_t port;
        uint8_t value;
    };
    struct Case {
        std::string_view what;
        std::vector<Write> writes;
        uint32_t divisor;
    };
    // Bits 4 and 5 of the control word choose the bytes that follow: 0x96 sends the low one alone
    // and leaves the high one 0, 0xA6 the high one alone and leaves the low one 0. With both bits
    // clear, as in 0x80, it is a latch command and does not disturb a pair half written. The last
    // row needs each channel to keep its own place in its pair.
    const Case cases[] = {
        {"low then high", {{0x43, 0xB6}, {0x42, 0x34}, {0x42, 0x12}}, 0x1234},
        {"low byte only", {{0x43, 0x96}, {0x42, 0x34}}, 0x34},
        {"high byte only", {{0x43, 0xA6}, {0x42, 0x12}}, 0x1200},
        {"no divisor yet counts 65536", {}, 65536},
        // A latch command reads the count; the next byte is still the high one.
        {"latch between the bytes",
         {{0x43, 0xB6}, {0x42, 0x34}, {0x43, 0x80}, {0x42, 0x12}},
         0x1234},
        // Channel 0 (the tick) and its divisor do not touch the tone.
        {"channel 0 apart",
         {{0x43, 0xB6}, {0x42, 0x34}, {0x43, 0x36}, {0x40, 0xD6}, {0x40, 0x26}, {0x42, 0x12}},
         0x1234},
    };
    for (const Case& c : cases) {
        Scripted run("");
        for (const Write& w : c.writes) {
            run.p.port_out(w.port, w.value);
        }
        EXPECT_EQ(run.p.speaker().divisor(), c.divisor) << c.what;
    }
}

// ---------------------------------------------------------------- PNG

// The DAC level as a PNG palette byte: the 6 bits shifted up, the top two
// repeated below them.
uint8_t widened(uint8_t v) {
    // Filling the low bits makes 63 come out as 252 | 3 = 255, full white, where a shift alone
    // would stop at 252; 0 stays 0. The value must be below 64, or its high bits are lost.
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

tessery::Frame small_frame() {
    tessery::Frame f;
    f.width  = 3;
    f.height = 2;
    // Six indices for 3 by 2 pixels, with both ends of the range, 0 and 255, among them. The three
    // palette channels follow different rules, entry 1 being 1, 6, 62, so that swapped channels
    // would show.
    f.pixels = {0, 1, 255, 17, 200, 63};
    for (int i = 0; i < 256; ++i) {
        f.palette[i] = {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i * 5 + 1) & 63),
                        static_cast<uint8_t>(63 - (i & 63))};
    }
    return f;
}

uint32_t big_endian(const std::vector<uint8_t>& b, size_t at) {
    // PNG stores its numbers high byte first. The bytes are widened before the shift because a
    // byte of 128 or more shifted up 24 places would not fit a signed int. The caller makes sure
    // that four bytes follow the position.
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

TEST(ScriptPng, DacLevelsWidenToEightBits) {
    // The pairs lie around the places where the repeated top bits change: 15 gives 60 | 0, 16
    // gives 64 | 1 = 65, 47 gives 188 | 2 = 190 and 48 gives 192 | 3 = 195. The entries are greys,
    // so checking the red byte of each is enough.
    const std::pair<uint8_t, uint8_t> levels[] = {
        {0, 0}, {1, 4}, {15, 60}, {16, 65}, {32, 130}, {47, 190}, {48, 195}, {62, 251}, {63, 255}};
    test::TempDir dir;
    tessery::Frame f = small_frame();
    for (size_t i = 0; i < std::size(levels); ++i) {
        f.palette[i] = {levels[i].first, levels[i].first, levels[i].first};
    }
    ASSERT_TRUE(tessery::write_indexed_png((dir / "p.png").string(), f));
    test::Shot shot = test::read_shot(dir / "p.png");
    for (size_t i = 0; i < std::size(levels); ++i) {
        EXPECT_EQ(shot.palette_rgb[3 * i], levels[i].second) << int(levels[i].first);
    }
}

TEST(ScriptPng, WritesAnEightBitPaletteImageOfTheFrame) {
    test::TempDir dir;
    const tessery::Frame f = small_frame();
    ASSERT_TRUE(tessery::write_indexed_png((dir / "p.png").string(), f));

    // Signature, then IHDR (3 by 2, depth 8, colour type 3 = palette, no
    // interlace), then the 768-byte PLTE.
    const std::vector<uint8_t> bytes = test::read_file(dir / "p.png");
    // The palette chunk begins at 33: 8 bytes of signature, then a header chunk of 4 for the
    // length, 4 for the type, 13 of data and 4 of checksum. Its own length and type take 8 more,
    // so its colours begin at 41. This has to be an ASSERT, since the checks below index up to
    // there.
    ASSERT_GE(bytes.size(), 33u + 8 + 768);
    const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), signature);
    EXPECT_EQ(big_endian(bytes, 8), 13u);
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    EXPECT_EQ(big_endian(bytes, 16), 3u);
    EXPECT_EQ(big_endian(bytes, 20), 2u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 29),
              (std::vector<uint8_t>{8, 3, 0, 0, 0}));
    EXPECT_EQ(big_endian(bytes, 33), 768u);
    EXPECT_EQ(std::string(bytes.begin() + 37, bytes.begin() + 41), "PLTE");
    for (int i = 0; i < 256; ++i) {
        const size_t at = 41 + 3 * i;
        EXPECT_EQ(bytes[at], widened(f.palette[i].r)) << i;
        EXPECT_EQ(bytes[at + 1], widened(f.palette[i].g)) << i;
        EXPECT_EQ(bytes[at + 2], widened(f.palette[i].b)) << i;
    }

    test::Shot shot = test::read_shot(dir / "p.png");
    EXPECT_EQ(shot.width, 3);
    EXPECT_EQ(shot.height, 2);
    EXPECT_EQ(shot.pixels, f.pixels);
    EXPECT_EQ(shot.palette_rgb.size(), 768u);
    // The directory holds the image and nothing else, so a file used on the way to it would be
    // noticed here.
    EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"p.png"});
}

TEST(ScriptPng, ReplacesAnExistingFileWhole) {
    test::TempDir dir;
    const std::string path = (dir / "p.png").string();
    ASSERT_TRUE(tessery::write_indexed_png(path, small_frame()));
    // The second image differs in size as well as in content, so anything left of the first would
    // show in the size, the pixels or the directory listing.
    tessery::Frame text;
    text.width  = 640;
    text.height = 400;
    text.pixels.resize(640 * 400);
    for (size_t i = 0; i < text.pixels.size(); ++i) {
        text.pixels[i] = static_cast<uint8_t>(i * 31 / 7);
    }
    ASSERT_TRUE(tessery::write_indexed_png(path, text));
    test::Shot shot = test::read_shot(path);
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 400);
    EXPECT_EQ(shot.pixels, text.pixels);
    EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"p.png"});
}

// Three refusals: a directory that does not exist, five pixels where 3 by 2 needs six, and a frame
// never filled in. They share one directory, so the final listing shows that none of them left a
// file, not even an empty or partial one.
TEST(ScriptPng, RefusesWhatItCannotWriteAndLeavesNothing) {
    test::TempDir dir;
    EXPECT_FALSE(tessery::write_indexed_png((dir / "missing" / "p.png").string(), small_frame()));
    tessery::Frame short_pixels = small_frame();
    short_pixels.pixels.pop_back();
    EXPECT_FALSE(tessery::write_indexed_png((dir / "p.png").string(), short_pixels));
    tessery::Frame empty;
    EXPECT_FALSE(tessery::write_indexed_png((dir / "p.png").string(), empty));
    EXPECT_TRUE(test::list_files(dir.path()).empty());
}

// ---------------------------------------------------------------- shots

// An adapter in mode 0x13 with distinct bytes throughout its planes and DAC.
std::unique_ptr<tessery::Vga> busy_adapter() {
    auto vga = std::make_unique<tessery::Vga>();
    vga->set_mode(0x13);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < tessery::Vga::k_plane_bytes; ++i) {
            // i * 7 alone repeats every 256 bytes; adding i / 320 shifts the pattern from row to
            // row and p * 61 from plane to plane, so a picture with rows or planes mixed up does
            // not match by chance.
            vga->plane(p)[i] = static_cast<uint8_t>(i * 7 + p * 61 + i / 320);
        }
    }
    uint8_t dac[768];
    for (int i = 0; i < 768; ++i) {
        // Palette levels have 6 bits, hence the remainder by 64.
        dac[i] = static_cast<uint8_t>((i * 11) % 64);
    }
    vga->load_palette(dac);
    return vga;
}

void expect_shot_shows(const test::Shot& shot, const tessery::Vga& vga) {
    // The frame is composed at the time of the call, so a shot has to be checked before the
    // adapter is changed again. The ASSERT below guards the indexing and leaves this helper alone;
    // the calling test carries on.
    const tessery::Frame frame = vga.compose();
    EXPECT_EQ(shot.width, frame.width);
    EXPECT_EQ(shot.height, frame.height);
    EXPECT_EQ(shot.pixels, frame.pixels);
    ASSERT_EQ(shot.palette_rgb.size(), 768u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(shot.palette_rgb[3 * i], widened(frame.palette[i].r)) << i;
        EXPECT_EQ(shot.palette_rgb[3 * i + 1], widened(frame.palette[i].g)) << i;
        EXPECT_EQ(shot.palette_rgb[3 * i + 2], widened(frame.palette[i].b)) << i;
    }
}

TEST(ScriptShots, AShotIsTakenWhenAPollOrReadReachesIt) {
    test::TempDir dir;
    auto vga = busy_adapter();
    // Building the platform and attaching the display write nothing; the first poll takes the shot
    // and goes on to find "k" in the same call. Reading "k" does not reach the second shot, so
    // that one waits for the next poll.
    Scripted run("shot:first \"k\" shot:second", dir.str());
    run.p.attach_display(*vga);
    EXPECT_TRUE(test::list_files(dir.path()).empty());
    EXPECT_TRUE(run.p.key_waiting());
    expect_shot_shows(test::read_shot(dir / "first.png"), *vga);

    for (int p = 0; p < 4; ++p) {
        // The screen changes between the shots, so the second file matches below only if it shows
        // the screen at the moment it is taken, not at the start or at the first shot.
        std::fill_n(vga->plane(p), tessery::Vga::k_plane_bytes, static_cast<uint8_t>(5 + p));
    }
    EXPECT_EQ(run.p.read_key(), 'k');
    EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"first.png"});
    EXPECT_THROW(run.p.key_waiting(), ProgramExit); // writes the second, then ends
    expect_shot_shows(test::read_shot(dir / "second.png"), *vga);
    EXPECT_EQ(run.errors, "script ended\n");
}

TEST(ScriptShots, ABlockingReadTakesShotsToo) {
    test::TempDir dir;
    auto vga = busy_adapter();
    Scripted run("shot:a shot:b \"k\"", dir.str());
    run.p.attach_display(*vga);
    EXPECT_EQ(run.p.read_key(), 'k');
    EXPECT_EQ(test::list_files(dir.path()), (std::vector<std::string>{"a.png", "b.png"}));
}

TEST(ScriptShots, TheTextScreenIs640By400) {
    test::TempDir dir;
    auto vga = busy_adapter();
    vga->set_mode(3);
    vga->teletype("Tessery");
    Scripted run("shot:text \"k\"", dir.str());
    run.p.attach_display(*vga);
    run.p.key_waiting();
    test::Shot shot = test::read_shot(dir / "text.png");
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 400);
    expect_shot_shows(shot, *vga);
}

TEST(ScriptShots, AFailedShotIsReportedAndTheScriptGoesOn) {
    test::TempDir dir;
    {
        // No display is attached here. The failure is an error line and not an end: the same poll
        // goes on and finds "k".
        Scripted run("shot:x \"k\"", dir.str());
        EXPECT_TRUE(run.p.key_waiting());
        EXPECT_EQ(run.errors, "tessery: shot x: there is no screen to take\n");
    }
    {
        auto vga                  = busy_adapter();
        const std::string missing = (dir / "missing").string();
        Scripted run("shot:y \"k\"", missing);
        run.p.attach_display(*vga);
        EXPECT_TRUE(run.p.key_waiting());
        EXPECT_EQ(run.errors,
                  "tessery: cannot write shot " + missing + "/y.png: No such file or directory\n");
        // The failure is also remembered, so that it can be asked for after the script has gone
        // on.
        EXPECT_TRUE(run.p.shot_failed());
    }
    EXPECT_TRUE(test::list_files(dir.path()).empty());
}

// ---------------------------------------------------------------- command line

// Runs the executable in `directory` with exactly these arguments, standard
// input empty, and collects what it printed. With `remove_directory` the
// directory is gone by the time the program starts in it.
test::RunResult run_tessery(const test::TempDir& directory, const std::vector<std::string>& args,
                            bool remove_directory                     = false,
                            const std::vector<std::string>& unset_env = {}) {
    // The output files live in a directory of their own, so that a listing of the run's directory
    // shows what the program itself left there.
    test::TempDir side;
    const std::string out         = (side / "out.txt").string();
    const std::string err         = (side / "err.txt").string();
    std::vector<std::string> argv = {TESSERY_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        // The directory is changed first, so the two output paths must not be relative. A step
        // that fails ends the child with 127, a status that no test here expects.
        if (chdir(directory.str().c_str()) != 0 || !freopen(out.c_str(), "w", stdout) ||
            !freopen(err.c_str(), "w", stderr) || !freopen("/dev/null", "r", stdin)) {
            _exit(127);
        }
        // The child is already inside the directory, so it starts with a current directory that no
        // longer exists. rmdir takes empty directories only, so a script for such a run has to be
        // kept elsewhere.
        if (remove_directory && rmdir(directory.str().c_str()) != 0) {
            _exit(127);
        }
        // Removed in the child alone; the test process and later runs keep their environment.
        for (const std::string& name : unset_env) {
            unsetenv(name.c_str());
        }
        std::vector<char*> pointers;
        // The pointers refer to the strings in argv, which stay untouched until execv. The list
        // has to end in a null pointer.
        for (std::string& a : argv) {
            pointers.push_back(a.data());
        }
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        // Reached when execv fails. _exit skips the destructors, which in this copy of the test
        // process would otherwise remove the temporary directories the parent still uses.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    test::RunResult result;
    // A run ended by a signal gives 128 plus its number, 137 for signal 9, and so cannot pass for
    // one of the small exit statuses expected below.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const std::vector<uint8_t> out_bytes = test::read_file(out);
    const std::vector<uint8_t> err_bytes = test::read_file(err);
    result.out.assign(out_bytes.begin(), out_bytes.end());
    result.err.assign(err_bytes.begin(), err_bytes.end());
    return result;
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithStatusZero) {
    struct Case {
        std::vector<std::string> args;
        std::string_view starts_with;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: tessery"},
        {{"--version"}, "tessery "},
        {{"--mute", "--version"}, "tessery "},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::RunResult r = run_tessery(dir, c.args);
        EXPECT_EQ(r.status, 0) << c.args.back();
        EXPECT_TRUE(r.out.starts_with(c.starts_with)) << r.out;
        EXPECT_EQ(r.err, "") << c.args.back();
        EXPECT_TRUE(test::list_files(dir.path()).empty()) << c.args.back();
    }
}

TEST(CommandLine, ASyntaxErrorIsReportedWithItsLineBeforeAnythingRuns) {
    test::TempDir dir;
    // A valid shot stands before the bad token on the same line. Its file is missing from the
    // listing below, which shows that the whole script is checked before any of it runs.
    test::write_text(dir / "keys.txt", "Enter\n# a comment\n  shot:start Bogus Esc \"y\"\n");
    test::RunResult r = run_tessery(dir, {"--script", "keys.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tessery: keys.txt:3: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Bogus"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, ""); // not even the notice
    EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"keys.txt"});
}

TEST(CommandLine, AScriptThatCannotBeReadEndsWithStatusTwo) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    // Two scripts that cannot be read and two options without their value. In the last row
    // keys.txt is fine, so the status comes from --shots alone.
    const std::vector<std::vector<std::string>> runs = {
        {"--script", "missing.txt"},
        {"--script", "folder"}, // opens, but does not read
        {"--script"},
        {"--script", "keys.txt", "--shots"},
    };
    test::write_text(dir / "keys.txt", "Enter Esc \"y\"");
    for (const auto& args : runs) {
        test::RunResult r = run_tessery(dir, args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
        EXPECT_EQ(r.err.find("script ended"), std::string::npos) << args.back();
    }
}

TEST(CommandLine, AStartingDirectoryThatIsGoneIsNotReplacedByAnother) {
    test::TempDir script_dir;
    test::write_text(script_dir / "keys.txt", "Enter Esc \"y\"");
    test::TempDir dir;
    // The script is named by its full path and lies in another directory, so it can be read; what
    // fails is the missing current directory.
    test::RunResult r = run_tessery(dir, {"--script", (script_dir / "keys.txt").string()}, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("current directory"), std::string::npos) << r.err;
}

TEST(CommandLine, ShotsGoToTheStartingDirectoryByDefault) {
    test::TempDir dir;
    // The first shot is taken before Enter leaves the notice, the second after it, hence the two
    // widths, 640 and 320, checked below.
    test::write_text(dir / "keys.txt", "shot:notice Enter shot:edit Esc \"y\"");
    test::RunResult r = run_tessery(dir, {"--script", "keys.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::list_files(dir.path()),
              (std::vector<std::string>{"edit.png", "keys.txt", "notice.png"}));
    EXPECT_EQ(test::read_shot(dir / "notice.png").width, 640); // the text screen
    EXPECT_EQ(test::read_shot(dir / "edit.png").width, 320);
}

TEST(CommandLine, AnExhaustedScriptEndsWithStatusThreeSavingNothing) {
    struct Case {
        std::string_view script;
        std::string_view message;
    };
    const Case cases[] = {
        {"Enter", "script ended\n"},
        {"Enter mouse:4,0", "script ended\n"}, // the main loop reads the motion
        {"", "script ended\n"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::RunResult r = test::run_script(dir.path(), c.script);
        EXPECT_EQ(r.status, 3) << c.script;
        // An empty directory: the start-up says first what is missing there.
        EXPECT_EQ(r.err, test::missing_art_report(dir.str()) + std::string(c.message)) << c.script;
        EXPECT_TRUE(test::list_files(dir.path()).empty()) << c.script;
    }
}

TEST(CommandLine, DashCStartsInTheDirectoryAsIfStartedThere) {
    test::TempDir top;
    std::filesystem::create_directories(top / "game" / "art");
    const std::string art = (top / "game" / "art").string();
    // The script's path is taken from the art directory, and so is the
    // default shots directory; two -C go one after the other, as git's do.
    test::write_text(top / "game" / "art" / "keys.txt", "Enter shot:edit Esc \"y\"");
    // The second list gives the script before the directories, joins the last value to its option
    // and splits the way in two: game, then art from within game. Both must lead to the same
    // script and the same shot.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-C", "game/art", "--script", "keys.txt"},
          std::vector<std::string>{"--script", "keys.txt", "-C", "game", "-Cart"}}) {
        test::RunResult r = run_tessery(top, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, test::missing_art_report(art));
        EXPECT_TRUE(std::filesystem::exists(top / "game" / "art" / "edit.png"));
        // Removed so that the second run has to write its own; otherwise the first run's file
        // would satisfy the check.
        std::filesystem::remove(top / "game" / "art" / "edit.png");
    }
    EXPECT_EQ(test::list_files(top / "game" / "art"), std::vector<std::string>{"keys.txt"});
}

TEST(CommandLine, FailuresAndWrongUsesSayWhyAndEndWithOneOrTwo) {
    test::TempDir dir;
    test::write_text(dir / "keys.txt", "Enter Esc \"y\"");
    test::write_text(dir / "shot.txt", "Enter shot:edit Esc \"y\"");
    test::write_text(dir / "plain", "x");
    std::filesystem::create_directory(dir / "art");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said; // the first line of standard error
    };
    // Status 2 is for wrong use and scripts that cannot be read, 1 for directories that cannot be
    // entered or written to. The last two rows use the script with a shot in it, because the shots
    // directory matters only then. art and plain exist so that a wrong kind of file can be told
    // from a missing one.
    const Case cases[] = {
        {{"-C", "missing"},
         1,
         "tessery: cannot change to the directory missing: No such file or directory"},
        {{"-C", "plain"}, 1, "tessery: cannot change to the directory plain: Not a directory"},
        {{"-C"}, 2, "tessery: -C needs a value"},
        {{"--bogus"}, 2, "tessery: unknown option --bogus"},
        {{"art/tiles"},
         2,
         "tessery: the base name art/tiles holds '/': it names archives of the art directory; to "
         "edit the art of another directory, use tessery -C DIR"},
        {{"..\\ti"},
         2,
         "tessery: the base name ..\\ti holds '\\': it names archives of the art directory; to "
         "edit the art of another directory, use tessery -C DIR"},
        {{"--script", "keys.txt", "art"},
         2,
         "tessery: art is a directory, not a base name; to edit the art in it, use tessery -C art"},
        {{"--script", "keys.txt", "."},
         2,
         "tessery: . is a directory, not a base name; to edit the art in it, use tessery -C ."},
        {{"--script", "missing.txt"},
         2,
         "tessery: cannot read the script missing.txt: No such file or directory"},
        {{"--script", "art"}, 2, "tessery: cannot read the script art: Is a directory"},
        {{"--script", "shot.txt", "--shots", "missing"},
         1,
         "tessery: cannot write shots into missing: No such file or directory"},
        {{"--script", "shot.txt", "--shots", "plain"},
         1,
         "tessery: cannot write shots into plain: Not a directory"},
    };
    for (const Case& c : cases) {
        test::RunResult r = run_tessery(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.said;
        // When there is no newline, find returns npos and substr takes the whole text, so a
        // message without its line end would still be compared.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.said);
        EXPECT_EQ(r.out, "") << c.said; // not even the notice
        EXPECT_EQ(test::list_files(dir.path()),
                  (std::vector<std::string>{"art", "keys.txt", "plain", "shot.txt"}));
        EXPECT_TRUE(std::filesystem::is_empty(dir / "art"));
    }
    // Without a shot to write, the shots directory is never used.
    const test::RunResult unused = run_tessery(dir, {"--script", "keys.txt", "--shots", "missing"});
    EXPECT_EQ(unused.status, 0);
    EXPECT_EQ(unused.err.find("shots"), std::string::npos) << unused.err;
}

TEST(CommandLine, WithoutADisplayTheWindowIsRefusedInOneLine) {
    test::TempDir dir;
    // All three variables are taken away, so that the result does not depend on the session the
    // tests run in.
    test::RunResult r =
        run_tessery(dir, {}, false, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(test::list_files(dir.path()).empty());
    // One line, and no word of the display libraries' own.
    ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("tessery: cannot open a window: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("; tessery --script FILE runs without one\n")) << r.err;
    // A machine with a graphics card may have a console to try as well.
    if (!std::filesystem::exists("/dev/dri")) {
        EXPECT_EQ(r.err, "tessery: cannot open a window: there is no display (neither DISPLAY "
                         "nor WAYLAND_DISPLAY is set); tessery --script FILE runs without one\n");
    }
}

TEST(CommandLine, AShotThatCannotBeWrittenEndsTheRunWithOne) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "shots");
    // A directory stands where the shot would go: the shot is said, with its
    // reason, the script goes on to its end, and the run ends with status 1.
    test::write_text(dir / "keys.txt", "Enter shot:first Esc \"y\"");
    std::filesystem::create_directory(dir / "shots" / "first.png");
    // The file inside means that the directory standing in the way cannot be removed as an empty
    // one to make room for the shot.
    test::write_file(dir / "shots" / "first.png" / "inside", {1});
    test::RunResult r = run_tessery(dir, {"--script", "keys.txt", "--shots", "shots"});
    // The script itself ends with a normal quit, which gives 0 when its shots succeed; the failed
    // shot alone turns the status into 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tessery: cannot write shot shots/first.png: "), std::string::npos)
        << r.err;
}

} // namespace
