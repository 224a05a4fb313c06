// korvid-matrix's command line, in process and as the built executable.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>
#include <streambuf>

#include "identify/identification_rules.h"
#include "matrix_fixture.h"

namespace korvid {
namespace {

// The three spellings of the request for general help must give the same usage line, the commands'
// synopses and the --version option. The second table then asks for one command's help, through
// "help COMMAND" as well as through --help or -h after the command.
TEST(MatrixToolTest, HelpDescribesTheToolAndEachCommand) {
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
    ToolRun run = runTool(arguments);
    EXPECT_EQ(run.status, kToolSuccess);
    // Searching backwards from position 0 can match nowhere but at the very start, so a result of
    // 0 means that the output begins with this line, not merely that it holds it.
    EXPECT_EQ(run.out.rfind("Usage: korvid-matrix COMMAND [ARGUMENT...]\n", 0), 0u) << run.out;
    // These are the short synopses of the general help. The one for plot goes straight from [DIR]
    // to [-o FILE], while plot's own help, in the table below, puts the --matrix form between
    // them.
    for (std::string_view command :
         {"export GROUP [DIR]", "import GROUP FILE.csv [DIR]", "check [DIR]",
          "evaluate GROUP [DIR]", "identify GROUP [DIR]", "plot GROUP [DIR] [-o FILE]"})
      EXPECT_NE(run.out.find(command), std::string::npos) << command;
    EXPECT_NE(run.out.find("--version"), std::string::npos)
        << "an option the tool takes: " << run.out;
  }
  // A request for help wins over whatever else is on the line: an operand before it ("evaluate 2
  // --help"), an option with its value ("plot -o x.svg --help"), and even more operands than
  // identify takes. "help" answers for itself in both forms.
  struct Case {
    std::vector<std::string> arguments;
    std::string usage;
  } cases[] = {
      {{"export", "--help"}, "Usage: korvid-matrix export GROUP [DIR]\n"},
      {{"help", "import"}, "Usage: korvid-matrix import GROUP FILE.csv [DIR]\n"},
      {{"help", "help"}, "Usage: korvid-matrix help [COMMAND]\n"},
      {{"help", "--help"}, "Usage: korvid-matrix help [COMMAND]\n"},
      {{"check", "-h"}, "Usage: korvid-matrix check [DIR] | --matrix FILE.csv [--counts FILE]\n"},
      {{"evaluate", "2", "--help"},
       "Usage: korvid-matrix evaluate GROUP [DIR] | --matrix FILE.csv [--counts FILE] "
       "[--accept LEVEL] [--max-deviate VALUE]\n"},
      {{"plot", "-o", "x.svg", "--help"},
       "Usage: korvid-matrix plot GROUP [DIR] | --matrix FILE.csv [--counts FILE] [-o FILE]\n"},
      {{"identify", "--help", "too", "many", "operands"},
       "Usage: korvid-matrix identify GROUP [DIR] | --matrix FILE.csv [--accept LEVEL] "
       "[--max-deviate VALUE] [--jobs N] < isolates.csv\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.status, kToolSuccess);
    EXPECT_EQ(run.out.rfind(c.usage, 0), 0u) << run.out;
  }
}

// The help of the tool and of each command.
const std::vector<std::string> kEveryHelp[] = {
    {"--help"},           {"help", "export"},   {"help", "import"},
    {"help", "build"},    {"help", "check"},    {"help", "evaluate"},
    {"help", "identify"}, {"help", "validate"}, {"help", "plot"}};

// The help's texts are constant, so the difference that separates two
// species is written out in them: it must be the one that evaluate and the
// report use.
TEST(MatrixToolTest, HelpGivesTheDifferenceThatSeparatesTwoSpeciesAsEvaluateUsesIt) {
  // The pattern has single blanks between its words and captures the number, so it can match a
  // phrase that was wrapped over two lines only after the line breaks have been replaced below.
  const std::regex separation("more than ([0-9]+) points");
  // Counts the matches over all the help texts together, since a single command's help need not
  // mention the difference.
  int stated = 0;
  for (const std::vector<std::string>& arguments : kEveryHelp) {
    ToolRun run = runTool(arguments);
    ASSERT_EQ(run.status, kToolSuccess) << arguments.back() << ": " << run.err;
    std::string text = run.out;
    // A paragraph may be wrapped inside the phrase, as in "more than" at the end of one line and
    // the number on the next. With a blank for the line break the pattern still finds it.
    std::replace(text.begin(), text.end(), '\n', ' ');
    for (auto match = std::sregex_iterator(text.begin(), text.end(), separation);
         match != std::sregex_iterator(); ++match, ++stated)
      EXPECT_EQ(std::stoi((*match)[1]), kSeparatingDifference)
          << arguments.back() << ": \"" << match->str() << "\"";
  }
  // The loop compares nothing when no text matches, so without this check a reworded help would
  // pass with its number no longer compared.
  EXPECT_GT(stated, 0) << "evaluate's help no longer says which pairs no test separates";
}

// The help is read on an 80-column terminal: each line of its prose fits in
// it, and a paragraph's lines are filled, none broken off short in the
// middle of a sentence. The usage line gives the synopsis whole.
TEST(MatrixToolTest, HelpParagraphsFitTheTerminalAndAreFilled) {
  for (const std::vector<std::string>& arguments : kEveryHelp) {
    SCOPED_TRACE(arguments.back());
    ToolRun run = runTool(arguments);
    ASSERT_EQ(run.status, kToolSuccess) << run.err;
    std::vector<std::string> lines;
    std::istringstream text(run.out);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      // The synopsis is exempt from both rules, the width and the filling: those of evaluate and
      // identify are longer than 80 characters.
      if (line.starts_with("Usage: ")) continue;
      EXPECT_LE(line.size(), 80u) << line;
      // Prose is what starts in the first column. Indented lines, such as lists, are held to the
      // width but not to the filling.
      const bool prose = !line.empty() && line.front() != ' ';
      // The last line of a paragraph may be short. A line counts as inside a paragraph when the
      // next one exists, is not empty and starts in the first column too.
      const bool paragraphGoesOn =
          i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1].front() != ' ';
      // The test for an empty line has to come first, as back() may not be called on an empty
      // string. A full stop, a colon or a closing bracket counts as an end.
      const bool endsSentence =
          !line.empty() && std::string_view(".:)").find(line.back()) != std::string_view::npos;
      if (prose && paragraphGoesOn && !endsSentence) {
        // A line of 30 characters that ends in "the" and is followed by more prose fails here. The
        // same line ending in "the file." passes, as a sentence may stop early.
        EXPECT_GE(line.size(), 40u) << "a line broken off short: " << line;
      }
    }
  }
}

