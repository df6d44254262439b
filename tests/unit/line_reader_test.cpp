/*
 * Feeds byte strings to LineReader and LineSplitter and compares the lines, the kinds of line
 * ending and the pieces that come out. LineReader pulls its bytes from a MemorySource in chunks,
 * and AtEnd is asked before each ReadTextLine; LineSplitter is handed its bytes through Take and
 * closed with EndInput. The reader's two tables run at several chunk sizes, since a line ending
 * may be cut between two reads.
 */
#include "settings/line_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/memory_files.h"
#include "text/line_rule.h"
#include "text/run_failure.h"

namespace korva {
namespace {

using testing::MemorySource;

// Every line the rule gives until the end-of-input test reports the end.
std::vector<std::string> LinesOf(const std::string& bytes, std::size_t chunk) {
  MemorySource source(bytes, chunk);
  LineReader reader(source);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) {
    lines.push_back(reader.ReadTextLine());
  }
  // Reading on after AtEnd has reported the end is a failure, not an empty line.
  EXPECT_THROW(reader.ReadTextLine(), RunFailure);
  return lines;
}

TEST(ReadTextLine, FollowsTheByteRules) {
  using Lines = std::vector<std::string>;
  // A CR ends a line unless an LF of that line stands right before it; an LF directly after an
  // ending CR belongs to the ending, and other LFs are text. Bytes 0 drop out before this is
  // judged, so CR 0 LF is one ending. Rows with a byte 0 give their length, as the text would
  // otherwise stop there.
  const struct {
    const char* what;
    std::string bytes;
    Lines lines;
  } rows[] = {
      {"empty input", "", {}},
      {"CR LF ends", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR ends and the next byte starts a line", "a\rb", {"a", "b"}},
      {"last line needs no ending", "a\r\nb", {"a", "b"}},
      {"CR CR LF is two endings", "a\r\r\nb", {"a", "", "b"}},
      {"LF only is one line", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"CR after LFs stays, the next CR ends", std::string("AB\n\rC\r\nD"), {"AB\n\rC", "D"}},
      {"CR after an LF run stays", "\n\n\rx\ry", {"\n\n\rx", "y"}},
      {"LF alone at the start", "\nA\r\n", {"\nA"}},
      {"bytes 0 vanish", std::string("a\0b\r\n\0\0\r\n", 9), {"ab", ""}},
      {"only bytes 0 is no line", std::string("\0\0", 2), {}},
      {"LF 0 CR reads as LF CR", std::string("a\n\0\rb\r", 6), {"a\n\rb"}},
      {"CR 0 LF reads as CR LF", std::string("a\r\0\nb", 5), {"a", "b"}},
      {"byte 26 ends the input", "a\r\nb\x1A\r\nc\r\n", {"a", "b"}},
      {"byte 26 right after a CR", "a\r\x1A\nb", {"a"}},
      {"byte 26 first",
       "\x1A"
       "abc",
       {}},
      {"bytes above 127 and quotes", "\"\xDB\xFF,\r\n", {"\"\xDB\xFF,"}},
      {"CR at the very end", "a\r", {"a"}},
  };
  for (const auto& row : rows) {
    // Size 1 parts each CR from its LF, 2 and 3 shift where the cuts fall, and the last size takes
    // a whole row at once.
    for (std::size_t chunk : {1, 2, 3, 1 << 20}) {
      EXPECT_EQ(LinesOf(row.bytes, chunk), row.lines) << row.what << ", chunk " << chunk;
    }
  }
}

// How each line ended, in order: "r" for a lone CR, "rn" for CR LF, "." for the end of
// input; one letter group per line, joined by spaces.
std::string EndsOf(const std::string& bytes, std::size_t chunk) {
  MemorySource source(bytes, chunk);
  LineReader reader(source);
  std::string ends;
  while (!reader.AtEnd()) {
    reader.ReadTextLine();
    // Describes the line just read, so it is asked before the next ReadTextLine.
    const LineEnd end = reader.LastLineEnd();
    ends += std::string(ends.empty() ? "" : " ") + (end == LineEnd::kCr     ? "r"
                                                    : end == LineEnd::kCrLf ? "rn"
                                                                            : ".");
  }
  return ends;
}

TEST(ReadTextLine, SaysHowEachLineEnded) {
  // Bytes 0 between CR and LF do not break the pair, but byte 26 does: in "a\r\x1A\n" the input is
  // over before the LF, which leaves a lone CR.
  const struct {
    std::string bytes;
    std::string ends;
  } rows[] = {
      {"a\r\nb\r\n", "rn rn"},
      {"a\rb\r", "r r"},
      {"a\r\r\nb\r\r\n", "r rn r rn"},
      {"a\r\nb", "rn ."},
      {std::string("a\r\0\0\nb\r\0", 8), "rn r"},
      {"a\n\rb\r\n", "rn"},
      {"ab\n\x1A", "."},
      {"a\r\x1A\n", "r"},
      {"a\nb\n", "."},
  };
  for (const auto& row : rows) {
    for (std::size_t chunk : {1, 2, 3, 1 << 20}) {
      EXPECT_EQ(EndsOf(row.bytes, chunk), row.ends) << row.ends << ", chunk " << chunk;
    }
  }
}

// The line spans many chunks of 4096 bytes, and "end" after it shows that the reader finds its
// place again.
TEST(ReadTextLine, HasNoLengthLimit) {
  const std::string long_line(300000, 'x');
  EXPECT_EQ(LinesOf(long_line + "\r\nend", 4096), (std::vector<std::string>{long_line, "end"}));
}

// The pieces the splitter hands over for input given all at once, each line's ended by
// "|": a scan judges every piece, so a line's own LFs and CRs must not cut it up.
std::string PiecesOf(const std::string& bytes) {
  struct Pieces {
    std::string seen;
    void Piece(const char* piece, std::size_t count) {
      seen += "[" + std::string(piece, count) + "]";
    }
    void End() { seen += "|"; }
  } pieces;
  LineSplitter splitter;
  std::size_t at = 0;
  while (at < bytes.size() && !splitter.Ended()) {
    // Take returns how many bytes it used, which may be fewer than it was offered, so the rest is
    // offered again until byte 26 or the last byte.
    at += splitter.Take(bytes.data() + at, bytes.size() - at, pieces);
  }
  // Closes a last line that had no ending; after "cd\r\n" it adds no further "|".
  splitter.EndInput(pieces);
  return pieces.seen;
}

TEST(LineSplitter, HandsEachLineInTheFewestPieces) {
  // Only a dropped byte 0 cuts a line into pieces, and a run of them leaves no empty piece. The
  // length 8 counts the literal's closing 0, so a byte 0 at the very end is covered too.
  const struct {
    std::string bytes;
    std::string pieces;
  } rows[] = {
      {"ab\r\ncd\r\n", "[ab]|[cd]|"},
      {"a\nb\n\rc\r", "[a\nb\n\rc]|"},
      {"\n\nx", "[\n\nx]|"},
      {std::string("a\0b\0\0c\r", 8), "[a][b][c]|"},
      {std::string("\0\0a\r\0\nb", 8), "[a]|[b]|"},
      {"a\x1A"
       "b",
       "[a]|"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PiecesOf(row.bytes), row.pieces) << row.pieces;
  }
}

}  // namespace
}  // namespace korva
