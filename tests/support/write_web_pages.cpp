// Writes web copies for the checks outside the unit tests (an HTML parser, a browser),
// until korva itself writes them.
//
//   write_web_pages FOLDER         every board of the tests' table (FOLDER made where
//                                  there is none): FOLDER/NAME.html,
//                                  and FOLDER/NAME.CBS where a terminal shows the
//                                  colour copy as the page does
//   write_web_pages --board PAGE   the board in the current folder, as a run today
//                                  would draw it from its KORVA.CTL and call log

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "calllog/call_log_scan.h"
#include "graph/graph_parts.h"
#include "graph/web_graph.h"
#include "platform/local_date.h"
#include "settings/colour_slots.h"
#include "settings/control_file.h"
#include "support/web_boards.h"
#include "text/run_failure.h"

namespace {

using korva::Text;

class FileSink final : public korva::ByteSink {
 public:
  explicit FileSink(const std::string& path) : path_(path), out_(path, std::ios::binary) {}
  void Write(const Text& bytes) override { out_.write(bytes.data(), bytes.size()); }
  void Close() override {
    out_.close();
    if (!out_) {
      throw korva::RunFailure("cannot write " + path_);
    }
  }

 private:
  std::string path_;
  std::ofstream out_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  FileSink sink(path);
  sink.Write(bytes);
  sink.Close();
}

void WriteTable(const std::string& folder) {
  std::filesystem::create_directories(folder);
  for (const korva::testing::WebBoard& board : korva::testing::WebBoards()) {
    WriteFile(folder + "/" + board.name + ".html", korva::testing::WebPageOf(board));
    if (korva::testing::ShownAlikeByATerminal(board)) {
      WriteFile(folder + "/" + board.name + ".CBS", korva::testing::ColourCopyOf(board));
    }
  }
}

void WriteBoardHere(const std::string& page) {
  const korva::ControlSettings settings = korva::ReadControlFile().settings;
  const korva::CalendarDay today = korva::TodayLocal();
  const korva::HourTally tally = korva::ScanCallLog(settings.log_directory, today);
  korva::WriteWebGraph(
      settings, korva::BuildColourSlots(settings), tally, korva::NameIndentFor(settings.board_name),
      today, [&page](korva::GraphKind, const Text&) { return std::make_unique<FileSink>(page); });
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::strcmp(argv[1], "--board") == 0) {
      WriteBoardHere(argv[2]);
    } else if (argc == 2 && argv[1][0] != '-') {
      WriteTable(argv[1]);
    } else {
      std::fprintf(stderr, "usage: write_web_pages FOLDER | write_web_pages --board PAGE\n");
      return 2;
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "write_web_pages: %s\n", failure.what());
    return 1;
  }
  return 0;
}