// A path holding control characters (a line break, an escape sequence)
// cannot break a message's line or drive the terminal: every message that
// names it writes them by their codes.
TEST(MatrixToolTest, MessagesNameAPathWithItsControlCharactersVisible) {
  TempDir root;
  const std::filesystem::path dir = root.path() / "da\nta\x1b[31m";
  // The expected spelling is built by hand: the line break in the directory's name becomes
  // <U+000A> and the escape character <U+001B>, while the printable "[31m" after it stays as it
  // is.
  const std::string shown = root.path().string() + "/da<U+000A>ta<U+001B>[31m";
  std::filesystem::create_directory(dir);
  // The record of an import stands in a directory of its own because it makes export stop with a
  // message about that import, whereas the export from dir must get as far as the missing
  // MYCORG.DAT.
  const std::filesystem::path pending = root.path() / "pen\rding";
  std::filesystem::create_directory(pending);
  std::ofstream(pending / ".korvid-import") << "korvid-matrix import\n";
  // The "x" is the bad value. The heading is row 1 and the species' name column 1, hence the "row
  // 2, column 2" expected below.
  std::ofstream(dir / "bad.csv") << "species,T1\r\nS1,x\r\n";
  std::ofstream(dir / "good.csv") << "species,T1\r\nS1,10\r\nS2,90\r\n";
  std::ofstream(dir / "strains.csv") << "strain,species,T1\r\nA1,Alpha,x\r\n";
  std::ofstream(dir / "file") << "";
  // Gives the path with its raw control characters, as the tool receives it. The messages in the
  // table use shown, the form in which it must come back.
  auto at = [&](std::string_view name) { return (dir / name).string(); };
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"check", dir.string()}, "Data base files in " + shown + "\n"},
      {{"check", dir.string()}, "error: " + shown + "/SMYORG.DAT is missing"},
      {{"export", "2", dir.string()}, shown + "/MYCORG.DAT: File not found in line"},
      {{"export", "2", pending.string()},
       root.path().string() + "/pen<U+000D>ding/.korvid-import: an import"},
      {{"evaluate", "--matrix", at("none.csv")}, "cannot read " + shown + "/none.csv: "},
      {{"evaluate", "--matrix", at("bad.csv")}, shown + "/bad.csv: row 2, column 2: "},
      {{"import", "2", at("bad.csv"), dir.string()}, shown + "/bad.csv refused; nothing written"},
      {{"import", "2", at("none.csv"), dir.string()}, "cannot read " + shown + "/none.csv: "},
      {{"build", at("strains.csv")}, shown + "/strains.csv: row 2: "},
      {{"validate", at("none.csv")}, "cannot read " + shown + "/none.csv: "},
      {{"plot", "--matrix", at("good.csv"), "-o", at("no/x.svg")},
       "cannot write " + shown + "/no/x.svg: "},
      {{"plot", "--matrix", at("good.csv"), "-o", at("good.csv")},
       "cannot write " + shown + "/good.csv: it is the matrix file " + shown + "/good.csv;"},
      {{"export", "2", at("file")}, "'" + shown + "/file' is not a directory"},
  };
  for (const Case& c : cases) {
    ToolRun run = runTool(c.arguments);
    // The two streams are joined, so a case need not say which of them carries its message, and
    // the checks for stray control characters cover both.
    const std::string all = run.out + run.err;
    EXPECT_NE(all.find(c.message), std::string::npos) << c.arguments.front() << ": " << all;
    // A line break cannot be ruled out in the same way, since the messages end in one. That the
    // path's own was replaced follows from the <U+000A> in the expected text.
    EXPECT_EQ(all.find('\x1b'), std::string::npos) << c.arguments.front() << ": " << all;
    EXPECT_EQ(all.find('\r'), std::string::npos) << c.arguments.front() << ": " << all;
  }
}

