#include "calllog/log_pass.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "calllog/line_judge.h"
#include "calllog/log_format.h"
#include "calllog/run_marks.h"
#include "text/line_rule.h"

namespace korva {
namespace {

// Whether `text` stands at `bytes`; the key and "ANSWER" are short enough to compare
// in one load and a byte or two.
inline bool SameBytes(const char* bytes, const Text& text) {
  std::uint32_t got = 0;
  std::uint32_t want = 0;
  std::memcpy(&got, bytes, 4);
  std::memcpy(&want, text.data(), 4);
  if (got != want) {
    return false;
  }
  for (std::size_t i = 4; i < text.size(); ++i) {
    if (bytes[i] != text[i]) {
      return false;
    }
  }
  return true;
}

// The key can be looked for block-wise only when no byte of it means something to
// the line rule and it has the five bytes of a day key.
bool KeySuitsBlocks(const Text& key) {
  return key.size() == 5 && std::none_of(key.begin(), key.end(), IsRuleByte);
}

// One pass: the line rule, taken over whole runs of plain lines by the block marks,
// and what the plan counts of the lines.
class LogPass {
 public:
  LogPass(ByteSource& log, const PassPlan& plan, BlockKernel kernel, PassMemory& memory)
      : log_(log),
        plan_(plan),
        judge_(plan.key, plan.tally_answered),
        // A pass that may take no line has nothing to read: the first line it met
        // would already be one past its last.
        done_(plan.line_limit == 0),
        buffer_bytes_(memory.BufferBytes()),
        bytes_(memory.Buffer()),
        blocks_enabled_(plan.key.empty() || KeySuitsBlocks(plan.key)),
        classifier_(kernel, MakeQuery(plan)),
        marks_(memory.Marks()) {}

  PassCounts Run() {
    while (!done_) {
      const std::size_t got = log_.Read(bytes_, buffer_bytes_);
      if (got == 0) {
        EndOfInput();
        break;
      }
      // The block reads look a few bytes past what was read.
      std::memset(bytes_ + got, ' ', kBlockOverread);
      TakeChunk(got);
    }
    return counts_;
  }

  // The line splitter hands over the bytes of each line and its end.
  void Piece(const char* bytes, std::size_t count) {
    if (WantsLinesOfToday()) {
      judge_.Take(bytes, count);
    }
  }

  void End() {
    judge_.End();
    if (WantsLinesOfToday() && judge_.HasKey()) {
      // The hour is read only of a line it counts for.
      const bool answered = plan_.tally_answered && judge_.HasAnswer();
      CountLineOfToday(answered, answered ? judge_.Hour() : 0);
    }
    judge_.Reset();
    ++counts_.lines;
    done_ = counts_.lines == plan_.line_limit;
  }

 private:
  static BlockQuery MakeQuery(const PassPlan& plan) {
    BlockQuery query;
    query.key = !plan.key.empty();
    query.answer = plan.tally_answered && plan.answers_from_block_marks;
    if (query.key && plan.key.size() >= 5) {
      std::memcpy(query.key_tail, plan.key.data() + 1, 4);
    }
    return query;
  }

  bool WantsLinesOfToday() const {
    return !plan_.key.empty() && counts_.lines_of_today < plan_.most_lines_of_today;
  }

  void TakeChunk(std::size_t size) {
    std::size_t at = 0;
    while (at < size && !done_) {
      if (blocks_enabled_ && splitter_.AtLineStart()) {
        const std::size_t after = TakePlainLines(at, size);
        if (after > at) {
          at = after;
          continue;
        }
      }
      at += splitter_.Take(bytes_ + at, size - at, *this);
      done_ = done_ || splitter_.Ended();
    }
  }

  // The end of input ends the line in progress; nothing is read after it.
  void EndOfInput() {
    splitter_.EndInput(*this);
    done_ = true;
  }

  // A line of today; its answer counts where the plan tallies them and it has an hour.
  void CountLineOfToday(bool answered, int hour) {
    if (counts_.lines_of_today >= plan_.most_lines_of_today) {
      return;
    }
    ++counts_.lines_of_today;
    if (plan_.tally_answered && answered && hour != 0) {
      ++counts_.answered_by_hour[static_cast<std::size_t>(hour - 1)];
    }
  }

  // ---- Whole runs of plain lines, judged from the block marks ----

