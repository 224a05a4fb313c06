// The C++ batch peer: `korvid-matrix identify` as a laboratory's C++
// programmer would write it, written apart from the program (it includes
// nothing of it), for the benchmarks to compare the tool with.
//
// Reads the largest group's three data base files and the isolates (CSV
// rows "designation,codes"), scores every isolate in single precision (the
// sums of float logarithms, shifted by the largest, exponentiated and
// normalised; no window of the program's), keeps the species at 0.01 or
// more, best first, and writes the first six columns of identify's rows:
// designation, rank, species number, species, score, conflicting tests.
// With --threads N the isolates are split into N runs scored at once and
// written in input order.
//
//   cpp_batch_peer DATA_DIR ISOLATES_CSV OUT_CSV [--threads N]
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int kSpecies = 463;  // group 1, Streptomyces
constexpr int kTests = 23;
constexpr float kThreshold = 0.01f;
constexpr int kPositiveConflictBelow = 26;  // the report's conflict limits
constexpr int kNegativeConflictAbove = 75;

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.substr(0, text.find('\x1a'));  // the files may end in Ctrl+Z
}

// The first `count` lines of a name or test file, blanks trimmed.
std::vector<std::string> textLines(const std::string& path, int count) {
  std::istringstream in(fileText(path));
  std::vector<std::string> lines;
  for (std::string line; static_cast<int>(lines.size()) < count && std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    line.erase(0, line.find_first_not_of(' '));
    lines.push_back(line);
  }
  if (static_cast<int>(lines.size()) < count) throw std::runtime_error(path + ": too few lines");
  return lines;
}

struct Group {
  std::vector<int> percent;  // [species * kTests + test]
  // Test by test, species by species, so that a test done is one pass that
  // the compiler packs: "+": ln P, "-": ln (100 - P); 0 where none.
  std::vector<float> logOf[2];  // [test * kSpecies + species]
  bool everyLog[2][kTests];     // whether each species' term of the test has one
  std::vector<std::string> names;
  std::vector<std::string> tests;
};

Group readGroup(const std::string& directory) {
  Group group;
  const std::string matrix = fileText(directory + "/SMYIDAT.DAT");
  const char* at = matrix.data();
  const char* end = at + matrix.size();
  while (static_cast<int>(group.percent.size()) < kSpecies * kTests) {
    while (at < end && (*at == ',' || *at == '\r' || *at == '\n' || *at == ' ')) ++at;
    int value = 0;
    const std::from_chars_result read = std::from_chars(at, end, value);
    if (read.ec != std::errc()) throw std::runtime_error("the matrix file holds too few numbers");
    group.percent.push_back(value);
    at = read.ptr;
  }
  for (int sign = 0; sign < 2; ++sign) {
    group.logOf[sign].assign(kSpecies * kTests, 0.0f);
    for (int t = 0; t < kTests; ++t) {
      group.everyLog[sign][t] = true;
      for (int s = 0; s < kSpecies; ++s) {
        const int percent = group.percent[static_cast<std::size_t>(s * kTests + t)];
        const int argument = sign == 0 ? percent : 100 - percent;
        if (argument > 0)
          group.logOf[sign][static_cast<std::size_t>(t * kSpecies + s)] =
              std::log(static_cast<float>(argument));
        else
          group.everyLog[sign][t] = false;
      }
    }
  }
  group.names = textLines(directory + "/SMYORG.DAT", kSpecies);
  group.tests = textLines(directory + "/SMYTES.DAT", kTests);
  return group;
}

struct Isolate {
  std::string_view designation;
  std::string_view codes;
};

void appendScore(std::string& out, double value) {
  char digits[32];
  out.append(digits,
             std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3).ptr);
}

// Appends the rows of one isolate; an isolate with a result against a
// percentage without a logarithm is left out.
void identify(const Group& group, const Isolate& isolate, std::string& out) {
  float scores[kSpecies] = {};
  for (int t = 0; t < kTests; ++t) {
    const char code = isolate.codes[static_cast<std::size_t>(t)];
    if (code != '+' && code != '-') continue;
    const int sign = code == '+' ? 0 : 1;
    if (!group.everyLog[sign][t]) return;
    const float* column = group.logOf[sign].data() + t * kSpecies;
    for (int s = 0; s < kSpecies; ++s) scores[s] += column[s];
  }
  const float largest = *std::max_element(scores, scores + kSpecies);
  float total = 0.0f;
  for (float& score : scores) total += score = std::exp(score - largest);
  std::vector<int> kept;
  for (int s = 0; s < kSpecies; ++s) {
    scores[s] /= total;
    if (scores[s] >= kThreshold) kept.push_back(s);
  }
  std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) { return scores[a] > scores[b]; });
  if (kept.empty()) {
    out.append(isolate.designation).append(",,,,,\r\n");
    return;
  }
  std::string conflicts;
  const int best = kept.front();
  for (int t = 0; t < kTests; ++t) {
    const char code = isolate.codes[static_cast<std::size_t>(t)];
    const int percent = group.percent[static_cast<std::size_t>(best * kTests + t)];
    if ((code == '+' && percent < kPositiveConflictBelow) ||
        (code == '-' && percent > kNegativeConflictAbove)) {
      if (!conflicts.empty()) conflicts += "; ";
      conflicts.append(group.tests[static_cast<std::size_t>(t)]).append(" ");
      appendScore(conflicts, percent / 100.0f);
      conflicts.append(" ").push_back(code);
    }
  }
  for (std::size_t rank = 1; rank <= kept.size(); ++rank) {
    const int s = kept[rank - 1];
    out.append(isolate.designation).append(",").append(std::to_string(rank)).append(",");
    out.append(std::to_string(s + 1)).append(",").append(group.names[static_cast<std::size_t>(s)]);
    out.append(",");
    appendScore(out, scores[s]);
    out.append(",").append(rank == 1 ? conflicts : "").append("\r\n");
  }
}

std::vector<Isolate> isolatesOf(const std::string& text) {
  std::vector<Isolate> isolates;
  std::string_view rest(text);
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos || line.size() - comma - 1 != kTests)
      throw std::runtime_error("not an isolate: " + std::string(line));
    isolates.push_back({line.substr(0, comma), line.substr(comma + 1)});
  }
  return isolates;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc != 4 && !(argc == 6 && std::string_view(argv[4]) == "--threads")) {
      std::fprintf(stderr, "usage: cpp_batch_peer DATA_DIR ISOLATES_CSV OUT_CSV [--threads N]\n");
      return 2;
    }
    const int threads = argc == 6 ? std::max(1, std::atoi(argv[5])) : 1;
    const Group group = readGroup(argv[1]);
    const std::string input = fileText(argv[2]);
    const std::vector<Isolate> isolates = isolatesOf(input);
    std::vector<std::string> outputs(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    const std::size_t share = (isolates.size() + static_cast<std::size_t>(threads) - 1) /
                              static_cast<std::size_t>(threads);
    for (std::size_t worker = 0; worker < outputs.size(); ++worker) {
      workers.emplace_back([&, worker] {
        const std::size_t first = std::min(isolates.size(), worker * share);
        const std::size_t last = std::min(isolates.size(), first + share);
        for (std::size_t i = first; i < last; ++i) identify(group, isolates[i], outputs[worker]);
      });
    }
    for (std::thread& worker : workers) worker.join();
    std::ofstream out(argv[3], std::ios::binary);
    out << "designation,rank,species number,species,score,conflicting tests\r\n";
    for (const std::string& part : outputs) out << part;
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[3]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cpp_batch_peer: %s\n", error.what());
    return 1;
  }
  return 0;
}