// An argument quoted in a usage error cannot drive the terminal either.
TEST(MatrixToolTest, AnArgumentQuotedInAUsageErrorShowsItsControlCharacters) {
  // The control characters sit in turn in a command's name, an option's name, an option's value
  // and a group's name, as these are quoted by different messages.
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"ex\x1b[2Jport"}, "no command 'ex<U+001B>[2Jport'"},
      {{"help", "ex\nport"}, "no command 'ex<U+000A>port'"},
      {{"export", "--fast\x07"}, "unknown option '--fast<U+0007>'"},
      {{"identify", "2", "--accept\r"}, "unknown option '--accept<U+000D>'"},
      {{"identify", "2", "--accept", "0.9\x1b"}, "--accept: '0.9<U+001B>' is not"},
      {{"identify", "2", "--max-deviate", "\x1b"}, "--max-deviate: '<U+001B>' is not"},
      {{"identify", "2", "--jobs", "4\n"}, "--jobs: '4<U+000A>' is not"},
      {{"export", "MYC\x1b"}, "no organism group 'MYC<U+001B>' ("},
  };
  for (const Case& c : cases) {
    ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.status, kToolCannotRun);
    EXPECT_NE(run.err.find("korvid-matrix: " + c.message), std::string::npos) << run.err;
    // The line break is left out of this set because it ends the messages themselves. For
    // "ex\nport" and "4\n" the expected text with <U+000A> does the checking.
    EXPECT_EQ(run.err.find_first_of("\x1b\r\x07"), std::string::npos) << run.err;
  }
}