  // From a line start, takes the longest run of whole plain lines before `end` whose
  // last ending is known to be complete; gives where it stopped (`at` when there is
  // none).
  std::size_t TakePlainLines(std::size_t at, std::size_t end) {
    run_ = bytes_ + at;
    if (!MayHoldWholeLine(end - at)) {
      return at;
    }
    // An LF that begins a line is part of it, so such a run has no plain bytes.
    const std::size_t plain = run_[0] == kLf ? 0 : marks_.Mark(classifier_, run_, end - at);
    std::size_t run_end = EndOfLastLineBefore(plain);
    if (run_end == 0) {
      return at;
    }
    std::uint64_t lines = marks_.CrsBefore(run_end);
    const std::uint64_t lines_left = plan_.line_limit - counts_.lines;
    if (lines > lines_left) {
      // The pass takes no line after its last one, not even the LF of its ending.
      run_end = marks_.PositionOfCr(lines_left) + 1;
      lines = lines_left;
    }
    if (WantsLinesOfToday()) {
      JudgeLinesOfToday(run_end);
    }
    counts_.lines += lines;
    done_ = counts_.lines == plan_.line_limit;
    return at + run_end;
  }

  // A run takes a line only where a CR stands before its last byte: with reads of a
  // few bytes most runs have none, and need no marking.
  bool MayHoldWholeLine(std::size_t size) const {
    return size >= 2 && std::memchr(run_, kCr, size - 1) != nullptr;
  }

  // Where the last line ending before `plain` ends, or 0 when there is none. A CR at
  // the very end of the plain bytes could still be followed by an LF, so it is left
  // for later.
  std::size_t EndOfLastLineBefore(std::size_t plain) const {
    return plain < 2 ? 0 : marks_.LineStart(plain - 1);
  }

  // Every line of the run that holds the key counts once, at its first key. Neither
  // the key nor "ANSWER" holds a CR, so each match lies within one line.
  void JudgeLinesOfToday(std::size_t run_end) {
    std::size_t line_end = 0;  // of the last line of today; keys before it are done
    marks_.VisitKeyMarks([&](std::size_t at) {
      if (at >= run_end || !WantsLinesOfToday()) {
        return false;
      }
      if (at >= line_end && SameBytes(run_ + at, plan_.key)) {
        line_end = marks_.NextCr(at);
        JudgeLineOfToday(at, line_end);
      }
      return true;
    });
  }

  void JudgeLineOfToday(std::size_t key_at, std::size_t line_end) {
    if (!plan_.tally_answered) {
      CountLineOfToday(false, 0);
      return;
    }
    const std::size_t start = marks_.LineStart(key_at);
    const bool answered = HoldsAnswer(start, line_end);
    CountLineOfToday(answered, answered ? HourOfLineStart(run_ + start, line_end - start) : 0);
  }

  bool HoldsAnswer(std::size_t start, std::size_t end) const {
    if (plan_.answers_from_block_marks) {
      return marks_.AnyAnswerMark(
          start, end, [this](std::size_t at) { return SameBytes(run_ + at, kAnswered); });
    }
    const char* at = run_ + start;
    const char* const stop = run_ + end;
    while ((at = static_cast<const char*>(std::memchr(at, 'A', stop - at))) != nullptr &&
           stop - at >= static_cast<std::ptrdiff_t>(kAnswered.size())) {
      if (SameBytes(at, kAnswered)) {
        return true;
      }
      ++at;
    }
    return false;
  }

  ByteSource& log_;
  const PassPlan& plan_;
  LineJudge judge_;
  PassCounts counts_;
  bool done_;
  LineSplitter splitter_;

  std::size_t buffer_bytes_;
  char* bytes_;
  const char* run_ = nullptr;
  bool blocks_enabled_;
  BlockClassifier classifier_;
  RunMarks& marks_;
};

}  // namespace

PassMemory::PassMemory(const ScanTuning& tuning)
    : buffer_bytes_(std::max<std::size_t>(tuning.buffer_bytes, 1)),
      storage_(new char[kFrontPad + buffer_bytes_ + kBackPad]),
      marks_(buffer_bytes_) {
  std::memset(storage_.get(), ' ', kFrontPad);
}

PassCounts ReadLogPass(ByteSource& log, const PassPlan& plan, const ScanTuning& tuning) {
  PassMemory memory(tuning);
  return ReadLogPass(log, plan, tuning.kernel, memory);
}

PassCounts ReadLogPass(ByteSource& log, const PassPlan& plan, BlockKernel kernel,
                       PassMemory& memory) {
  return LogPass(log, plan, kernel, memory).Run();
}

}  // namespace korva
