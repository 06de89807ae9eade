// SPDX-License-Identifier: GPL-3.0-or-later
// The key file: what each kind of line delivers, and the lines it refuses.
#include "headless_fixture.h"

#include <unistd.h>

#include "platform/cp1252.h"
#include "platform/headless/key_script.h"

#include <cstdio>
#include <fstream>

namespace {

using plat::headless::KeyName;

// One message as the window would see it, with the key state at that time.
std::string Describe(const plat::Message& m) {
  std::string kind;
  switch (m.id) {
    case plat::MsgKeyDown: kind = "down"; break;
    case plat::MsgKeyUp: kind = "up"; break;
    case plat::MsgSysKeyDown: kind = "sysdown"; break;
    case plat::MsgSysKeyUp: kind = "sysup"; break;
    // A character message carries a character code in wParam, not a virtual key, so it leaves
    // before KeyName could misread it; "ã" shows as "char 227", its Windows-1252 code.
    case plat::MsgChar: return "char " + std::to_string(m.wParam);
    // A message of some other kind stays in the list under its number, so an unexpected one fails
    // the comparison instead of going unseen.
    default: return "msg " + std::to_string(m.id);
  }
  std::string s = kind + " " + KeyName(static_cast<int>(m.wParam));
  // Bit 29 of a key message's lParam is the Alt state. It is noted apart from the system kind
  // because the two can differ: F10 alone is "sysdown F10" without "+alt", while AltGr+Q gives an
  // ordinary "down Q +alt".
  if (m.lParam & (1 << 29)) s += " +alt";
  // Bit 30 tells that the key was already down, which marks an auto-repeat. Windows sets it on
  // ordinary key-ups as well, so it is shown for key-downs only.
  if ((m.id == plat::MsgKeyDown || m.id == plat::MsgSysKeyDown) && (m.lParam & (1 << 30))) s += " +held";
  return s;
}

// Runs the loaded script to its end and returns every message taken.
std::vector<std::string> TakeAll() {
  std::vector<std::string> out;
  plat::Message m;
  // Both halves are needed: the script can be done while its last messages are still queued, and
  // the queue can be empty while later script lines are still to come.
  while (!plat::headless::ScriptDone() || plat::QueueHasMessages()) {
    if (!plat::PeekMessage(m)) {
      // Nothing is ready although the script goes on, so wait and then test the loop condition
      // anew before taking a message.
      plat::WaitMessage();
      continue;
    }
    out.push_back(Describe(m));
  }
  return out;
}

using KeyScript = HeadlessTest;

// Compares the events the script delivers, not the window messages made of them. A chord presses
// its keys in the order written and releases them in reverse, while "down" and "up" lines keep
// their own written order, so "up D+F" releases D first. "Down" alone is the arrow key; followed
// by a key name it is a command.
TEST_F(KeyScript, LinesGiveTheirEvents) {
  struct Case {
    const char* script;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"Esc", {"key down Esc", "key up Esc"}},
      {"escape", {"key down Esc", "key up Esc"}},
      {"Ctrl+Alt+F11",
       {"key down Ctrl", "key down Alt", "key down F11", "key up F11", "key up Alt", "key up Ctrl"}},
      {"\"ação, 12\"", {"type \"ação, 12\""}},
      {"down Shift\nup Shift", {"key down Shift", "key up Shift"}},
      {"Down", {"key down Down", "key up Down"}},
      {"# a comment\n\n  Enter  \r\n", {"key down Enter", "key up Enter"}},
      {"AltGr+Q", {"key down AltGr", "key down Q", "key up Q", "key up AltGr"}},
      {"Ctrl+Break", {"key down Ctrl", "key down Break", "key up Break", "key up Ctrl"}},
      {"PgDn\nNum5", {"key down PgDn", "key up PgDn", "key down Num5", "key up Num5"}},
      {"down F+D\nup D+F", {"key down F", "key down D", "key up D", "key up F"}},
      {"down F\nrepeat F 2\nup F", {"key down F", "key repeat F", "key repeat F", "key up F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The event list is compared whole, so each case has to start from an empty one.
    plat::headless::Reset();
    Script(c.script);
    // The messages themselves are dropped here; taking them runs the script to its end, and only
    // then is the event list complete.
    TakeAll();
    EXPECT_EQ(EventNames(), c.events);
  }
}

TEST_F(KeyScript, PressesGiveTheDesktopMessages) {
  struct Case {
    const char* script;
    std::vector<std::string> messages;
  };
  // A control character is the sign's code less 64: Ctrl+A is 65 - 64 = 1, and the backslash is 92
  // - 64 = 28. CapsLock and NumLock act on the presses after them, so "a" following CapsLock
  // arrives as 65 instead of 97.
  const Case cases[] = {
      {"Esc", {"down Esc", "char 27", "up Esc"}},
      {"Enter\nTab\nBackspace\nSpace",
       {"down Enter", "char 13", "up Enter", "down Tab", "char 9", "up Tab", "down Backspace",
        "char 8", "up Backspace", "down Space", "char 32", "up Space"}},
      {"a", {"down A", "char 97", "up A"}},
      {"Shift+a", {"down Shift", "down A", "char 65", "up A", "up Shift"}},
      {"Ctrl+A", {"down Ctrl", "down A", "char 1", "up A", "up Ctrl"}},
      {"Ctrl+Enter", {"down Ctrl", "down Enter", "char 13", "up Enter", "up Ctrl"}},
      // The signs' control codes, on the ABNT2 keys of \ ] 6 -; other signs
      // give none.
      {"Ctrl+\\\nCtrl+]\nCtrl+6\nCtrl+-\nCtrl+;",
       {"down Ctrl", "down \\", "char 28", "up \\", "up Ctrl", "down Ctrl", "down ]", "char 29",
        "up ]", "up Ctrl", "down Ctrl", "down 6", "char 30", "up 6", "up Ctrl", "down Ctrl", "down -",
        "char 31", "up -", "up Ctrl", "down Ctrl", "down ;", "up ;", "up Ctrl"}},
      {"Shift+1", {"down Shift", "down 1", "char 33", "up 1", "up Shift"}},
      {"F1", {"down F1", "up F1"}},
      // Alt without Ctrl makes system keys and no character.
      {"Alt+Q", {"sysdown Alt +alt", "sysdown Q +alt", "sysup Q +alt", "sysup Alt +alt"}},
      {"F10", {"sysdown F10", "sysup F10"}},
      {"Alt+F4", {"sysdown Alt +alt", "sysdown F4 +alt", "sysup F4 +alt", "sysup Alt +alt"}},
      // AltGr is Ctrl with Alt: ordinary key messages, and the third level.
      {"AltGr+Q",
       {"down Ctrl", "down Alt +alt", "down Q +alt", "char 47", "up Q +alt", "up Alt +alt",
        "up Ctrl"}},
      {"Ctrl+Break", {"down Ctrl", "down Break", "up Break", "up Ctrl"}},
      {"Pause", {"down Pause", "up Pause"}},
      {"\"aZ\"",
       {"down A", "char 97", "up A", "down Shift", "down Z", "char 90", "up Z", "up Shift"}},
      // Accented letters: the base key, then their own code.
      {"\"ãÇ\"",
       {"down A", "char 227", "up A", "down Shift", "down ç", "char 199", "up ç", "up Shift"}},
      {"CapsLock\na", {"down CapsLock", "up CapsLock", "down A", "char 65", "up A"}},
      {"NumLock\nNum7", {"down NumLock", "up NumLock", "down Num7", "char 55", "up Num7"}},
      // Keys released together arrive one key-up each; an auto-repeat is a
      // key-down (and its character) without a key-up, and flips no toggle.
      {"down F+Space\nup F+Space", {"down F", "char 102", "down Space", "char 32", "up F", "up Space"}},
      {"down D\nrepeat D 2\nup D",
       {"down D", "char 100", "down D +held", "char 100", "down D +held", "char 100", "up D"}},
      {"down CapsLock\nrepeat CapsLock\nup CapsLock\na",
       {"down CapsLock", "down CapsLock +held", "up CapsLock", "down A", "char 65", "up A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Toggles must not leak from one case to the next: with CapsLock left on by an earlier case,
    // the F+Space case would get "char 70" where it expects "char 102".
    plat::headless::Reset();
    Script(c.script);
    EXPECT_EQ(TakeAll(), c.messages);
  }
}

TEST_F(KeyScript, KeyStateFollowsTheMessageBeingHandled) {
  // Everything is pressed at one instant, yet each handler must see the
  // state of its own moment: Ctrl held at F1's key-down, released at the end.
  Script("Ctrl+F1\nAltGr+E\nCapsLock\n");
  std::vector<std::string> seen;
  plat::Message m;
  // The loop of TakeAll is written out here because the key state has to be read between taking
  // one message and the next; after TakeAll only the final state would be left to see.
  while (!plat::headless::ScriptDone() || plat::QueueHasMessages()) {
    if (!plat::PeekMessage(m)) {
      plat::WaitMessage();
      continue;
    }
    if (m.id == plat::MsgKeyDown && m.wParam == plat::VkF1)
      seen.push_back(std::string("F1 ctrl=") + (plat::KeyDown(plat::VkControl) ? "1" : "0") +
                     " lctrl=" + (plat::KeyDown(plat::VkLControl) ? "1" : "0"));
    // 0xB0 is the degree sign in Windows-1252, the character that AltGr+E gives on this layout.
    // The state is read at the character message, which must still see the keys of its chord held.
    if (m.id == plat::MsgChar && m.wParam == 0xB0)
      seen.push_back(std::string("degree ctrl=") + (plat::KeyDown(plat::VkControl) ? "1" : "0") +
                     " ralt=" + (plat::KeyDown(plat::VkRMenu) ? "1" : "0") +
                     " alt=" + (plat::KeyDown(plat::VkMenu) ? "1" : "0"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"F1 ctrl=1 lctrl=1", "degree ctrl=1 ralt=1 alt=1"}));
  EXPECT_FALSE(plat::KeyDown(plat::VkControl));
  EXPECT_FALSE(plat::KeyDown(plat::VkMenu));
  // The low bit of GetKeyState is the toggle, apart from whether the key is down; one press of
  // CapsLock has turned it on.
  EXPECT_EQ(plat::GetKeyState(plat::VkCapital) & 1, 1);

  // There is no reset before this second script, so it goes on from the state above: CapsLock
  // flips from 1 back to 0. Shift stays down because no "up Shift" follows.
  Script("CapsLock\ndown Shift\n");
  TakeAll();
  EXPECT_EQ(plat::GetKeyState(plat::VkCapital) & 1, 0);
  EXPECT_TRUE(plat::KeyDown(plat::VkShift));
  // A plain "Shift" in a script is the left one, so the general key and the left key both read as
  // down and the right one does not.
  EXPECT_TRUE(plat::KeyDown(plat::VkLShift));
  EXPECT_FALSE(plat::KeyDown(plat::VkRShift));
}

TEST_F(KeyScript, ScreenRecordsTheRowsThatHoldText) {
  plat::WindowHandle w = plat::CreateWindow("t", 400, 300, nullptr);
  plat::Surface s = plat::GetSurface(w);
  plat::DrawText(s, plat::FixedFont, 0, 0, W("olá"), plat::Rgb{}, plat::Rgb{});
  // At y 32 the text is recorded as row 3 and at x 16 it gets two blanks before it, so a cell
  // counts as 8 by 16 pixels. Row 2 holds nothing and gives no event.
  plat::DrawText(s, plat::FixedFont, 16, 32, "x", plat::Rgb{}, plat::Rgb{});
  Script("screen\nEsc\n");
  TakeAll();
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"screen 1 olá", "screen 3   x", "key down Esc", "key up Esc"}));
}

TEST_F(KeyScript, MalformedLinesNameTheirLine) {
  struct Case {
    const char* line;
    const char* error;  // what follows "line 3: "
  };
  // An empty part of a chord counts as a key with an empty name, hence the error for "Ctrl+". The
  // two bytes C5 91 are valid UTF-8 for a letter outside Windows-1252, while C3 alone is a
  // sequence cut short, so the two get different errors.
  const Case cases[] = {
      {"Foo", "unknown key \"Foo\""},
      {"Ctrl+", "unknown key \"\""},
      {"Ctrl+Foo+A", "unknown key \"Foo\""},
      {"wait", "\"wait\" needs a number of milliseconds"},
      {"wait soon", "\"wait\" needs a whole number of milliseconds, not \"soon\""},
      {"wait -5", "\"wait\" needs a whole number of milliseconds, not \"-5\""},
      {"\"abc", "text without its closing quote"},
      {"\"\"", "empty text"},
      {"\"\xC5\x91\"", "\"\xC5\x91\" has no Windows-1252 code"},
      {"\"\xC3\"", "invalid UTF-8"},
      {"down Foo", "unknown key \"Foo\""},
      {"up F+Foo", "unknown key \"Foo\""},
      {"repeat F many", "\"repeat\" takes a key and a count of 1 to 1000, not \"many\""},
      {"repeat F 0", "\"repeat\" takes a key and a count of 1 to 1000, not \"0\""},
      {"repeat Foo", "unknown key \"Foo\""},
      {"Esc Enter", "unknown item \"Esc Enter\""},
      {"screen now", "unknown item \"screen now\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    // The bad line is the third, after a comment that counts as a line and a good Esc.
    EXPECT_FALSE(plat::headless::LoadScript(std::string("# keys\nEsc\n") + c.line + "\nEnter\n", error));
    EXPECT_EQ(error, std::string("line 3: ") + c.error);
    // One bad line refuses the whole script: not even the good Esc before it is left to run.
    EXPECT_TRUE(plat::headless::ScriptDone());
  }
}

TEST_F(KeyScript, StartRefusesAMissingOrMalformedKeyFile) {
  // The process number in the name keeps test processes running side by side from writing to the
  // same file.
  std::string path = std::string(TECLORA_BUILD_DIR) + "/key_script_test_keys_" + std::to_string(::getpid()) + ".txt";
  {
    // The stream lives in a block of its own so that it is flushed and closed before Start reads
    // the file.
    std::ofstream out(path);
    out << "Esc\nwait 10\nNoSuchKey\n";
  }
  plat::StartOptions o;
  o.backend = plat::Backend::Headless;
  o.keyFile = path;
  // Start only returns false; the reason goes to stderr, so that is captured around the call.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(plat::Start(o));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("line 3: unknown key \"NoSuchKey\""), std::string::npos) << err;

  o.keyFile = path + ".missing";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(plat::Start(o));
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot read the key file"), std::string::npos) << err;
  std::remove(path.c_str());
  plat::headless::Reset();
}

TEST_F(KeyScript, TypedCharactersMapToPlausibleKeys) {
  struct Case {
    const char* utf8;
    uint8_t vk;
    bool shift;
  };
  const Case cases[] = {
      {"a", 'A', false}, {"Q", 'Q', true},  {"7", '7', false},    {"!", '1', true},
      {",", plat::VkOemComma, false},        {"?", plat::VkAbnt1, true},
      {"ç", plat::VkOem1, false},            {"é", 'E', false},   {"Õ", 'O', true},
      {"§", 0xE7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string ch = W(c.utf8);
    // A character has to become exactly one Windows-1252 byte, since only ch[0] is looked up
    // below.
    ASSERT_EQ(ch.size(), 1u);
    // Without the cast a char that is signed would turn "ç", 0xE7, into a negative number.
    // Accented letters are expected on the key of their base letter, so "é" is E without Shift and
    // "Õ" is O with it.
    auto k = plat::headless::KeyForChar(static_cast<uint8_t>(ch[0]));
    EXPECT_EQ(k.vk, c.vk);
    EXPECT_EQ(k.shift, c.shift);
  }
}

}  // namespace