// The smallest matrices and strain records are counted in the singular
// where there is one: "1 test", "1 strain", "1 pair".
TEST(MatrixToolTest, ACountOfOneIsWrittenInTheSingular) {
  TempDir dir;
  dir.write("one.csv", "species,T1\r\nOnly,70\r\n");
  // Two species make 2 * 1 / 2 = 1 pair, and the single species of one.csv makes none, which is
  // written "0 pairs". Both values of 50 count as known here, so check reports "0 not known".
  dir.write("two.csv", "species,T1,T2\r\nA,10,50\r\nB,90,50\r\n");
  dir.write("strain.csv", "strain,species,T1\r\nS1,Only,+\r\n");
  const std::string one = (dir.path() / "one.csv").string();
  const std::string two = (dir.path() / "two.csv").string();
  const std::string strain = (dir.path() / "strain.csv").string();
  struct Case {
    std::vector<std::string> arguments;
    // The expected texts run on past the noun, to a comma, a blank or the line's end. "1 test"
    // alone would also be found in "1 tests", but "1 test\n" is not.
    std::string text;
  } cases[] = {
      {{"evaluate", "--matrix", one}, one + ": 1 species, 1 test\n"},
      {{"evaluate", "--matrix", one}, " over all 0 pairs of species, "},
      {{"evaluate", "--matrix", two}, two + ": 2 species, 2 tests\n"},
      {{"evaluate", "--matrix", two}, " over all 1 pair of species, "},
      {{"check", "--matrix", one}, "  read: 1 species, 1 test, 1 value, 0 not known"},
      {{"check", "--matrix", two}, "  read: 2 species, 2 tests, 4 values, 0 not known"},
      {{"plot", "--matrix", one}, ": 1 species by 1 test, similar species together"},
      {{"validate", strain}, strain + ": 1 strain of 1 species, 1 test, against the matrix"},
      {{"validate", strain, "--matrix", one}, strain + ": 1 strain of 1 species against " + one},
  };
  for (const Case& c : cases) {
    ToolRun run = runTool(c.arguments);
    EXPECT_NE(run.out.find(c.text), std::string::npos)
        << c.arguments.front() << " " << c.arguments.back() << ": " << run.out << run.err;
  }
}

