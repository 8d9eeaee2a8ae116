/*
 * Checks the game's records: the text ReportError gives with and without a window open, the log
 * file's bytes and the moment they reach the disk, and the score line built from Game's counters.
 * The error tests capture standard output and standard error to see which stream a report goes to.
 * The window test also reads the visible page back, pixel by pixel, against the font. The log
 * tests read the log from the FreshFolder that is made the working directory. They reset the game
 * state before each test and close the log after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "display/font.h"
#include "display/screen_drawing.h"
#include "game/game_state.h"
#include "records/error_report.h"
#include "records/game_log.h"
#include "tests/support/board_text.h"
#include "tests/support/display_fixture.h"
#include "tests/support/fresh_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kRequest =
    "Bitte senden Sie die Fehlernummer an \"fehler@zwickelspiel.example\", danke...";

// With no window open, the reports go to standard output one after the other, and the second is as
// complete as the first.
TEST(ErrorReportTest, TwoFailuresWithoutWindowGiveTwoCompleteReports) {
  testing::internal::CaptureStdout();
  ReportError(2);
  ReportError(3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Fehler Nr.:  2\n" + kRequest + "\nFehler Nr.:  3\n" + kRequest + "\n");
}

class ErrorReportOnWindowTest : public DisplayTest {};

TEST_F(ErrorReportOnWindowTest, ReportsFollowEachOtherAtTheTextCursorAndOnStandardError) {
  ClearScreen();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ReportError(2);
  ReportError(1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Fehler Nr.:  2\n" + kRequest + "\nFehler Nr.:  1\n" + kRequest + "\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Each report takes the label and number on one row and the request on the next three
  // (it is 76 characters long and wraps twice).
  auto row_shows = [](int row, const std::string& text) {
    // `same` starts true and turns false at the first pixel that differs; it is set inside the
    // callback because ReadVisiblePage hands the page only to it.
    bool same = true;
    ReadVisiblePage([&](const Colour* page) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& glyph = FontGlyph(static_cast<std::uint8_t>(text[i]));
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) {
            // Bit 7 of a glyph row is its leftmost pixel: x = 0 tests 0x80 and x = 7 tests 0x01.
            const bool set = glyph[y] & (0x80 >> x);
            // Character i of text row r starts at pixel (i*8, r*8); its set pixels must be
            // 0xFFFFFFFF and all the others 0.
            same = same && page[(row * 8 + y) * PageWidth + i * 8 + x] == (set ? 0xFFFFFFFFu : 0u);
          }
        }
      }
    });
    return same;
  };
  EXPECT_TRUE(row_shows(0, "Fehler Nr.:  2"));
  EXPECT_TRUE(row_shows(1, kRequest.substr(0, TextColumns)));
  EXPECT_TRUE(row_shows(2, kRequest.substr(TextColumns, TextColumns)));
  // The first report fills rows 0 to 3, so the second begins directly below it at row 4.
  EXPECT_TRUE(row_shows(4, "Fehler Nr.:  1"));
}

class GameLogTest : public testing::Test {
 protected:
  void SetUp() override { ResetGameState(); }
  void TearDown() override { CloseLog(); }
  // folder_ is declared before dir_, so it is built first and dir_ can refer to its path.
  FreshFolder folder_{"zw_log"};
  const fs::path& dir_ = folder_.path();
  std::string OnDisk() {
    std::ifstream file(dir_ / LogFileName, std::ios::binary);
    // Reads the whole file as raw bytes, so the \r\n endings are compared as written; a file that
    // is not there gives an empty string.
    return {std::istreambuf_iterator<char>(file), {}};
  }
};

TEST_F(GameLogTest, WritesRecordsByteForByteAndOnlyWhenFlushed) {
  ASSERT_EQ(OpenLog(), 0);
  EXPECT_EQ(Game.LogFile, 1);
  SetBoard("120 034 000");
  LogText("--- START ---");
  WriteBoardToLog();
  WriteResetRecord();
  LogByte(255, true);
  EXPECT_EQ(OnDisk(), "") << "records are buffered";
  FlushLog();
  // Each record ends in \r\n. A text record is in quotes. The board is its rows of comma-separated
  // cells between two "---" lines. The reset record is the board with "--- RESET ---" in place of
  // the closing line. A byte is written as its decimal value.
  EXPECT_EQ(OnDisk(),
            "\"--- START ---\"\r\n"
            "\"---\"\r\n1,2,0\r\n0,3,4\r\n0,0,0\r\n\"---\"\r\n"
            "\"---\"\r\n1,2,0\r\n0,3,4\r\n0,0,0\r\n\"--- RESET ---\"\r\n"
            "255\r\n");
}

TEST_F(GameLogTest, AFolderNamedLikeTheLogCannotBeOpened) {
  // A directory under the log's name makes OpenLog return 2 and leave Game.LogFile at 0.
  fs::create_directory(dir_ / LogFileName);
  EXPECT_EQ(OpenLog(), 2);
  EXPECT_EQ(Game.LogFile, 0);
  LogText("dropped");  // nothing to write to, and no failure
  FlushLog();
}

TEST(ScoreLineTest, NumbersTakeExactlyTheirDigits) {
  struct Case {
    int player, computer, draws;
    const char* text;
  };
  // The numbers are joined with one space and no padding, whether they have one, two or three
  // digits.
  const Case cases[] = {
      {0, 0, 0, "Spieler: 0 Computer: 0 Keiner: 0"},
      {12, 3, 0, "Spieler: 12 Computer: 3 Keiner: 0"},
      {100, 200, 300, "Spieler: 100 Computer: 200 Keiner: 300"},
  };
  for (const Case& c : cases) {
    Game.PlayerWins = c.player;
    Game.ComputerWins = c.computer;
    Game.Draws = c.draws;
    EXPECT_EQ(ScoreText(), c.text);
  }
  // Resets the counters this loop set, so they do not carry over into other tests.
  ResetGameState();
}

}  // namespace
