// Writes the web copies of the tests' table of boards, for the checks outside the unit
// tests (an HTML parser, a browser):
//
//   write_web_pages FOLDER   every board of the table (FOLDER made where there is
//                            none): FOLDER/NAME.html, and FOLDER/NAME.CBS where a
//                            terminal shows the colour copy as the page does

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 2 && argv[1][0] != '-') {
      WriteTable(argv[1]);
    } else {
      std::fprintf(stderr, "usage: write_web_pages FOLDER\n");
      return 2;
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "write_web_pages: %s\n", failure.what());
    return 1;
  }
  return 0;
}