TEST(MatrixToolTest, WrongArgumentsEndWithStatus2AndAHint) {
  TempDir dir;
  dir.write("file.txt", "");
  // The values lie on or just past the limits: 0 and 1.001 for --accept, -1 for --max-deviate, 0
  // and 257 for --jobs. Others are forms that a lenient number parser lets through: trailing text
  // ("0.9x"), a leading blank (" 4"), "inf" and "nan", and numbers too large for their type (1e999
  // for a double, 99999999999 for a 32-bit integer).
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, "korvid-matrix: a command is needed\nTry 'korvid-matrix --help'.\n"},
      {{"list"}, "korvid-matrix: no command 'list'\n"},
      {{"help", "list"}, "korvid-matrix: no command 'list'\n"},
      {{"export"},
       "korvid-matrix: usage: korvid-matrix export GROUP [DIR]\nTry 'korvid-matrix export "
       "--help'.\n"},
      {{"import", "2"}, "korvid-matrix: usage: korvid-matrix import GROUP FILE.csv [DIR]\n"},
      {{"check", ".", "."},
       "korvid-matrix: usage: korvid-matrix check [DIR] | --matrix FILE.csv [--counts FILE]\n"},
      {{"export", "5"}, "korvid-matrix: no organism group '5' (1 to 4, or SMY, MYC, CRA, CRP)\n"},
      {{"evaluate", "--verbose", "2"}, "korvid-matrix: unknown option '--verbose'\n"},
      {{"evaluate", "2", "-o", "x.svg"}, "korvid-matrix: unknown option '-o'\n"},
      {{"identify", "2", "--accept"}, "korvid-matrix: option '--accept' needs a value\n"},
      {{"plot", "2", "-o"},
       "korvid-matrix: option '-o' needs a value\nTry 'korvid-matrix plot --help'.\n"},
      {{"plot", "2", "-o", ""},
       "korvid-matrix: -o: '' is no file name\nTry 'korvid-matrix plot --help'.\n"},
      {{"plot", "2", "-o="}, "korvid-matrix: -o: '' is no file name\n"},
      {{"plot", "2", "--accept", "0.9"}, "korvid-matrix: unknown option '--accept'\n"},
      {{"plot"},
       "korvid-matrix: usage: korvid-matrix plot GROUP [DIR] | --matrix FILE.csv [--counts FILE] "
       "[-o FILE]\n"},
      {{"identify", "2", "--accept", "0"},
       "korvid-matrix: --accept: '0' is not a number above 0 and at most 1\n"},
      {{"identify", "2", "--accept=1.001"},
       "--accept: '1.001' is not a number above 0 and at most 1\n"},
      {{"identify", "2", "--accept", "0.9x"},
       "--accept: '0.9x' is not a number above 0 and at most 1\n"},
      {{"identify", "--accept", "", "2"}, "--accept: '' is not a number above 0 and at most 1\n"},
      {{"identify", "2", "--max-deviate", "-1"},
       "--max-deviate: '-1' is not a number of 0 or more\n"},
      {{"identify", "2", "--max-deviate=inf"},
       "--max-deviate: 'inf' is not a number of 0 or more\n"},
      {{"identify", "2", "--max-deviate", "nan"},
       "--max-deviate: 'nan' is not a number of 0 or more\n"},
      {{"identify", "2", "--max-deviate", "1e999"},
       "--max-deviate: '1e999' is not a number of 0 or more\n"},
      {{"identify", "2", "--jobs", "0"}, "--jobs: '0' is not a whole number from 1 to 256\n"},
      {{"identify", "2", "--jobs=257"}, "--jobs: '257' is not a whole number from 1 to 256\n"},
      {{"identify", "2", "--jobs", "-4"}, "--jobs: '-4' is not a whole number from 1 to 256\n"},
      {{"identify", "2", "--jobs", "4.0"}, "--jobs: '4.0' is not a whole number from 1 to 256\n"},
      {{"identify", "2", "--jobs", " 4"}, "--jobs: ' 4' is not a whole number from 1 to 256\n"},
      {{"identify", "2", "--jobs="}, "--jobs: '' is not a whole number from 1 to 256\n"},
      {{"identify", "2", "--jobs", "99999999999"},
       "--jobs: '99999999999' is not a whole number from 1 to 256\n"},
      {{"identify", "2", "--jobs"}, "korvid-matrix: option '--jobs' needs a value\n"},
      {{"evaluate", "2", "--jobs", "2"}, "korvid-matrix: unknown option '--jobs'\n"},
      {{"evaluate", "2", (dir.path() / "file.txt").string()}, "is not a directory\n"},
      {{"check", (dir.path() / "none").string()}, "is not a directory\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = runTool(c.arguments);
    EXPECT_EQ(run.status, kToolCannotRun) << c.message;
    // A usage error leaves standard output empty, so a file or pipe that receives it never gets an
    // error text in place of data.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(MatrixToolTest, AGroupIsNamedByNumberOrByItsFilesPrefixInEitherCase) {
  TempDir dir;
  copyBundledData(dir);
  std::string expected = runTool({"export", "2", dir.path().string()}).out;
  // Makes sure that the export by number worked before it serves as the measure. If all three runs
  // failed, their empty outputs would be equal and the comparisons below would pass.
  EXPECT_EQ(expected.rfind("species,Rapid growth,", 0), 0u) << expected;
  EXPECT_EQ(runTool({"export", "MYC", dir.path().string()}).out, expected);
  EXPECT_EQ(runTool({"export", "myc", dir.path().string()}).out, expected);
}

// An output that takes `capacity` bytes, then fails, as a full disk does.
class FillingOutput : public std::streambuf {
 public:
  explicit FillingOutput(std::size_t capacity) : capacity_(capacity) {}
  std::string written;

