// build_corpus FOLDER: the corpus fixture.  Writes the source WADs of
// corpus_files.h into FOLDER and runs every build of the table on them, the
// builders in parallel, each into its own file.
//
// Work already done is kept: a source is rewritten only when its bytes
// change, and a build runs only when its output is older than its source or
// its builder.  A builder writes to a temporary name that is renamed when it
// succeeds, so a run cut short never leaves an output that looks complete.
//
// Exit status: 0 when every file is there; 77 (the test's skip code) when
// Freedoom or a builder is missing outside CI, 1 when it is missing with
// CI=true or when anything fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/corpus/corpus_files.h"
#include "tests/corpus/level_lumps.h"
#include "testing/udmf_writer.h"
#include "testing/wad_builder.h"

extern char** environ;

namespace varnek::corpus {
namespace {

constexpr int kSkipped = 77;

std::optional<timespec> modified(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_mtim;
}

bool olderThan(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `bytes` unless the file holds them already, so that an unchanged
// source keeps its time and the builds on it stay up to date.
bool writeIfChanged(const std::string& path, const Bytes& bytes) {
  if (modified(path) && readFile(path) == bytes) return true;
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return std::rename(part.c_str(), path.c_str()) == 0;
}

// ---- The sources

class Sources {
 public:
  explicit Sources(std::string dir) : dir_(std::move(dir)) {}

  // Every level of freedoomN.wad, and the levels made from freedoom2's.
  std::string make() {
    for (const char* iwad : {"freedoom1", "freedoom2"}) {
      std::optional<std::vector<LevelLumps>> levels = readLevels(freedoomWad(iwad + std::string(".wad")));
      if (!levels || levels->empty()) return std::string("cannot read the levels of ") + iwad + ".wad";
      testing::WadBuilder wad("PWAD");
      for (const LevelLumps& level : *levels) level.addTo(wad);
      if (!write(iwad, wad)) return "cannot write " + sourcePath(dir_, iwad);
      levels_[iwad] = std::move(*levels);
    }
    if (!writeAlone("longmap1", "freedoom2", "MAP01", "LONGMAP1")) return failure("longmap1");
    if (!writeAlone("mymap", "freedoom2", "MAP03", "MAP03")) return failure("mymap");
    for (const auto& [iwad, name] : {std::pair{"freedoom2", "MAP01"}, std::pair{"freedoom2", "MAP07"},
                                     std::pair{"freedoom1", "E1M1"}}) {
      const std::string levelName = std::string(iwad) + "-" + name;
      std::string error;
      if (!writeUdmf("udmf-" + levelName, iwad, name, 0, 0, &error) ||
          !writeUdmf("udmf-shifted-" + levelName, iwad, name, 0x8000, 0x4000, &error)) {
        return "cannot convert " + levelName + " to UDMF: " + error;
      }
    }
    return "";
  }

 private:
  static void addLumps(testing::WadBuilder& wad, const LevelLumps& level) {
    for (const auto& [name, data] : level.lumps) wad.lump(name, data);
  }

  const LevelLumps* level(const std::string& iwad, const std::string& name) const {
    auto found = levels_.find(iwad);
    if (found == levels_.end()) return nullptr;
    for (const LevelLumps& level : found->second) {
      if (level.name == name) return &level;
    }
    return nullptr;
  }

  // `name` of `iwad` alone in a PWAD, under the marker `marker`.
  bool writeAlone(const std::string& source, const std::string& iwad, const std::string& name,
                  const std::string& marker) {
    const LevelLumps* found = level(iwad, name);
    if (found == nullptr) return false;
    testing::WadBuilder wad("PWAD");
    wad.lump(marker);
    addLumps(wad, *found);
    return write(source, wad);
  }

  // `name` of `iwad` as a UDMF level of the same name, every vertex moved
  // by (shiftX, shiftY) in 16.16.
  bool writeUdmf(const std::string& source, const std::string& iwad, const std::string& name,
                 int32_t shiftX, int32_t shiftY, std::string* error) {
    const LevelLumps* found = level(iwad, name);
    if (found == nullptr) {
      *error = name + " is not in " + iwad;
      return false;
    }
    testing::BinaryLevel binary;
    for (auto [lump, bytes] : {std::pair{"THINGS", &binary.things},
                               std::pair{"LINEDEFS", &binary.lineDefs},
                               std::pair{"SIDEDEFS", &binary.sideDefs},
                               std::pair{"VERTEXES", &binary.vertexes},
                               std::pair{"SECTORS", &binary.sectors}}) {
      if (const Bytes* data = found->find(lump)) *bytes = *data;
    }
    testing::UdmfOptions options;
    options.marker = name;
    options.shiftX = shiftX;
    options.shiftY = shiftY;
    testing::WadBuilder wad("PWAD");
    if (!testing::addUdmfLevel(wad, binary, options, error)) return false;
    if (!write(source, wad)) {
      *error = "cannot write " + sourcePath(dir_, source);
      return false;
    }
    return true;
  }

  bool write(const std::string& source, const testing::WadBuilder& wad) const {
    return writeIfChanged(sourcePath(dir_, source), wad.build());
  }

  std::string failure(const std::string& source) const {
    return "cannot make " + sourcePath(dir_, source);
  }

  std::string dir_;
  std::map<std::string, std::vector<LevelLumps>> levels_;
};

// ---- The builds

struct Job {
  const Build* build = nullptr;
  std::string output, part, log;
  std::vector<std::string> argv;
  pid_t pid = 0;
};

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> list;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) list.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

Job makeJob(const std::string& dir, const Build& build, const std::string& tool) {
  Job job;
  job.build = &build;
  job.output = dir + "/" + build.fileName();
  // glbsp wants its output to end in .wad.
  job.part = job.output.substr(0, job.output.size() - 4) + ".part.wad";
  job.log = job.output + ".log";
  std::vector<std::string> command = words(build.command);
  const std::string input = sourcePath(dir, build.source);
  job.argv.push_back(tool);
  job.argv.insert(job.argv.end(), command.begin() + 1, command.end());
  if (command[0] == "zdbsp") {
    job.argv.insert(job.argv.end(), {"-o", job.part, input});
  } else {
    job.argv.insert(job.argv.end(), {input, "-o", job.part});
  }
  return job;
}

bool upToDate(const Job& job, const std::string& input, const std::string& tool) {
  std::optional<timespec> output = modified(job.output);
  std::optional<timespec> source = modified(input);
  std::optional<timespec> builder = modified(tool);
  return output && source && builder && olderThan(*source, *output) && olderThan(*builder, *output);
}

// Starts the job with standard input from /dev/null and both output streams
// into its log.
bool start(Job& job) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, job.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (std::string& argument : job.argv) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::remove(job.part.c_str());
  int failed = posix_spawn(&job.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0;
}

std::string tail(const std::string& path) {
  Bytes bytes = readFile(path);
  std::string text(bytes.begin(), bytes.end());
  return text.size() > 2000 ? "..." + text.substr(text.size() - 2000) : text;
}

// Runs the jobs, at most `parallel` at a time, the longest first; returns
// the number that failed, each told on standard error.
int runAll(std::vector<Job>& jobs, unsigned parallel) {
  // glbsp takes about four times as long as zdbsp, and a whole IWAD a
  // hundred times as long as a single level.
  auto weight = [](const Job& job) {
    return (job.build->command.rfind("glbsp", 0) == 0 ? 4 : 1) *
           (job.build->source.rfind("freedoom", 0) == 0 ? 100 : 1);
  };
  std::stable_sort(jobs.begin(), jobs.end(),
                   [&](const Job& a, const Job& b) { return weight(a) > weight(b); });
  int failures = 0;
  size_t next = 0;
  std::map<pid_t, Job*> running;
  while (next < jobs.size() || !running.empty()) {
    while (next < jobs.size() && running.size() < parallel) {
      Job& job = jobs[next++];
      if (start(job)) {
        running[job.pid] = &job;
      } else {
        std::fprintf(stderr, "corpus: cannot start %s\n", job.argv[0].c_str());
        ++failures;
      }
    }
    if (running.empty()) continue;
    int status = 0;
    pid_t ended = waitpid(-1, &status, 0);
    auto found = running.find(ended);
    if (found == running.end()) continue;
    Job& job = *found->second;
    running.erase(found);
    const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0 && modified(job.part) &&
                           std::rename(job.part.c_str(), job.output.c_str()) == 0;
    if (succeeded) {
      std::remove(job.log.c_str());
    } else {
      std::fprintf(stderr, "corpus: %s on %s failed (status %d); its output:\n%s\n",
                   job.build->command.c_str(), job.build->source.c_str(), status,
                   tail(job.log).c_str());
      ++failures;
    }
  }
  return failures;
}

int run(const std::string& dir) {
  const std::string missing = missingCorpus();
  if (!missing.empty()) {
    std::printf("corpus: %s; %s\n", missing.c_str(),
                inCi() ? "required when CI=true" : "the corpus tests will skip");
    return inCi() ? 1 : kSkipped;
  }
  const auto started = std::chrono::steady_clock::now();
  mkdir(dir.c_str(), 0755);
  std::string failure = Sources(dir).make();
  if (!failure.empty()) {
    std::fprintf(stderr, "corpus: %s\n", failure.c_str());
    return 1;
  }
  std::map<std::string, std::string> tools;
  for (const char* tool : {"zdbsp", "glbsp"}) tools[tool] = findTool(tool);
  std::vector<Job> jobs;
  for (const Build& build : corpusBuilds()) {
    const std::string& tool = tools[words(build.command)[0]];
    Job job = makeJob(dir, build, tool);
    if (!upToDate(job, sourcePath(dir, build.source), tool)) jobs.push_back(std::move(job));
  }
  const unsigned parallel = std::max(1u, std::thread::hardware_concurrency());
  const size_t toBuild = jobs.size();
  const int failures = runAll(jobs, parallel);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("corpus: %zu builds in %s, %zu run (%u at a time), %d failed, %.1f s\n",
              corpusBuilds().size(), dir.c_str(), toBuild, parallel, failures, seconds);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace varnek::corpus

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: build_corpus FOLDER\n");
    return 2;
  }
  return varnek::corpus::run(argv[1]);
}