 protected:
  // No put area is set up, so the stream buffer hands over its characters one by one and the
  // failure falls on an exact byte. Returning eof is how a buffer refuses a character, upon which
  // the ostream sets its badbit.
  int_type overflow(int_type c) override {
    // A call with eof brings no character to store. not_eof answers it with success, so it neither
    // uses up capacity nor looks like a failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    // With a capacity of 0 the very first byte is refused. With 10, ten are taken and the eleventh
    // is refused.
    if (written.size() == capacity_) return traits_type::eof();
    written += traits_type::to_char_type(c);
    return c;
  }

 private:
  std::size_t capacity_;
};

TEST(MatrixToolTest, OutputThatIsLostEndsEveryCommandWithStatus2AndAMessage) {
  TempDir dir;
  copyBundledData(dir);
  std::string data = dir.path().string();
  const std::vector<std::string> commands[] = {
      {"export", "1", data}, {"check", data}, {"identify", "2", data}, {"evaluate", "2", data},
      {"plot", "4", data},   {"help"},        {"--version"},
  };
  for (const std::vector<std::string>& arguments : commands)
    for (std::size_t capacity : {0, 10}) {
      // A fresh buffer and stream for each run: an ostream that has failed stays failed, and
      // written must start empty for the count below.
      FillingOutput filling(capacity);
      std::ostream out(&filling);
      // Seventeen results, one for each test of group 2, so that identify has a complete isolate
      // to write about. The other commands are handed the same input.
      std::istringstream in("A1,+-+-+-+-+-+-+-+-+\n");
      std::ostringstream err;
      EXPECT_EQ(runMatrixTool(arguments, {in, out, err}), kToolCannotRun)
          << arguments.front() << " " << capacity;
      EXPECT_NE(err.str().find(
                    "korvid-matrix: cannot write to standard output; the output is incomplete\n"),
                std::string::npos)
          << arguments.front() << ": " << err.str();
      // Exactly as many bytes as fit have arrived. For a capacity of 10 this also shows that the
      // command had more than ten to write, so the failure really was met.
      EXPECT_EQ(filling.written.size(), capacity) << arguments.front();
    }
}

// An input whose reading runs out of memory.
class ExhaustingInput : public std::streambuf {
 protected:
  // An istream's reading functions catch what the buffer throws and merely set badbit, unless the
  // stream is told to pass exceptions on. The test below therefore also fails if the tool takes
  // the lost memory for an ordinary end of input.
  int_type underflow() override { throw std::bad_alloc(); }
};

TEST(MatrixToolTest, RunningOutOfMemoryEndsWithStatus2AndAMessage) {
  TempDir dir;
  copyBundledData(dir);
  ExhaustingInput exhausting;
  std::istream in(&exhausting);
  std::ostringstream out, err;
  // The data directory is complete, so identify gets past loading the matrix and meets the
  // exception when it reads the isolates.
  EXPECT_EQ(runMatrixTool({"identify", "2", dir.path().string()}, {in, out, err}), kToolCannotRun);
  EXPECT_EQ(err.str(), "korvid-matrix: out of memory\n");
}

// The executable, run by the shell in `directory`.
struct ProcessRun {
  // Stays -1, which no exit status can be, when the shell could not be started.
  int status = -1;
  std::string out;
};

ProcessRun runExecutable(const std::filesystem::path& directory, const std::string& arguments) {
  // The quotes keep blanks in the two paths together, while arguments is left bare so that the
  // shell splits it and carries out its redirections. "2>&1" comes last: after "export 4 >
  // crp.csv" the error stream follows into the file as well, and out stays empty.
  std::string command =
      "cd '" + directory.string() + "' && '" KORVID_MATRIX_BINARY "' " + arguments + " 2>&1";
  ProcessRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  // Reads until the pipe closes, before pclose is called. A program with much to write would
  // otherwise block on a full pipe or be cut off in the middle of its output.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, n);
  int status = ::pclose(pipe);
  // pclose gives a wait status, not the exit code itself, so the code has to be taken out with the
  // macros. A shell ended by a signal has no exit code and is reported as -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The steps build on one another in one directory: the exported file is what import reads, the
// imported group is what identify uses, and a file is removed only at the end, once check has
// passed on the full set.
TEST(MatrixExecutableTest, WorksOnTheCurrentDirectoryAndReadsIsolatesFromStandardInput) {
  TempDir dir;
  copyBundledData(dir);
  ProcessRun exported = runExecutable(dir.path(), "export 4 > crp.csv");
  // Stops the test here on failure, as the import that follows needs crp.csv.
  ASSERT_EQ(exported.status, 0) << exported.out;
  ProcessRun imported = runExecutable(dir.path(), "import 4 crp.csv");
  EXPECT_EQ(imported.status, 0) << imported.out;
  // The "./" shows that the current directory was taken for the data directory, as none was given.
  EXPECT_NE(imported.out.find("Group 4 Coryneform, plant isolate: wrote ./CRPORG.DAT (12 species)"),
            std::string::npos)
      << imported.out;
  // Export and import together must lose nothing: the percentages written back from the CSV file
  // equal the bundled file byte for byte.
  EXPECT_EQ(fileBytes(dir.path() / "CRPIDAT.DAT"),
            fileBytes(std::filesystem::path(KORVID_SOURCE_DIR) / "data" / "CRPIDAT.DAT"));

  // P1 has twelve zeros, one for each test of the group, and they favour no species. P2 has a
  // column each for its name and two results, 3 in all, which is refused.
  dir.write("isolates.csv", "P1,000000000000\r\nP2,+,-\r\n");
  ProcessRun identified = runExecutable(dir.path(), "identify CRP < isolates.csv");
  // The refused line turns the status into "findings" but does not stop the run: P1's rows are
  // still written.
  EXPECT_EQ(identified.status, kToolFindings) << identified.out;
  EXPECT_NE(identified.out.find(
                "designation,rank,species number,species,score,conflicting tests,modal likelihood "
                "fraction,taxonomic distance,standard deviate,verdict,tests to do next\r\n"
                "P1,1,1,"),
            std::string::npos)
      << identified.out;
  // With equal scores the species keep their own order, so rank 12 falls to species 12 just as
  // rank 1 fell to species 1.
  EXPECT_NE(identified.out.find("P1,12,12,"), std::string::npos)
      << identified.out;  // all 12 at 1/12
  EXPECT_NE(identified.out.find("korvid-matrix: line 2: 3 columns;"), std::string::npos)
      << identified.out;

  // The limits of the verdict: P3 scores 0.970 with a deviate of 1.94.
  dir.write("isolates.csv", "P3,+-----+--+--\r\n");
  // Without options 0.970 falls short of the level for acceptance. At 0.85 it passes, and the
  // deviate of 1.94 is within the usual limit, so the isolate is acceptable. With that limit
  // lowered to 1.5 the same deviate makes it atypical. Both ways of giving a value, after a blank
  // and after "=", are used.
  for (auto [options, verdict] : {std::pair{"", ",1.94,not identified,"},
                                  {"--accept 0.85", ",1.94,acceptable,"},
                                  {"--accept=0.85 --max-deviate 1.5", ",1.94,atypical,"}}) {
    identified =
        runExecutable(dir.path(), std::string("identify CRP ") + options + " < isolates.csv");
    // A verdict of "not identified" is a result like any other and leaves the status at success,
    // unlike the refused line above.
    EXPECT_EQ(identified.status, kToolSuccess) << identified.out;
    EXPECT_NE(identified.out.find(verdict), std::string::npos) << options << "\n" << identified.out;
  }

  ProcessRun checked = runExecutable(dir.path(), "check");
  EXPECT_EQ(checked.status, 0) << checked.out;
  std::filesystem::remove(dir.path() / "MYCORG.DAT");
  // The output is thrown away, so the missing file has to show in the exit status alone, which is
  // what a script would go by.
  EXPECT_EQ(runExecutable(dir.path(), "check > /dev/null").status, kToolFindings);
}

}  // namespace
}  // namespace korvid
